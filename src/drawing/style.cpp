/*
 * Converts atom style blocks to and from a flat array of words and supplies their starting values.
 * Both conversions walk the same two tables of member pointers, so a block written by to_words is
 * read back field by field by from_words.
 */
#include "drawing/style.h"

namespace latix {

namespace {

// The position in this table is the word's position, so the order must stay that of the ATF
// prompt. The 14 integers here and the 3 reals below fill the 17 words of StyleWords.
constexpr std::array<int32_t StyleBlock::*, 14> kIntFields{&StyleBlock::outline_colour,
                                                           &StyleBlock::outline_thickness,
                                                           &StyleBlock::fill_colour,
                                                           &StyleBlock::fill_pattern,
                                                           &StyleBlock::label_colour,
                                                           &StyleBlock::label_thickness,
                                                           &StyleBlock::ns,
                                                           &StyleBlock::octant_pattern,
                                                           &StyleBlock::inner_colour,
                                                           &StyleBlock::inner_thickness,
                                                           &StyleBlock::n1,
                                                           &StyleBlock::n2,
                                                           &StyleBlock::n3,
                                                           &StyleBlock::n4};
constexpr std::array<float StyleBlock::*, 3> kRealFields{&StyleBlock::a0, &StyleBlock::a1,
                                                         &StyleBlock::start_angle};

}  // namespace

StyleWords to_words(const StyleBlock& b) {
  StyleWords w;
  for (size_t i = 0; i < kIntFields.size(); ++i) w[i] = Word::of_int(b.*kIntFields[i]);
  // The reals follow the integers: a0, a1 and start_angle go to words 14, 15 and 16.
  for (size_t i = 0; i < kRealFields.size(); ++i)
    w[kIntFields.size() + i] = Word::of_real(b.*kRealFields[i]);
  return w;
}

StyleBlock from_words(const StyleWords& w) {
  StyleBlock b;
  for (size_t i = 0; i < kIntFields.size(); ++i) b.*kIntFields[i] = w[i].as_int();
  // Each word must hold the type its position calls for, as it is read without a check.
  for (size_t i = 0; i < kRealFields.size(); ++i)
    b.*kRealFields[i] = w[kIntFields.size() + i].as_real();
  return b;
}

// The number is not range-checked and affects n1 only: block 10 gets 4, block 11 gets 1. Fields
// not set here keep the zeros of StyleBlock.
StyleBlock default_style_block(int number) {
  constexpr int32_t kPen = 15, kThickness = 3;
  StyleBlock b;
  b.outline_colour = b.fill_colour = b.label_colour = b.inner_colour = kPen;
  b.outline_thickness = b.label_thickness = b.inner_thickness = kThickness;
  b.ns = 1000;
  b.n1 = number <= 10 ? 4 : 1;
  b.n3 = 8;
  return b;
}

}  // namespace latix
