// The drawing rules of the group list: lengths in words and the 2400-word capacity.
#include <gtest/gtest.h>

#include "drawing/plot_rules.h"

namespace latix {
namespace {

// Words are checked three ways: per rule through words(), as a running total in the list, and as
// what remains of the capacity. The fourteen lengths add up to 161.
TEST(GroupList, RulesCountTheWordsOfTheirRecords) {
  // Lengths are a fixed part plus a variable one. A chain rule takes 7 words and one per code, so
  // 21 codes give 28; text takes 10 words and one per four characters, so 12 characters give 13. A
  // non-zero line style adds a sixth word to an outline rule.
  const struct {
    PlotRule rule;
    int32_t words;
  } cases[] = {
      {{1, OutlineRule{.from = 3, .to = 10, .points = 30}}, 5},
      {{1, OutlineRule{.from = 3, .to = 10, .points = -30, .line_style = 2}}, 6},
      {{3, BondRule{.u1 = 3, .u2 = 4, .z1 = 5, .z2 = 9, .dmin = 1, .dmax = 3}}, 13},
      {{5, LabelRule{.colour = 15, .thickness = 3, .size = 0.4f}}, 5},
      {{5, LabelRule{.labels = {{2511001, 0.1f, 0.2f}, {2711001, 0, 0}}}}, 11},
      {{6, TextRule{.c1 = 2511001, .text = "Si-O bond   "}}, 13},
      {{6, TextRule{.text = "Si-O b"}}, 12},  // a part word still takes a word
      {{7, PpflRule{.c1 = 1, .c2 = 2, .c3 = 3}}, 13},
      {{9, PolyhedronRule{.u1 = 1, .u2 = 4, .z1 = 5, .z2 = 20}}, 15},
      {{16, PolyhedronRule{}}, 15},
      {{13, ChainRule{.colp = 11, .codes = {2511001, 2711001, 0}}}, 10},
      {{12, ChainRule{.codes = std::vector<int32_t>(21, 0)}}, 28},
      {{17, PolyhedronCodesRule{.ndcb = 1, .codes = {1, 2, 3, 4}}}, 7},
      {{-12, ChainRule{.codes = {0}}}, 8},
  };
  GroupList g;
  int32_t sum = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(c.rule.well_formed()) << c.rule.kind;
    EXPECT_EQ(c.rule.words(), c.words) << c.rule.kind;
    ASSERT_TRUE(g.add(c.rule));
    sum += c.words;
    // Checked after each add, so a wrong charge shows up at the rule that caused it.
    EXPECT_EQ(g.words_used(), sum);
  }
  EXPECT_EQ(g.free_words(), kGroupListWords - sum);
  // The kind number has to suit the record it carries: kind 2 goes with a bond rule, as the next
  // test uses it, and not with a chain.
  EXPECT_FALSE((PlotRule{2, ChainRule{}}.well_formed()));
  EXPECT_FALSE((PlotRule{11, BondRule{}}.well_formed()));
}

TEST(GroupList, RefusesRulesBeyondTheCapacity) {
  GroupList g;
  // A bond rule takes 13 words, which does not divide 2400 evenly and so leaves a small rest to
  // probe.
  const PlotRule bond{2, BondRule{.u1 = 3, .u2 = 3, .z1 = 4, .z2 = 4, .dmax = 2}};
  while (g.has_room(bond.words())) ASSERT_TRUE(g.add(bond));
  // 184 rules of 13 words make 2392, leaving 8; a further bond rule would need 2405.
  ASSERT_EQ(g.size(), 184u);
  ASSERT_EQ(g.words_used(), 2392);
  EXPECT_FALSE(g.add(bond));
  // Two labels make 5 + 2 * 3 = 11 words, still more than the 8 left.
  const PlotRule two_labels{5, LabelRule{.labels = {{1, 0, 0}, {2, 0, 0}}}};
  EXPECT_FALSE(g.add(two_labels));
  // A refused add must change neither the number of rules nor the word total.
  EXPECT_EQ(g.size(), 184u);
  EXPECT_EQ(g.words_used(), 2392);
  // Eight words fit exactly; then not even an outline rule does.
  EXPECT_TRUE(g.add({5, LabelRule{.labels = {{1, 0, 0}}}}));
  EXPECT_EQ(g.words_used(), kGroupListWords);
  EXPECT_FALSE(g.add({1, OutlineRule{.from = 3, .to = 3, .points = 30}}));
  // Clearing gives back the whole capacity, so the two-label rule refused above now fits.
  g.clear();
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(g.words_used(), 0);
  EXPECT_TRUE(g.add(two_labels));
}

}  // namespace
}  // namespace latix
