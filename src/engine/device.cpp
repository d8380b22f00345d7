// The primitive router: every plotting primitive leaves the engine here and goes to the
// screen (the front end), to the plot-file device, to both, or nowhere, by its kind.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace latix {

namespace {

// The first device name compared with `name` as one 32-bit value.
bool names_device(const PrimitiveCall& call, const char* name) {
  const DeviceNames* d = call.get<DeviceNames>();
  return d != nullptr && !d->names.empty() && d->names.front() == text4(name);
}
bool names_pxlg(const PrimitiveCall& call) {
  return names_device(call, "PXLG");
}
bool names_hpgl(const PrimitiveCall& call) {
  return names_device(call, "HPGL");
}

enum class PlotFile { kNever, kIfOpen, kAlways };

struct Route {
  bool screen = false;
  PlotFile plot_file = PlotFile::kIfOpen;
};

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

void plot_file_hook(PrimitiveCall& call) {
  if (FillPattern* p = call.get<FillPattern>()) p->answer = 0;
}

void Engine::write_plot_file(PrimitiveCall& call) {
  plot_file_hook(call);
  if (call.kind == Primitive::kDeviceStart) {
    const DeviceNames* d = call.get<DeviceNames>();
    const bool hpgl = names_hpgl(call);
    if (d != nullptr && d->value == 1 && (hpgl || names_pxlg(call)) && plot_output.file_open &&
        !plot_output.writer.active()) {
      plot_output.writer.start(plot_format_for(plot_output.name, hpgl));
    }
    return;
  }
  if (call.code() < 0) {
    finish_plot_file();
    return;
  }
  plot_output.writer.take(call);
}

void Engine::finish_plot_file() {
  if (!plot_output.file_open) return;
  plot_output.file_open = false;
  const std::string doc = plot_output.writer.finish();
  constexpr size_t kChunk = size_t{1} << 30;
  for (size_t at = 0; at < doc.size(); at += kChunk) {
    const std::string_view part = std::string_view(doc).substr(at, kChunk);
    if (fe.graphic_file(part, static_cast<int>(part.size())) != 0) break;
  }
  fe.graphic_file("", -2);
}

int Engine::draw(PrimitiveCall& call) {
  Route r = route(call.kind);
  // The plot-file writer follows the extent even while no file is open (it comes at start).
  if (call.kind == Primitive::kUserExtent) plot_output.writer.take(call);
  if (call.code() < 0) {
    // Device end: a plot file is closed, whatever the flag says.
    if (names_pxlg(call) || names_hpgl(call)) {
      plot_file = false;
      r.plot_file = PlotFile::kAlways;
    }
  } else if (call.kind == Primitive::kDeviceStart && names_pxlg(call)) {
    // A pixel-graphics file starts; the screen is not told.
    plot_file = true;
    r = {false, PlotFile::kAlways};
  } else if (call.kind == Primitive::kDeviceStart && names_hpgl(call)) {
    // A plotter file starts: the screen resets as well, and the pictures go to both.
    plot_file = true;
    r = {true, PlotFile::kAlways};
  } else if (call.kind == Primitive::kPointerInput) {
    call.payload = PointerAnswer{};
  } else if (call.kind == Primitive::kSystemQuery || call.kind == Primitive::kBufferQuery) {
    call.payload = DeviceQuery{1};
  }
  if (r.screen) fe.graphics(call);
  if (r.plot_file == PlotFile::kAlways || (r.plot_file == PlotFile::kIfOpen && plot_file)) {
    if (plot_file_device) plot_file_device(call);
  }
  return 0;
}

PointerAnswer Engine::pointer_input() {
  PrimitiveCall call(Primitive::kPointerInput);
  draw(call);
  return *call.get<PointerAnswer>();
}

}  // namespace latix
