// The primitive router (which output each kind reaches, what it answers) through the word
// interface and the typed entry, and the word layout of the primitive records.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

using namespace latix;

namespace {

// A primitive given in its word layout: routed as its record, the answer written back.
int route_words(Engine& e, int code, std::vector<Word>& words) {
  // The words are turned into a typed record first, so the word interface and the typed entry go
  // through the same Engine::draw.
  PrimitiveCall call = from_words(static_cast<Primitive>(code), words);
  const int result = e.draw(call);
  // For kinds that answer nothing the caller's words stay untouched; the routing test compares
  // them bit by bit.
  if (answers(call.kind)) {
    const std::vector<Word> answer = to_words(call);
    // The shorter of the two lengths limits the copy: a short caller buffer is not overrun, and
    // words beyond the answer keep their old values.
    std::copy_n(answer.begin(), std::min(answer.size(), words.size()), words.begin());
  }
  return result;
}

// Keeps each primitive as it arrives, before the script front end answers it.
class WatchingFrontEnd : public ScriptFrontEnd {
 public:
  // The copy is taken before the base class runs because that call may write its answer into the
  // same primitive. The tests can therefore see the request as the engine passed it on, for
  // instance a pointer record already cleared.
  void graphics(PrimitiveCall& primitive) override {
    received.push_back(primitive);
    ScriptFrontEnd::graphics(primitive);
  }
  std::vector<PrimitiveCall> received;
};

// An engine with both of its outputs recorded: fe.received holds what reached the screen, and
// plot_file what reached the plot-file device. The vector plot_file is not the flag e.plot_file,
// which tells whether a file is open. Since the engine is given fe, fe must stay declared before
// e.
struct Router {
  WatchingFrontEnd fe;
  Engine e{fe, all_commands()};
  std::vector<PrimitiveCall> plot_file;
  Router() {
    // Records the call, then hands it to the regular hook, so that answers and the opening and
    // closing of the file still happen. The lambda captures this, so a Router must stay where it
    // was built; a copy would go on recording into the old object.
    e.plot_file_device = [this](PrimitiveCall& call) {
      plot_file.push_back(call);
      plot_file_hook(call);
    };
  }
};

Word I(int32_t v) {
  return Word::of_int(v);
}
Word R(float v) {
  return Word::of_real(v);
}
Word T(const char* t) {
  return Word::of_text(t);
}

// One row of the routing table. plot_file_open is put into the engine's flag before the call and
// plot_file_open_after is expected there afterwards; screen and plot_file tell whether that output
// gets exactly one call or none. An empty word0_after means that the words must come back
// unchanged.
struct RouteCase {
  const char* what;
  int code;
  std::vector<Word> words;
  bool plot_file_open;
  bool screen;
  bool plot_file;
  std::optional<int32_t> word0_after;  // the answer in the first word
  bool plot_file_open_after;
};

}  // namespace

