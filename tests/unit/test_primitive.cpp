// The word layout of the primitive records.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/primitive.h"

using namespace latix;

namespace {

Word I(int32_t v) { return Word::of_int(v); }
Word R(float v) { return Word::of_real(v); }
Word T(const char* t) { return Word::of_text(t); }

}  // namespace

TEST(PrimitiveWords, RecordsReadTheirFieldsFromTheWordLayout) {
  const std::vector<Word> sphere = {I(7), R(0.4f), I(1), I(2), I(3), I(4), I(5), I(6)};
  EXPECT_EQ(from_words(Primitive::kSphere, sphere).payload,
            Payload(Sphere{7, 0.4f, 1, 2, 3, 4, 5, 6}));
  const std::vector<Word> stick = {I(1), I(2), R(0.1f), I(3), I(4), I(5), I(6), I(7)};
  EXPECT_EQ(from_words(Primitive::kStick, stick).payload, Payload(Stick{1, 2, 0.1f, 3, 4, 5, 6, 7}));
  const std::vector<Word> point = {R(1), R(2), R(3), I(9)};
  EXPECT_EQ(from_words(Primitive::kScenePoint, point).payload, Payload(ScenePoint{1, 2, 3, 9}));
  // The first word of a scene polygon counts all words; words past it are not keys.
  const std::vector<Word> polygon = {I(6), I(2), I(3), I(11), I(12), I(13), I(99)};
  EXPECT_EQ(from_words(Primitive::kScenePolygon, polygon).payload,
            Payload(ScenePolygon{2, 3, {11, 12, 13}}));
  // Missing words read as zero.
  EXPECT_EQ(from_words(Primitive::kUserExtent, std::vector<Word>{R(0), R(24)}).payload,
            Payload(Extent{0, 24, 0, 0}));
  EXPECT_EQ(from_words(Primitive::kDeviceStart, std::vector<Word>{T("SCRE"), T("HPGL"), T("PXLG")}).payload,
            Payload(DeviceNames{{"SCRE", "HPGL", "PXLG"}, 0}));
  EXPECT_EQ(from_words(Primitive::kDeviceEnd, std::vector<Word>{T("HPGL"), I(-1)}).payload,
            Payload(DeviceNames{{"HPGL"}, -1}));
  EXPECT_EQ(from_words(Primitive::kDeviceSettings, std::vector<Word>{R(4), I(2)}).payload,
            Payload(DeviceSettings{4, {2}}));
  EXPECT_EQ(from_words(static_cast<Primitive>(40), std::vector<Word>{I(1), T("abcd")}).payload,
            Payload(Words{{I(1), T("abcd")}}));
}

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
    EXPECT_EQ(call.payload.index(), payload_for(call.kind).index());
    const std::vector<Word> back = to_words(call);
    ASSERT_EQ(back.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(back[i].bits, words[i].bits) << i;
  }
}
