// The primitive router: every plotting primitive leaves the engine here and goes to the
// screen (the front end), to the plot-file device, to both, or nowhere, by its kind.
#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace latix {

namespace {

// Compares all four bytes of the first name, so case counts; a call with another record or no
// names gives false.
bool names_pxlg(const PrimitiveCall& call) {
  const DeviceNames* d = call.get<DeviceNames>();
  return d != nullptr && !d->names.empty() &&
         Word::of_text(d->names.front()).bits == Word::of_text("PXLG").bits;
}

// kIfOpen follows the engine's plot_file flag, kAlways ignores it; both still need a
// plot_file_device to be set.
enum class PlotFile { kNever, kIfOpen, kAlways };

struct Route {
  bool screen = false;
  PlotFile plot_file = PlotFile::kIfOpen;
};

// The range tests come first because a kind may hold a code without an enumerator: -7 is routed
// like kDeviceEnd, 38 goes nowhere. A kind inside the range that no case returns for goes to the
// screen and to an open plot file.
Route route(Primitive kind) {
  const int32_t code = static_cast<int32_t>(kind);
  if (code < 0) return {false, PlotFile::kIfOpen};
  if (code > kLastPrimitiveCode) return {false, PlotFile::kNever};
  switch (kind) {
    case Primitive::kDeviceEnd: return {false, PlotFile::kIfOpen};
    case Primitive::kSetOrigin:
    case Primitive::kShiftOrigin:
    case Primitive::kDeviceSettings: return {true, PlotFile::kAlways};
    case Primitive::kReserved12: return {false, PlotFile::kNever};
    case Primitive::kReserved13:
    case Primitive::kFillPattern:
    case Primitive::kPageFormat: return {false, PlotFile::kAlways};
    case Primitive::kSystemQuery:
    case Primitive::kBufferQuery:
    case Primitive::kReserved18:
    case Primitive::kPixelFormat:
    case Primitive::kSystemCommand: return {false, PlotFile::kIfOpen};
    case Primitive::kEndPicture:
    case Primitive::kDeviceStart:
    case Primitive::kDrawTo:
    case Primitive::kMoveTo:
    case Primitive::kBeginPicture:
    case Primitive::kPointMark:
    case Primitive::kPointerInput:
    case Primitive::kReserved9:
    case Primitive::kColour:
    case Primitive::kLineThickness:
    case Primitive::kUserExtent:
    case Primitive::kFillPolygon:
    case Primitive::kAddPolygonPoint:
    case Primitive::kStartPolygon:
    case Primitive::kOutlineFlag:
    case Primitive::kCursor:
    case Primitive::kReserved26:
    case Primitive::kDrawingArea:
    case Primitive::kVideoMode:
    case Primitive::kBuffers:
    case Primitive::kViewSwitch:
    case Primitive::kSceneSize:
    case Primitive::kSphere:
    case Primitive::kStick:
    case Primitive::kScenePoint:
    case Primitive::kScenePolygon: break;
  }
  return {true, PlotFile::kIfOpen};
}

}  // namespace

// Answers a fill pattern with 0 (taken) and leaves every other record as it is.
void plot_file_hook(PrimitiveCall& call) {
  if (FillPattern* p = call.get<FillPattern>()) p->answer = 0;
}

// Settles the route and any preset answer first, then calls the screen and after it the plot-file
// device on the same call, so the device sees whatever the screen left in the record. The result
// is always 0.
int Engine::draw(PrimitiveCall& call) {
  Route r = route(call.kind);
  if (call.code() < 0) {
    // Device end: a pixel-graphics file is closed, whatever the flag says.
    if (names_pxlg(call)) {
      // The flag is cleared before the delivery test below, so kAlways is needed for the device to
      // receive this closing call.
      plot_file = false;
      r.plot_file = PlotFile::kAlways;
    }
  } else if (call.kind == Primitive::kDeviceStart && names_pxlg(call)) {
    // A pixel-graphics file starts; the screen is not told.
    plot_file = true;
    r = {false, PlotFile::kAlways};
  } else if (call.kind == Primitive::kPointerInput) {
    // Replaces whatever the caller passed, so a screen that answers nothing leaves key 0, neither
    // click nor cancel.
    call.payload = PointerAnswer{};
  } else if (call.kind == Primitive::kSystemQuery || call.kind == Primitive::kBufferQuery) {
    // The answer is in place before delivery; an open plot-file device receives the 1, not the
    // caller's value.
    call.payload = DeviceQuery{1};
  }
  if (r.screen) fe.graphics(call);
  if (r.plot_file == PlotFile::kAlways || (r.plot_file == PlotFile::kIfOpen && plot_file)) {
    if (plot_file_device) plot_file_device(call);
  }
  return 0;
}

int Engine::draw(Primitive kind) {
  PrimitiveCall call(kind);
  return draw(call);
}

// The call is local, so an answer written into its record is lost; callers that need one use the
// overload taking a PrimitiveCall.
int Engine::draw(Primitive kind, Payload payload) {
  PrimitiveCall call(kind, std::move(payload));
  return draw(call);
}

PointerAnswer Engine::pointer_input() {
  PrimitiveCall call(Primitive::kPointerInput);
  draw(call);
  // The dereference relies on draw having stored a PointerAnswer and on the receivers keeping that
  // record type.
  return *call.get<PointerAnswer>();
}

}  // namespace latix