// The same code can route differently depending on the open flag. Draw to (2) goes to the screen
// alone while no file is open and to both outputs once one is, whereas set origin (4) reaches the
// plot-file device even with none open. Device start and end also change the flag, for the plotter
// and pixel devices but not for the screen.
TEST(Router, EachCodeReachesItsOutputs) {
  const std::vector<RouteCase> cases = {
      {"device end of the screen",
       -1,
       {T("SCRE"), T("HPGL"), T("PXLG")},
       false,
       false,
       false,
       {},
       false},
      {"device end of the screen, plot file open",
       -1,
       {T("SCRE"), T("HPGL"), T("PXLG")},
       true,
       false,
       true,
       {},
       true},
      {"device end of a pixel file closes it",
       -1,
       {T("PXLG"), I(-1)},
       true,
       false,
       true,
       {},
       false},
      {"device end of a pixel file, none open",
       -1,
       {T("PXLG"), I(-1)},
       false,
       false,
       true,
       {},
       false},
      {"another negative code", -5, {T("SCRE")}, false, false, false, {}, false},
      {"device start of the screen",
       1,
       {T("SCRE"), T("HPGL"), T("PXLG")},
       false,
       true,
       false,
       {},
       false},
      // A plotter file receives the pictures too: its start resets the screen and opens it.
      {"device start of a plotter file", 1, {T("HPGL"), I(1)}, false, true, true, {}, true},
      {"device end of a plotter file closes it",
       -1,
       {T("HPGL"), I(-1)},
       true,
       false,
       true,
       {},
       false},
      {"device start of a pixel file", 1, {T("PXLG"), I(1)}, false, false, true, {}, true},
      {"end of picture", 0, {}, false, true, false, {}, false},
      {"draw to", 2, {R(1), R(2)}, false, true, false, {}, false},
      {"draw to, plot file open", 2, {R(1), R(2)}, true, true, true, {}, true},
      {"set origin", 4, {R(1), R(2)}, false, true, true, {}, false},
      {"shift origin", 5, {R(1), R(2)}, false, true, true, {}, false},
      {"device settings", 19, {R(5), I(1)}, false, true, true, {}, false},
      {"reserved 12", 12, {I(3)}, true, false, false, {}, true},
      {"reserved 13", 13, {I(3)}, false, false, true, {}, false},
      {"fill pattern is acknowledged",
       15,
       {I(1), I(1), I(0x0F0F0F0F)},
       false,
       false,
       true,
       0,
       false},
      {"page format", 16, {I(1)}, false, false, true, {}, false},
      {"system query answers 1", 17, {I(5)}, false, false, false, 1, false},
      {"system query, plot file open", 17, {I(0)}, true, false, true, 1, true},
      {"buffer query answers 1", 30, {I(4)}, false, false, false, 1, false},
      {"reserved 18", 18, {I(3)}, false, false, false, {}, false},
      {"pixel format", 20, {I(1)}, false, false, false, {}, false},
      {"pixel format, plot file open", 20, {I(1)}, true, false, true, {}, true},
      {"system command", 29, {T("X   "), T("file")}, false, false, false, {}, false},
      {"colour", 10, {I(4)}, false, true, false, {}, false},
      {"drawing area", 27, {R(24), R(24), R(1)}, false, true, false, {}, false},
      {"video mode", 28, {I(2)}, false, true, false, {}, false},
      {"view switch", 32, {I(-1)}, false, true, false, {}, false},
      {"sphere",
       34,
       {I(1), R(0.5f), I(15), I(3), I(4), I(0), I(15), I(3)},
       false,
       true,
       false,
       {},
       false},
      {"scene polygon", 37, {I(5), I(2), I(3), I(1), I(2)}, false, true, false, {}, false},
      {"38 goes nowhere", 38, {I(1)}, true, false, false, {}, true},
  };
  // One engine serves all rows, so whatever a row leaves behind has to be reset before the next.
  Router r;
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.what);
    r.fe.received.clear();
    r.plot_file.clear();
    // Set explicitly because a row can change it: the device start of a pixel file ends with the
    // flag true, while the row after it expects to begin with no file open.
    r.e.plot_file = c.plot_file_open;
    // A copy, since an answer overwrites the first word and the row's own words are needed for the
    // comparison below.
    std::vector<Word> words = c.words;
    EXPECT_EQ(route_words(r.e, c.code, words), 0);
    EXPECT_EQ(r.fe.received.size(), c.screen ? 1u : 0u);
    // The size check above does not stop the test, so this guard keeps a missing call from
    // indexing an empty vector.
    if (!r.fe.received.empty()) {
      EXPECT_EQ(r.fe.received[0].code(), c.code);
    }
    EXPECT_EQ(r.plot_file.size(), c.plot_file ? 1u : 0u);
    EXPECT_EQ(r.e.plot_file, c.plot_file_open_after);
    // A system query sent with 5 comes back as 1, and a fill pattern sent with 1 comes back as 0.
    if (c.word0_after) {
      EXPECT_EQ(words[0].as_int(), *c.word0_after);
    } else {
      // Nothing answers: the caller's words are left alone.
      for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i].bits, c.words[i].bits) << i;
    }
  }
}

