/*
 * Converts plotting primitives between typed records and flat word sequences. One layout template
 * per record names its fields in order, and running it with a reader or a writer gives the two
 * directions, so both stay in step. The primitive's code selects the record type through
 * payload_for; to_words and from_words then visit the payload with the matching layout. Field
 * order is therefore the word format itself: moving a line in a layout changes what is written and
 * what is read.
 */
#include "core/primitive.h"

#include <algorithm>

namespace latix {

namespace {

// Reads fields one word at a time; past the end every word reads as zero.
class WordReader {
 public:
  // Layouts test this constant with if constexpr where reading and writing need different code.
  static constexpr bool kReading = true;
  explicit WordReader(std::span<const Word> words) : words_(words) {}
  // The position advances only while words remain, so a short record leaves its trailing fields at
  // zero instead of reading past the span.
  void operator()(Word& w) { w = pos_ < words_.size() ? words_[pos_++] : Word::of_int(0); }
  void operator()(int32_t& v) { v = next().as_int(); }
  void operator()(uint32_t& v) { v = next().bits; }
  void operator()(float& v) { v = next().as_real(); }
  void operator()(std::string& name) { name = next().as_text(); }
  void operator()(Text4& name) { name = next().as_text4(); }
  void unused() { next(); }
  // The remaining words.
  template <class T>
  void rest(std::vector<T>& values) {
    while (left() > 0) (*this)(values.emplace_back());
  }
  void rest(std::string& text) {
    while (left() > 0) text += next().as_text();
  }
  size_t left() const { return words_.size() - std::min(pos_, words_.size()); }
  // Looks at the next word without consuming it. All four characters must be printable ASCII; a
  // small integer such as 5 fails because it contains zero bytes.
  bool next_is_text() const {
    if (left() == 0) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = words_[pos_].char_at(i);
      if (c < ' ' || c > '~') return false;
    }
    return true;
  }

 private:
  Word next() {
    Word w;
    (*this)(w);
    return w;
  }
  std::span<const Word> words_;
  size_t pos_ = 0;
};

// Counterpart of WordReader with the same call interface, appending one word per field to a
// growing vector.
class WordWriter {
 public:
  static constexpr bool kReading = false;
  void operator()(Word w) { words.push_back(w); }
  void operator()(int32_t v) { words.push_back(Word::of_int(v)); }
  // The bits are stored unchanged, with no detour through a signed or real value.
  void operator()(uint32_t v) { words.emplace_back().bits = v; }
  void operator()(float v) { words.push_back(Word::of_real(v)); }
  void operator()(const std::string& name) { words.push_back(Word::of_text(name)); }
  void operator()(const Text4& name) { words.push_back(Word::of_text(name)); }
  // Keeps the place of a word that has no field, so the fields after it stay at their positions.
  void unused() { (*this)(int32_t{0}); }
  template <class T>
  void rest(const std::vector<T>& values) {
    for (const T& v : values) (*this)(v);
  }
  void rest(const std::string& text) {
    // Four characters go into each word, and the last piece may be shorter: 10 characters become
    // pieces of 4, 4 and 2.
    for (size_t i = 0; i < text.size(); i += 4) words.push_back(Word::of_text(text.substr(i, 4)));
  }
  std::vector<Word> words;
};

// The word layout of each record, once for both directions.
template <class Io>
void layout(Io&, NoData&) {}

// A name in every word up to the start or finish value, if one is passed.
template <class Io>
void layout(Io& io, DeviceNames& d) {
  if constexpr (Io::kReading) {
    // The first word is taken as a name without a test. Further words count as names while they
    // look like text, and the first that does not is the value: two names followed by 5 give two
    // names and value 5.
    if (io.left() > 0) io(d.names.emplace_back());
    while (io.left() > 0 && io.next_is_text()) io(d.names.emplace_back());
    if (io.left() > 0) io(d.value);
  } else {
    io.rest(d.names);
    // A zero value is left out; reading the names back then leaves the value at its default.
    if (d.value != 0) io(d.value);
  }
}

template <class Io>
void layout(Io& io, Point2& p) {
  io(p.x);
  io(p.y);
}
template <class Io>
void layout(Io& io, PointerAnswer& a) {
  io(a.x);
  io(a.y);
  // The third word carries no field, which puts the key in the fourth.
  io.unused();
  io(a.key);
}
template <class Io>
void layout(Io& io, PenColour& c) {
  io(c.pen);
}
template <class Io>
void layout(Io& io, LineThickness& t) {
  io(t.thickness);
}
template <class Io>
void layout(Io& io, Extent& e) {
  io(e.px_x);
  io(e.cm_x);
  io(e.px_y);
  io(e.cm_y);
}

// The answer goes back in the word of the column count.
template <class Io>
void layout(Io& io, FillPattern& p) {
  if constexpr (Io::kReading) {
    io(p.columns);
  } else {
    // Without an answer the column count itself is written, so the word is present either way and
    // the rows stay second.
    io(p.answer.value_or(p.columns));
  }
  io(p.rows);
  io.rest(p.bits);
}

template <class Io>
void layout(Io& io, PageFormat& p) {
  io(p.vertical);
}
template <class Io>
void layout(Io& io, DeviceQuery& q) {
  io(q.value);
}
template <class Io>
void layout(Io& io, DeviceSettings& s) {
  io(s.group);
  // No count is stored: the values run to the end of the words, so nothing can follow them in this
  // record.
  io.rest(s.values);
}
template <class Io>
void layout(Io& io, PixelFormat& p) {
  io(p.format);
}
template <class Io>
void layout(Io& io, FillPolygon& f) {
  io(f.pattern);
}
template <class Io>
void layout(Io& io, OutlineFlag& f) {
  io(f.flag);
}
template <class Io>
void layout(Io& io, Cursor& c) {
  io(c.shape);
}
template <class Io>
void layout(Io& io, DrawingArea& a) {
  io(a.width);
  io(a.height);
  io(a.border);
}
template <class Io>
void layout(Io& io, VideoMode& v) {
  io(v.mode);
}
template <class Io>
void layout(Io& io, SystemCommand& c) {
  io.rest(c.text);
}
template <class Io>
void layout(Io& io, Buffers& b) {
  io(b.count);
  io(b.visible);
  io(b.active);
}
template <class Io>
void layout(Io& io, ViewSwitch& v) {
  io(v.mode);
}
template <class Io>
void layout(Io& io, SceneSize& s) {
  io(s.size);
}

template <class Io>
void layout(Io& io, Sphere& s) {
  io(s.key);
  io(s.radius);
  io(s.outline_colour);
  io(s.outline_thickness);
  io(s.colour);
  io(s.fill_pattern);
  io(s.label_colour);
  io(s.label_thickness);
}

template <class Io>
void layout(Io& io, Stick& s) {
  io(s.key1);
  io(s.key2);
  io(s.radius);
  io(s.record_type);
  io(s.outline_colour);
  io(s.outline_thickness);
  io(s.colour);
  io(s.fill_pattern);
}

template <class Io>
void layout(Io& io, ScenePoint& p) {
  io(p.x);
  io(p.y);
  io(p.z);
  io(p.key);
}

// The first word counts all words, itself and the two colours included.
template <class Io>
void layout(Io& io, ScenePolygon& p) {
  // Four keys give a count of 7. When reading, the keys are still empty and this start value is
  // replaced by the first word.
  int32_t n = static_cast<int32_t>(p.keys.size()) + 3;
  io(n);
  io(p.fill);
  io(p.line);
  if constexpr (Io::kReading) {
    // Starting at 3 skips the count and the two colours. The loop also stops when the words run
    // out, so an overlong count adds no keys, and a count of 3 or less yields none.
    for (int32_t i = 3; i < n && io.left() > 0; ++i) io(p.keys.emplace_back());
  } else {
    io.rest(p.keys);
  }
}

template <class Io>
void layout(Io& io, Words& w) {
  io.rest(w.words);
}

}  // namespace

