// Plotting primitives: what the engine's drawing code hands to the router (Engine::draw) and
// the router hands to the screen (FrontEnd::graphics) and to the plot-file device. Each kind
// carries its own small record; the word layout of the old call interface is kept only in
// to_words / from_words, for the callers and devices that still work in words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/word.h"

namespace latix {

// The primitive codes. Other negative codes behave as device end; codes above 37 go nowhere.
enum class Primitive : int32_t {
  kDeviceEnd = -1,        // DeviceNames
  kEndPicture = 0,        // NoData: finish the picture (show it, end a print or export)
  kDeviceStart = 1,       // DeviceNames: the screen resets its surface
  kDrawTo = 2,            // Point2: line from the last point
  kMoveTo = 3,            // Point2: new last point
  kSetOrigin = 4,         // Point2: origin = (-x, -y)
  kShiftOrigin = 5,       // Point2: origin -= (x, y)
  kBeginPicture = 6,      // NoData: begin and erase (2D), clear the scene (3D)
  kPointMark = 7,         // Point2: page position of the point register
  kPointerInput = 8,      // PointerAnswer: wait for a click, answer position and key
  kReserved9 = 9,         // Words: plot-file device setting without a layout of its own
  kColour = 10,           // PenColour
  kLineThickness = 11,    // LineThickness
  kReserved12 = 12,       // Words: dropped by the router
  kReserved13 = 13,       // Words: plot-file device only
  kUserExtent = 14,       // Extent
  kFillPattern = 15,      // FillPattern (FLM, FLMB): plot-file device only, answers
  kPageFormat = 16,       // PageFormat (PFMT): plot-file device only
  kSystemQuery = 17,      // DeviceQuery (SYSW): answered with 1 by the router
  kReserved18 = 18,       // Words: plot-file device only
  kDeviceSettings = 19,   // DeviceSettings (SNS, SNW, VMOD, DFTB, HPGL, PXLG)
  kPixelFormat = 20,      // PixelFormat (WPBF): plot-file device only
  kFillPolygon = 21,      // FillPolygon: fill the collected polygon
  kAddPolygonPoint = 22,  // Point2
  kStartPolygon = 23,     // Point2
  kOutlineFlag = 24,      // OutlineFlag
  kCursor = 25,           // Cursor
  kReserved26 = 26,       // Words
  kDrawingArea = 27,      // DrawingArea (ZF, XZF, HF, DF); the screen ignores it
  kVideoMode = 28,        // VideoMode (VMOD)
  kSystemCommand = 29,    // SystemCommand (SYS, X): plot-file device only
  kBufferQuery = 30,      // DeviceQuery (MBUF): answered with 1 (buffers available)
  kBuffers = 31,          // Buffers (BUFN)
  kViewSwitch = 32,       // ViewSwitch (ORTP)
  kSceneSize = 33,        // SceneSize
  kSphere = 34,           // Sphere
  kStick = 35,            // Stick
  kScenePoint = 36,       // ScenePoint
  kScenePolygon = 37,     // ScenePolygon
};

inline constexpr int32_t kLastPrimitiveCode = 37;

// Pointer answers in PointerAnswer::key.
inline constexpr int32_t kPointerClick = 32;
inline constexpr int32_t kPointerCancel = 33;

struct NoData {
  bool operator==(const NoData&) const = default;
};

// Device start and end. The program's own start and end name all three devices ("SCRE",
// "HPGL", "PXLG"); a plot-file command names its device and passes 1 (start) or -1 (finish).
// The router looks only at the first name.
struct DeviceNames {
  std::vector<Text4> names;
  int32_t value = 0;  // 1 start, -1 finish; 0 when only names are passed
  bool operator==(const DeviceNames&) const = default;
};

struct Point2 {
  float x = 0, y = 0;
  bool operator==(const Point2&) const = default;
};

// Filled in by the screen: the page position of a click, key kPointerClick, or key
// kPointerCancel. The router clears it before asking.
struct PointerAnswer {
  float x = 0, y = 0;
  int32_t key = 0;
  bool operator==(const PointerAnswer&) const = default;
};

struct PenColour {
  int32_t pen = 0;
  bool operator==(const PenColour&) const = default;
};

struct LineThickness {
  int32_t thickness = 0;
  bool operator==(const LineThickness&) const = default;
};

// Pixels and centimetres per axis; the 2D canvas uses the centimetres as its user extent.
struct Extent {
  float px_x = 0, cm_x = 0, px_y = 0, cm_y = 0;
  bool operator==(const Extent&) const = default;
};

// A columns x rows pattern of bit words. The plot-file device answers in `answer` (0: taken),
// which the word layout returns in place of the column count.
struct FillPattern {
  int32_t columns = 0, rows = 0;
  std::vector<uint32_t> bits;
  std::optional<int32_t> answer;
  bool operator==(const FillPattern&) const = default;
};

struct PageFormat {
  int32_t vertical = 0;  // 0 landscape, 1 vertical
  bool operator==(const PageFormat&) const = default;
};

// A value sent to the device that it answers in the same place.
struct DeviceQuery {
  int32_t value = 0;
  bool operator==(const DeviceQuery&) const = default;
};

// A numbered group of device settings: 4 at the start of a plot file (1 plain, 2 with the
// pixel-file format flag), 5 the SNS flag, 6 the 16 numbers of DFTB, 7 fewer of them.
struct DeviceSettings {
  float group = 0;
  std::vector<int32_t> values;
  bool operator==(const DeviceSettings&) const = default;
};

struct PixelFormat {
  int32_t format = 0;  // 0 normal, 1 PCX
  bool operator==(const PixelFormat&) const = default;
};

// n >= 1 fill pattern (modulo 16), 0 erase with the background, negative solid.
struct FillPolygon {
  int32_t pattern = 0;
  bool operator==(const FillPolygon&) const = default;
};

struct OutlineFlag {
  int32_t flag = 0;
  bool operator==(const OutlineFlag&) const = default;
};

struct Cursor {
  float shape = 0;  // truncated: 0 cross-hair, otherwise arrow
  bool operator==(const Cursor&) const = default;
};

struct DrawingArea {
  float width = 0, height = 0, border = 0;
  bool operator==(const DrawingArea&) const = default;
};

struct VideoMode {
  int32_t mode = 0;
  bool operator==(const VideoMode&) const = default;
};

// The text of SYS (a command) or X ("X   " and a file name), blank-padded to whole words.
struct SystemCommand {
  std::string text;
  bool operator==(const SystemCommand&) const = default;
};

struct Buffers {
  int32_t count = 0, visible = 0, active = 0;
  bool operator==(const Buffers&) const = default;
};

struct ViewSwitch {
  int32_t mode = 0;  // >= 0 the 2D canvas, < 0 the 3D view
  bool operator==(const ViewSwitch&) const = default;
};

struct SceneSize {
  float size = 0;
  bool operator==(const SceneSize&) const = default;
};

// An atom of the 3D scene on the point `key`, with the fields of its style block; the 3D view
// draws it in `colour`.
struct Sphere {
  int32_t key = 0;
  float radius = 0;
  int32_t outline_colour = 0, outline_thickness = 0, colour = 0, fill_pattern = 0;
  int32_t label_colour = 0, label_thickness = 0;
  bool operator==(const Sphere&) const = default;
};

// A bond of the 3D scene between the points `key1` and `key2`, with the type of the group
// record that made it and the fields of its style block; the 3D view draws it in `colour`.
struct Stick {
  int32_t key1 = 0, key2 = 0;
  float radius = 0;
  int32_t record_type = 0;
  int32_t outline_colour = 0, outline_thickness = 0, colour = 0, fill_pattern = 0;
  bool operator==(const Stick&) const = default;
};

struct ScenePoint {
  float x = 0, y = 0, z = 0;
  int32_t key = 0;
  bool operator==(const ScenePoint&) const = default;
};

struct ScenePolygon {
  int32_t fill = 0, line = 0;  // colours
  std::vector<int32_t> keys;   // corner points
  bool operator==(const ScenePolygon&) const = default;
};

// The words of a primitive whose layout belongs to the plot-file device alone (or to no
// device: codes the router drops).
struct Words {
  std::vector<Word> words;
  bool operator==(const Words& o) const {
    if (words.size() != o.words.size()) return false;
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i].bits != o.words[i].bits) return false;
    return true;
  }
};

