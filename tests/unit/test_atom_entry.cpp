// Deleting atoms: the atom table closes up, codes and chain records follow the new numbers.
#include <gtest/gtest.h>

#include "commands/model_commands.h"
#include "drawing/plot_rules.h"
#include "model/atom_code.h"

namespace latix {
namespace {

// The atom slots grow with what is written: an unwritten slot reads as a default record, a
// reset forgets every slot but the two reserved ones, and writing a high slot leaves a
// reference to a low one valid.
TEST(AtomSlots, UnwrittenSlotsReadAsDefaultsAndReferencesSurviveGrowth) {
  Structure s;
  const Structure& view = s;
  EXPECT_EQ(view.atom(1).name, text4("ORGN"));
  EXPECT_EQ(view.atom(2).name, text4("NULL"));
  const Atom blank{};
  for (int n : {3, 500, kMaxAtoms}) {
    EXPECT_EQ(view.atom(n).name, blank.name) << n;
    EXPECT_EQ(view.atom(n).position(), blank.position()) << n;
  }
  Atom& low = s.atom(3);
  low.set_name("LOW");
  s.atom(kMaxAtoms).set_name("TOP");
  low.colour = 7;
  EXPECT_EQ(view.atom(3).colour, 7);
  EXPECT_EQ(view.atom(3).name, text4("LOW"));
  EXPECT_EQ(view.atom(kMaxAtoms - 1).name, blank.name);
  s.reset();
  EXPECT_EQ(view.atom(kMaxAtoms).name, blank.name);
  EXPECT_EQ(view.atom(3).name, blank.name);
  EXPECT_EQ(view.atom(1).name, text4("ORGN"));
}

TEST(DeleteAtoms, CodesAndChainsFollowTheAtomsThatMoveDown) {
  Structure s;
  s.atom_count = 10;
  for (int n = 1; n <= 10; ++n) {
    s.atom(n).set_name("A");
    s.atom(n).ext = text4(std::to_string(n));
    s.atom(n).colour = n;
  }
  s.codes = {identity_code(9), identity_code(5), make_code(3, 4, 5, 6, 2), identity_code(7),
             make_code(10, 5, 5, 5, 3)};
  s.positions_valid = 5;
  // a bond rule, a chain through atoms 3 and 9, a chain through atom 6
  GroupList g;
  ASSERT_TRUE(g.add({2, BondRule{.u1 = 1, .u2 = 10, .z1 = 1, .z2 = 10, .colp = 11}}));
  ASSERT_TRUE(g.add({12, ChainRule{.colp = 11, .codes = {identity_code(3), identity_code(9), 0}}}));
  ASSERT_TRUE(g.add({13, ChainRule{.colp = 11, .codes = {identity_code(6), 0}}}));
  delete_atoms(s, 5, 7);
  follow_deleted_atoms(g, 5, 7);
  EXPECT_EQ(s.atom_count, 7);
  EXPECT_EQ(to_string(s.atom(5).ext), "8   ");
  EXPECT_EQ(s.atom(7).colour, 10);
  EXPECT_EQ(s.codes, (std::vector<int32_t>{identity_code(6), make_code(3, 4, 5, 6, 2),
                                           make_code(7, 5, 5, 5, 3)}));
  EXPECT_EQ(s.positions_valid, 0);
  EXPECT_EQ(g[0].kind, 2);
  EXPECT_EQ(g[1].kind, 12);
  EXPECT_EQ(g[1].as<ChainRule>()->codes,
            (std::vector<int32_t>{identity_code(3), identity_code(6), 0}));
  EXPECT_EQ(g[2].kind, -13);  // its atom is gone
}

}  // namespace
}  // namespace latix
