// Atom sorts: which parts of an atom slot move with the atom.
#include <gtest/gtest.h>

#include "model/sorting.h"

namespace latix {
namespace {

// Atoms 1..n named A 1, A 2, ... at x = 0.1 n with the colour numbers given; the first
// displacement component of atom n is n.
Structure atoms_with(const std::vector<int32_t>& colours) {
  Structure s;
  s.atom_count = static_cast<int32_t>(colours.size());
  for (int32_t n = 1; n <= s.atom_count; ++n) {
    Atom& a = s.atom(n);
    a.set_name("A");
    a.ext = text4(std::to_string(n));
    a.set_position({0.1f * static_cast<float>(n), 0, 0});
    a.colour = colours[static_cast<size_t>(n - 1)];
    a.displacement.kind = 8;
    a.displacement.axes[0] = static_cast<float>(n);
  }
  return s;
}

std::string exts(const Structure& s) {
  std::string out;
  for (int32_t n = 1; n <= s.atom_count; ++n) out += s.atom(n).ext[0];
  return out;
}

TEST(AtomSorts, ColourSortMovesWholeRecordsAndKeepsEqualColoursInOrder) {
  Structure s = atoms_with({3, 1, 2, 1, 3, 2});
  sort_atoms_by_colour(s, 1, 6);
  EXPECT_EQ(exts(s), "243615");
  for (int32_t n = 1; n <= 6; ++n) {
    const Atom& a = s.atom(n);
    EXPECT_EQ(a.displacement.axes[0], static_cast<float>(a.ext[0] - '0')) << n;
    EXPECT_FLOAT_EQ(a.x, 0.1f * a.displacement.axes[0]) << n;
  }
}

TEST(AtomSorts, NearnessOrderMovesOnlyTheEightAtomWords) {
  Structure s = atoms_with({1, 2, 3, 4});
  // Atoms 3 and 4 are copies of atoms 2 and 1.
  s.atom(3).set_position(s.atom(2).position());
  s.atom(4).set_position(s.atom(1).position());
  order_by_nearness(s, 1, 2, 3);
  EXPECT_EQ(exts(s), "1243");
  for (int32_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(s.atom(n).colour, n);
    EXPECT_EQ(s.atom(n).displacement.axes[0], static_cast<float>(n));
  }
}

}  // namespace
}  // namespace latix