// The caller's record doubles as the answer buffer, so old contents must be wiped before the front
// end sees it.
TEST(Router, PointerInputIsClearedBeforeTheScreenAnswers) {
  Router r;
  r.fe.pointer = PointerAnswer{3.5f, -2.0f, kPointerClick};
  // Filled with 9s so that leftovers are recognisable; the fifth word lies past the four-word
  // answer.
  std::vector<Word> words = {R(9), R(9), I(9), I(9), I(9)};
  route_words(r.e, 8, words);
  ASSERT_EQ(r.fe.received.size(), 1u);
  // The front end got a default record, not the 9s.
  EXPECT_EQ(r.fe.received[0].payload, Payload(PointerAnswer{}));
  EXPECT_EQ(words[0].as_real(), 3.5f);
  EXPECT_EQ(words[1].as_real(), -2.0f);
  // The key is in the fourth word; the third has no field in the record and is written back as 0.
  EXPECT_EQ(words[2].as_int(), 0);
  EXPECT_EQ(words[3].as_int(), kPointerClick);
  EXPECT_EQ(words[4].as_int(), 9);  // beyond the answer

  // The typed entry: the same answer, and a stale one never reaches the screen.
  r.fe.pointer = PointerAnswer{0, 0, kPointerCancel};
  // A stale click at (7, 7): if it got through, a front end that left the record alone would seem
  // to report a click.
  PrimitiveCall call(Primitive::kPointerInput, PointerAnswer{7, 7, kPointerClick});
  r.e.draw(call);
  EXPECT_EQ(r.fe.received.back().payload, Payload(PointerAnswer{}));
  EXPECT_EQ(call.payload, Payload(PointerAnswer{0, 0, kPointerCancel}));
  // The engine's own helper has to give the same cancel key as a primitive drawn directly.
  EXPECT_EQ(r.e.pointer_input().key, kPointerCancel);
}

// With the typed entry the answer is written into the caller's record, so the call object must be
// kept and read after draw.
TEST(Router, TypedEntryAnswersQueriesAndFillPatterns) {
  Router r;
  PrimitiveCall query(Primitive::kBufferQuery, DeviceQuery{4});
  r.e.draw(query);
  // The 4 that was sent has been replaced by the answer 1.
  EXPECT_EQ(query.get<DeviceQuery>()->value, 1);
  PrimitiveCall pattern(Primitive::kFillPattern, FillPattern{1, 2, {0xFFu, 0x0Fu}, {}});
  r.e.draw(pattern);
  EXPECT_EQ(pattern.get<FillPattern>()->answer, 0);
  // Both answers came without the screen being asked.
  EXPECT_TRUE(r.fe.received.empty());
}

