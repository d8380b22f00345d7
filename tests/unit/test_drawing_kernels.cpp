// The drawing kernels off the engine: they draw on any canvas what the engine's run draws, stop
// at the canvas's interrupt, and the drawing record of a structure follows its atoms and resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "commands/plot_execution.h"
#include "core/canvas.h"
#include "core/frontend.h"
#include "drawing/entry_grid.h"
#include "drawing/plot_executor.h"
#include "drawing/plot_rules.h"
#include "drawing/stroke_font.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/symmetry_cleanup.h"

using namespace latix;

namespace {

// Keeps what arrives; answers the interrupt poll with `poll_answer`.
struct RecordingCanvas final : Canvas {
  std::vector<PrimitiveCall> primitives;
  std::vector<std::string> lines;
  int poll_answer = 0;
  int draw(PrimitiveCall& call) override {
    primitives.push_back(call);
    return 0;
  }
  using Canvas::draw;
  void display(std::string_view text) override { lines.emplace_back(text); }
  int poll_interrupt() override { return poll_answer; }
};

struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
};

// Three atoms 1 A and 2 A apart in a cell of 10 A, listed, outlined and joined.
std::vector<std::string> three_joined_atoms(std::vector<std::string> more = {}) {
  std::vector<std::string> lines = {
      "z 10 10 10",       "sy x,y,z", "at 0 0 0 .5 A 1", "at .1 0 0 .5 B 1",
      "at 0 .2 0 .5 C 1", "aci 1 3",  "pk 1 3 6",        "vb 1 3 1 3 0 2.5 .05"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

}  // namespace

TEST(DrawingKernels, ACanvasGetsWhatTheEngineRunDraws) {
  for (const std::string& mode : {"ortp 0", "ortp -1"}) {
    Session s(three_joined_atoms({mode, "bf"}));
    const StrokeTextState text_before = s.e.stroke_text;
    s.fe.primitives.clear();
    ASSERT_TRUE(run_plot_executor(s.e)) << mode;
    ASSERT_FALSE(s.fe.primitives.empty()) << mode;

    RecordingCanvas canvas;
    StrokeTextState text = text_before;
    const PlotSettings p = plot_settings(s.e);
    ASSERT_TRUE(draw_structure(canvas, text, p, s.e.current(), s.e.current_drawing())) << mode;
    ASSERT_TRUE(draw_labels_and_texts(canvas, text, p, s.e.current(), s.e.current_drawing()));
    EXPECT_EQ(canvas.primitives, s.fe.primitives) << mode;
  }
}

TEST(DrawingKernels, AnInterruptEndsThePictureAndWarningsGoToTheCanvas) {
  Session s(three_joined_atoms({"bf"}));
  const PlotSettings p = plot_settings(s.e);
  StrokeTextState text;
  RecordingCanvas stopped;
  stopped.poll_answer = kInterruptCode;
  EXPECT_FALSE(draw_structure(stopped, text, p, s.e.current(), s.e.current_drawing()));
  ASSERT_EQ(stopped.primitives.size(), 1u);  // the outline flag only: no atom, no stick
  EXPECT_EQ(stopped.primitives[0].kind, Primitive::kOutlineFlag);

  // An eye 0.5 A in front of the centre sees atom C (0 .2 0, 2 A up the b axis turned to z)
  // behind it: said once on the canvas, not to the engine.
  Session near(three_joined_atoms({"dk 1 90", "bf"}));
  PlotSettings close = plot_settings(near.e);
  close.page.distance = 0.5f;
  RecordingCanvas canvas;
  const size_t engine_lines = near.fe.output.size();
  EXPECT_TRUE(draw_structure(canvas, text, close, near.e.current(), near.e.current_drawing()));
  EXPECT_EQ(canvas.lines, std::vector<std::string>{"Atom out of plotting area."});
  EXPECT_EQ(near.fe.output.size(), engine_lines);
}

TEST(DrawingKernels, ChainsFollowRemovedAtomsRunByRun) {
  struct Case {
    std::vector<int32_t> ascending;
    std::vector<std::pair<int32_t, int32_t>> runs;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{4}, {{4, 4}}},
      {{2, 3, 4}, {{2, 4}}},
      {{2, 3, 6, 8, 9}, {{8, 9}, {6, 6}, {2, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runs_from_top(c.ascending), c.runs) << testing::PrintToString(c.ascending);
    // A chain through atoms 1, 5, 7 and 10: removing the runs one by one and removing the
    // atoms at once leave the same rules.
    GroupList by_run, at_once;
    const ChainRule chain{
        .colp = 1,
        .codes = {identity_code(1), identity_code(5), identity_code(7), identity_code(10), 0}};
    ASSERT_TRUE(by_run.add({12, chain}));
    ASSERT_TRUE(at_once.add({12, chain}));
    for (const auto& [first, last] : c.runs) follow_deleted_atoms(by_run, first, last);
    follow_removed_atoms(at_once, c.ascending);
    EXPECT_EQ(at_once[0].kind, by_run[0].kind);
    EXPECT_EQ(at_once[0].as<ChainRule>()->codes, by_run[0].as<ChainRule>()->codes);
  }
  // Removing 2, 3 and 6 moves 7 down to 4 and 10 down to 7; the chain stays drawn.
  GroupList rules;
  ASSERT_TRUE(
      rules.add({12, ChainRule{.colp = 1,
                               .codes = {identity_code(1), identity_code(7), identity_code(10)}}}));
  follow_removed_atoms(rules, {2, 3, 6});
  EXPECT_EQ(rules[0].kind, 12);
  EXPECT_EQ(rules[0].as<ChainRule>()->codes,
            (std::vector<int32_t>{identity_code(1), identity_code(4), identity_code(7)}));
}

TEST(DrawingKernels, TheStructureResetClearsOnlyItsOwnDrawing) {
  Session s(three_joined_atoms({"np 155501 0", "ns 2", "z 10 10 10", "sy x,y,z", "at 0 0 0 .5 A 1",
                                "aci 1 1", "pk 1 1 6", "np 155501 0"}));
  ASSERT_EQ(s.e.cur, 2);
  ASSERT_EQ(s.e.structure_drawings[0].group_list.size(), 2u);
  ASSERT_EQ(s.e.structure_drawings[1].group_list.size(), 1u);
  s.e.structure_reset();
  EXPECT_TRUE(s.e.structure_drawings[1].group_list.empty());
  EXPECT_TRUE(s.e.structure_drawings[1].exclusions.empty());
  EXPECT_EQ(s.e.structure_drawings[0].group_list.size(), 2u);
  EXPECT_EQ(s.e.structure_drawings[0].exclusions, (std::vector<int32_t>{identity_code(1), 0}));
}

// The box grid names, for every position, at least the positions within its reach (those that
// are finite), whatever the spread: clustered, spread so wide that the cubes grow, on a plane,
// all at one point; the others it may name as well.
TEST(DrawingKernels, TheBoxGridMissesNoNeighbourWithinReach) {
  struct Case {
    const char* what;
    float reach, spread;
    int count;
    bool flat;
  };
  for (const Case& c : std::vector<Case>{{"cluster", 1.7f, 12, 800, false},
                                         {"spread wide", 1.7f, 5000, 800, false},
                                         {"on a plane", 1.0f, 20, 600, true},
                                         {"one point", 1.0f, 0, 50, false}}) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-c.spread, c.spread);
    std::vector<Vec3> p;
    for (int i = 0; i < c.count; ++i) p.push_back({u(rng), u(rng), c.flat ? 0.0f : u(rng)});
    // pairs at the reach and just inside it, and positions that are no positions
    p.push_back({0, 0, 0});
    p.push_back({c.reach, 0, 0});
    p.push_back({-c.reach * 0.999f, c.reach * 0.001f, 0});
    p.push_back({std::nanf(""), 0, 0});
    p.push_back({0, std::numeric_limits<float>::infinity(), 0});
    const BoxGrid grid(c.reach, p);
    ASSERT_TRUE(grid.active()) << c.what;
    for (size_t i = 0; i < p.size(); ++i) {
      std::vector<int32_t> named;
      grid.near(p[i], [&](int32_t j) { named.push_back(j); });
      std::sort(named.begin(), named.end());
      EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end()) << c.what;
      for (size_t j = 0; j < p.size(); ++j) {
        const bool finite = std::isfinite(p[j][0]) && std::isfinite(p[j][1]);
        const bool within = finite && std::isfinite(p[i][0]) && std::isfinite(p[i][1]) &&
                            length(difference(p[i], p[j])) <= c.reach;
        const bool found = std::binary_search(named.begin(), named.end(), int32_t(j));
        if (within) EXPECT_TRUE(found) << c.what << ": " << i << " and " << j;
        if (!finite) EXPECT_FALSE(found) << c.what << ": " << j;
      }
    }
  }
  EXPECT_FALSE(BoxGrid(0, {{0, 0, 0}}).active());
  EXPECT_FALSE(BoxGrid(1, {{std::nanf(""), 0, 0}}).active());
}