using Payload =
    std::variant<NoData, DeviceNames, Point2, PointerAnswer, PenColour, LineThickness, Extent,
                 FillPattern, PageFormat, DeviceQuery, DeviceSettings, PixelFormat, FillPolygon,
                 OutlineFlag, Cursor, DrawingArea, VideoMode, SystemCommand, Buffers, ViewSwitch,
                 SceneSize, Sphere, Stick, ScenePoint, ScenePolygon, Words>;

// The record each kind carries, default-constructed.
Payload payload_for(Primitive kind);

struct PrimitiveCall {
  Primitive kind = Primitive::kEndPicture;
  Payload payload;

  PrimitiveCall() = default;
  explicit PrimitiveCall(Primitive k) : kind(k), payload(payload_for(k)) {}
  PrimitiveCall(Primitive k, Payload p) : kind(k), payload(std::move(p)) {}

  int32_t code() const { return static_cast<int32_t>(kind); }
  // The record when it has type T, else nullptr.
  template <class T>
  T* get() {
    return std::get_if<T>(&payload);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&payload);
  }
  bool operator==(const PrimitiveCall&) const = default;
};

// True for the kinds that answer in their record: pointer input, fill pattern, the queries.
bool answers(Primitive kind);

// The word layout: one 32-bit word per field (reals, ints or four characters), a scene
// polygon's word count first, a fill pattern's size before its bits.
std::vector<Word> to_words(const PrimitiveCall& call);
// Reads the record of `kind` from words; missing words read as zero.
PrimitiveCall from_words(Primitive kind, std::span<const Word> words);

}  // namespace latix
