// Atom style blocks: how an atom of a class is drawn. An atom's colour number 1..20 selects
// its block; ATF sets a block as a whole, CA and EPAR set some of its fields.
#pragma once

#include <array>
#include <cstdint>

#include "core/word.h"

namespace latix {

inline constexpr int kStyleBlocks = 20;
inline constexpr int kStyleFields = 17;

// The fields in the order of the ATF prompt "fr,sr, fm,nm, fs,ss, ns,nl, fi,si, n1,n2,n3,n4,
// a0,a1,z": outline colour and thickness (fr, sr), fill colour and pattern (fm, nm; a negative
// pattern: no filling), label colour and thickness (fs, ss; below 1: no label), ns, the fill
// pattern of an ellipsoid's front octant (nl; 0: none), the colour and thickness of its
// principal ellipses and semi-axes (fi, si; below 1: none), n1..n4, a0, a1, and the start angle
// of the outline polygon in degrees (z). ns, n1..n4, a0 and a1 are kept as typed and written
// back by OATF and the structure file.
struct StyleBlock {
  int32_t outline_colour = 0, outline_thickness = 0;
  int32_t fill_colour = 0, fill_pattern = 0;
  int32_t label_colour = 0, label_thickness = 0;
  int32_t ns = 0;
  int32_t octant_pattern = 0;
  int32_t inner_colour = 0, inner_thickness = 0;
  int32_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  float a0 = 0, a1 = 0;
  float start_angle = 0;
  bool operator==(const StyleBlock&) const = default;
};

using StyleWords = std::array<Word, kStyleFields>;

// The block as the seventeen words of the ATF prompt (fourteen integers, three reals).
StyleWords to_words(const StyleBlock& b);
StyleBlock from_words(const StyleWords& w);

// The contents of block `number` (1..20) at start: the start pen 15 and thickness 3 for the
// colours and thicknesses, ns 1000, n1 4 for blocks 1..10 and 1 for the others, n3 8.
StyleBlock default_style_block(int number);

}  // namespace latix
