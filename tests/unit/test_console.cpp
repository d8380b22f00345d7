// The console front end's rule for Ctrl-C at the prompt: only the second of two presses within a
// second asks to end the program (the pseudo-terminal test drives the whole program).
#include <gtest/gtest.h>

#include <vector>

#include "frontend/console/console_frontend.h"

TEST(PromptInterrupts, OnlyTheSecondPressWithinASecondCounts) {
  struct Case {
    std::vector<double> presses;
    std::vector<bool> second;
  };
  const std::vector<Case> cases = {
      {{10.0}, {false}},
      {{10.0, 10.4}, {false, true}},
      {{10.0, 11.0}, {false, true}},               // the window includes its end
      {{10.0, 11.5, 12.0}, {false, false, true}},  // a late press starts a new pair
      {{10.0, 10.2, 10.4}, {false, true, false}},  // a third press starts again
  };
  for (const Case& c : cases) {
    latix::PromptInterrupts p;
    for (size_t i = 0; i < c.presses.size(); ++i)
      EXPECT_EQ(p.second(c.presses[i]), c.second[i]) << "press " << i << " at " << c.presses[i];
  }
}
