// The atom style blocks and their word view.
#include <gtest/gtest.h>

#include "drawing/style.h"

namespace latix {
namespace {

// Every value is distinct, so two swapped fields show up at their index. The first fourteen words
// are read as integers and the last three as reals, and the way back through from_words must give
// an equal block.
TEST(StyleBlock, WordViewHoldsTheFieldsInPromptOrder) {
  const StyleBlock b{.outline_colour = 1,
                     .outline_thickness = -2,
                     .fill_colour = 3,
                     .fill_pattern = -4,
                     .label_colour = 5,
                     .label_thickness = 6,
                     .ns = 1000,
                     .octant_pattern = 8,
                     .inner_colour = 9,
                     .inner_thickness = 10,
                     .n1 = 11,
                     .n2 = 12,
                     .n3 = 13,
                     .n4 = -14,
                     .a0 = 0.25f,
                     .a1 = -1.5f,
                     .start_angle = 30.0f};
  const int32_t ints[14] = {1, -2, 3, -4, 5, 6, 1000, 8, 9, 10, 11, 12, 13, -14};
  const StyleWords w = to_words(b);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(w[i].as_int(), ints[i]) << i;
  EXPECT_EQ(w[14].as_real(), 0.25f);
  EXPECT_EQ(w[15].as_real(), -1.5f);
  EXPECT_EQ(w[16].as_real(), 30.0f);
  EXPECT_EQ(from_words(w), b);
}

// The value of n1 is 4 up to block 10 and 1 from block 11. Setting b11.n1 to 4 before comparing
// whole blocks proves that no other field differs.
TEST(StyleBlock, StartValuesDifferOnlyInN1FromBlock11On) {
  StyleBlock b10 = default_style_block(10), b11 = default_style_block(11);
  EXPECT_EQ(b10.n1, 4);
  EXPECT_EQ(b11.n1, 1);
  b11.n1 = 4;
  EXPECT_EQ(b11, b10);
  EXPECT_EQ(default_style_block(1), b10);
  EXPECT_EQ(default_style_block(20).n1, 1);
}

}  // namespace
}  // namespace latix