TEST(PrimitiveWords, RecordsReadTheirFieldsFromTheWordLayout) {
  // Neighbouring fields get different values, so two swapped fields would fail the comparison.
  const std::vector<Word> sphere = {I(7), R(0.4f), I(1), I(2), I(3), I(4), I(5), I(6)};
  EXPECT_EQ(from_words(Primitive::kSphere, sphere).payload,
            Payload(Sphere{7, 0.4f, 1, 2, 3, 4, 5, 6}));
  const std::vector<Word> stick = {I(1), I(2), R(0.1f), I(3), I(4), I(5), I(6), I(7)};
  EXPECT_EQ(from_words(Primitive::kStick, stick).payload,
            Payload(Stick{1, 2, 0.1f, 3, 4, 5, 6, 7}));
  const std::vector<Word> point = {R(1), R(2), R(3), I(9)};
  EXPECT_EQ(from_words(Primitive::kScenePoint, point).payload, Payload(ScenePoint{1, 2, 3, 9}));
  // The first word of a scene polygon counts all words; words past it are not keys.
  const std::vector<Word> polygon = {I(6), I(2), I(3), I(11), I(12), I(13), I(99)};
  // The count 6 covers itself, the two words 2 and 3, and three keys; the 99 after them is
  // dropped.
  EXPECT_EQ(from_words(Primitive::kScenePolygon, polygon).payload,
            Payload(ScenePolygon{2, 3, {11, 12, 13}}));
  // Missing words read as zero.
  EXPECT_EQ(from_words(Primitive::kUserExtent, std::vector<Word>{R(0), R(24)}).payload,
            Payload(Extent{0, 24, 0, 0}));
  // Three names with no number after them leave the number at 0; in the device end below, one name
  // is followed by -1, which fills it.
  EXPECT_EQ(from_words(Primitive::kDeviceStart, std::vector<Word>{T("SCRE"), T("HPGL"), T("PXLG")})
                .payload,
            Payload(DeviceNames{{text4("SCRE"), text4("HPGL"), text4("PXLG")}, 0}));
  EXPECT_EQ(from_words(Primitive::kDeviceEnd, std::vector<Word>{T("HPGL"), I(-1)}).payload,
            Payload(DeviceNames{{text4("HPGL")}, -1}));
  // The first word is a real, and the words after it go into a list.
  EXPECT_EQ(from_words(Primitive::kDeviceSettings, std::vector<Word>{R(4), I(2)}).payload,
            Payload(DeviceSettings{4, {2}}));
  // Code 40 has no record of its own here, so its words are kept raw and in order.
  EXPECT_EQ(from_words(static_cast<Primitive>(40), std::vector<Word>{I(1), T("abcd")}).payload,
            Payload(Words{{I(1), T("abcd")}}));
}

// Each row has the full length of its layout, because missing words are read as zeros and could
// come back as extra words.
TEST(PrimitiveWords, EveryLayoutRoundTrips) {
  const std::vector<std::pair<int, std::vector<Word>>> layouts = {
      {-1, {T("SCRE"), T("HPGL"), T("PXLG")}},
      {1, {T("PXLG"), I(1)}},
      {0, {}},
      {2, {R(1.5f), R(-2)}},
      {8, {R(1), R(2), I(0), I(32)}},
      {9, {I(1), I(2), I(3)}},
      {10, {I(15)}},
      {11, {I(3)}},
      {14, {R(0), R(24), R(0), R(24)}},
      {15, {I(2), I(1), I(0x01010101), I(0x7F7F7F7F)}},
      {16, {I(1)}},
      {17, {I(1)}},
      {19, {R(7), I(1), I(2), I(3)}},
      {20, {I(1)}},
      {21, {I(17)}},
      {24, {I(1)}},
      {25, {R(0.7f)}},
      {27, {R(24), R(12), R(1)}},
      {28, {I(3)}},
      {29, {T("X   "), T("my f"), T("ile "), T("    ")}},
      {30, {I(2)}},
      {31, {I(2), I(1), I(2)}},
      {32, {I(-1)}},
      {33, {R(60)}},
      {34, {I(7), R(0.4f), I(1), I(2), I(3), I(4), I(5), I(6)}},
      {35, {I(1), I(2), R(0.1f), I(3), I(4), I(5), I(6), I(7)}},
      {36, {R(1), R(2), R(3), I(9)}},
      {37, {I(5), I(2), I(3), I(11), I(12)}},
      {45, {I(4), R(2)}},
  };
  for (const auto& [code, words] : layouts) {
    SCOPED_TRACE(code);
    const PrimitiveCall call = from_words(static_cast<Primitive>(code), words);
    // Raw words would survive the round trip too, so the type of record is compared with the one
    // payload_for gives for the kind.
    EXPECT_EQ(call.payload.index(), payload_for(call.kind).index());
    const std::vector<Word> back = to_words(call);
    // Has to stop the test on a mismatch, as the loop below indexes back by the length of words.
    ASSERT_EQ(back.size(), words.size());
    // Comparing bits needs no tolerance for reals and also covers the text words.
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(back[i].bits, words[i].bits) << i;
  }
}