Payload payload_for(Primitive kind) {
  // Negative codes are handled before the switch and carry device names, like the device start and
  // end.
  if (static_cast<int32_t>(kind) < 0) return DeviceNames{};
  switch (kind) {
    case Primitive::kDeviceEnd:
    case Primitive::kDeviceStart: return DeviceNames{};
    case Primitive::kEndPicture:
    case Primitive::kBeginPicture: return NoData{};
    case Primitive::kDrawTo:
    case Primitive::kMoveTo:
    case Primitive::kSetOrigin:
    case Primitive::kShiftOrigin:
    case Primitive::kPointMark:
    case Primitive::kAddPolygonPoint:
    case Primitive::kStartPolygon: return Point2{};
    case Primitive::kPointerInput: return PointerAnswer{};
    case Primitive::kColour: return PenColour{};
    case Primitive::kLineThickness: return LineThickness{};
    case Primitive::kUserExtent: return Extent{};
    case Primitive::kFillPattern: return FillPattern{};
    case Primitive::kPageFormat: return PageFormat{};
    case Primitive::kSystemQuery:
    case Primitive::kBufferQuery: return DeviceQuery{};
    case Primitive::kDeviceSettings: return DeviceSettings{};
    case Primitive::kPixelFormat: return PixelFormat{};
    case Primitive::kFillPolygon: return FillPolygon{};
    case Primitive::kOutlineFlag: return OutlineFlag{};
    case Primitive::kCursor: return Cursor{};
    case Primitive::kDrawingArea: return DrawingArea{};
    case Primitive::kVideoMode: return VideoMode{};
    case Primitive::kSystemCommand: return SystemCommand{};
    case Primitive::kBuffers: return Buffers{};
    case Primitive::kViewSwitch: return ViewSwitch{};
    case Primitive::kSceneSize: return SceneSize{};
    case Primitive::kSphere: return Sphere{};
    case Primitive::kStick: return Stick{};
    case Primitive::kScenePoint: return ScenePoint{};
    case Primitive::kScenePolygon: return ScenePolygon{};
    case Primitive::kReserved9:
    case Primitive::kReserved12:
    case Primitive::kReserved13:
    case Primitive::kReserved18:
    case Primitive::kReserved26: return Words{};
  }
  return Words{};  // codes above 37
}

// True for the primitives whose record brings a result back to the caller.
bool answers(Primitive kind) {
  return kind == Primitive::kPointerInput || kind == Primitive::kFillPattern ||
         kind == Primitive::kSystemQuery || kind == Primitive::kBufferQuery;
}

std::vector<Word> to_words(const PrimitiveCall& call) {
  WordWriter w;
  // The record is taken by value because layouts need a modifiable reference, while the call is
  // const; the caller's payload stays untouched.
  std::visit([&w](auto record) { layout(w, record); }, call.payload);
  // The vector is a member of the writer, so without the explicit move it would be copied.
  return std::move(w.words);
}

PrimitiveCall from_words(Primitive kind, std::span<const Word> words) {
  PrimitiveCall call(kind);
  WordReader r(words);
  // The record is taken by reference here so that the fields read land in the call being returned.
  // The alternative the payload holds after construction decides the layout, and words beyond that
  // layout are ignored.
  std::visit([&r](auto& record) { layout(r, record); }, call.payload);
  return call;
}

}  // namespace latix
