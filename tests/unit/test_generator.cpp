// The generator against a plain search: same codes in the same order, whatever the duplicate
// mode, the box or the sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/generator.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

// Builds a reproducible monoclinic structure: the same seed and atom count give the same atoms, so
// a test can make a second, unused copy. It needs at least two atoms, because the last one is
// moved onto atom 2.
Structure random_structure(unsigned seed, int atoms) {
  Structure s;
  set_cell(s, {7.1f, 8.3f, 9.2f, 90, 104, 90});
  const char* ops[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  // Operations are numbered from 1 and the count is raised for each, so x,y,z lands in slot 1 and
  // the inversion in slot 3.
  for (const char* op : ops) s.op(++s.op_count) = parse_symop(op).op;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  s.atom_count = atoms;
  for (int n = 1; n <= atoms; ++n) s.atom(n).set_position({u(rng), u(rng), u(rng)});
  // an atom on an inversion centre and a second atom on top of another
  s.atom(1).set_position({0, 0.5f, 0});
  s.atom(atoms).set_position(s.atom(2).position());
  return s;
}

// The search as plain loops: every candidate against every entry of the set.
std::vector<int32_t> plain_search(Structure s, const GenerateRequest& r) {
  // The structure arrives by value, so the codes added here stay in the copy and the caller can
  // start the generator from the same state. Codes already present take part in the duplicate test
  // but are left out of the result, which begins at start.
  const size_t start = s.codes.size();
  std::vector<Vec3> pos;
  for (int32_t c : s.codes) pos.push_back(code_position(s, c));
  const Vec3 centre = cartesian(s, r.centre);
  for (int32_t n = r.from; n <= r.to; ++n)
    for (int32_t k = 1; k <= s.op_count; ++k) {
      Vec3 p = s.op(k).apply(s.atom(n).position());
      // A digit d shifts by d - 5 cells, from -5 to 4, so 555 is no shift. The nesting fixes the
      // expected order: atom, operation, then the three digits with the last one running fastest.
      for (int d1 = 0; d1 <= 9; ++d1)
        for (int d2 = 0; d2 <= 9; ++d2)
          for (int d3 = 0; d3 <= 9; ++d3) {
            Vec3 q{p[0] + static_cast<float>(d1 - 5), p[1] + static_cast<float>(d2 - 5),
                   p[2] + static_cast<float>(d3 - 5)};
            bool inside = true;
            for (size_t i = 0; i < 3; ++i)
              inside = inside && q[i] >= r.centre[i] - r.half[i] - 0.00001f &&
                       q[i] <= r.centre[i] + r.half[i] + 0.00001f;
            if (!inside) continue;
            if (r.shape == GenerateShape::kSphere) {
              Vec3 c = cartesian(s, q);
              float d2sq = 0;
              for (size_t i = 0; i < 3; ++i) d2sq += (c[i] - centre[i]) * (c[i] - centre[i]);
              // Both radii are inclusive. A positive dmin drops an atom lying on the centre
              // itself.
              if (d2sq < r.dmin * r.dmin || d2sq > r.dmax * r.dmax) continue;
            }
            int32_t code = make_code(n, d1, d2, d3, k);
            bool duplicate = false;
            for (size_t e = 0; e < s.codes.size() && !duplicate; ++e) {
              // A negative mode rejects only an equal code, 0 an image of the same atom at that
              // place, a positive mode an image of any atom there. Take atom 1 of random_structure
              // at (0, 0.5, 0): inversion gives (0, -0.5, 0) and one cell along b brings it back,
              // so digits 565 with operation 3 repeat 555 with operation 1. Mode -1 keeps both,
              // modes 0 and 1 keep the first.
              if (r.glp_mode < 0) {
                duplicate = s.codes[e] == code;
              } else if (r.glp_mode > 0 || code_atom(s.codes[e]) == n) {
                duplicate = std::fabs(pos[e][0] - q[0]) <= r.glp_tolerance &&
                            std::fabs(pos[e][1] - q[1]) <= r.glp_tolerance &&
                            std::fabs(pos[e][2] - q[2]) <= r.glp_tolerance;
              }
            }
            if (duplicate) continue;
            // Codes and positions must grow together, since e indexes both. Later candidates are
            // thereby also tested against those accepted in this run.
            s.codes.push_back(code);
            pos.push_back(q);
          }
    }
  return std::vector<int32_t>(s.codes.begin() + static_cast<long>(start), s.codes.end());
}

TEST(Generator, GridSearchGivesThePlainSearchResultInOrder) {
  for (int mode : {-1, 0, 1})
    for (unsigned seed : {1u, 2u, 3u}) {
      Structure s = random_structure(seed, 12);
      // Two codes stand in the list beforehand, out of atom order. They can suppress new codes as
      // duplicates, and the comparison skips them with the + 2 below.
      s.codes = {identity_code(3), identity_code(1)};
      GenerateRequest r;
      r.from = 1;
      r.to = 12;
      r.glp_mode = mode;
      r.glp_tolerance = 0.05f;
      r.centre = {0.5f, 0.5f, 0.5f};
      r.half = {0.7f, 0.6f, 0.6f};
      // The expected list has to come first: generate appends to s.codes, and a plain search
      // started afterwards would find its candidates already present.
      std::vector<int32_t> expected = plain_search(s, r);
      GenerateResult res = generate(s, r, {});
      ASSERT_EQ(res.error, 0);
      std::vector<int32_t> got(s.codes.begin() + 2, s.codes.end());
      EXPECT_EQ(got, expected) << "mode " << mode << " seed " << seed;

      Structure t = random_structure(seed, 12);
      GenerateRequest sphere = r;
      sphere.shape = GenerateShape::kSphere;
      sphere.centre = t.atom(5).position();
      sphere.dmin = 0.5f;
      sphere.dmax = 6.0f;
      // A sphere of radius R reaches R times the reciprocal length along a fractional axis, even
      // in an oblique cell, so this box just encloses the 6 A sphere. The plain search tests the
      // box before the distance, and a smaller box would cut the sphere.
      sphere.half = {6.0f * t.reciprocal.a, 6.0f * t.reciprocal.b, 6.0f * t.reciprocal.c};
      expected = plain_search(t, sphere);
      generate(t, sphere, {});
      EXPECT_EQ(t.codes, expected) << "sphere, mode " << mode << " seed " << seed;
    }
}

// Spheres around many centres through one generator (as a distance table runs them), on skewed
// cells, with operations that need not form a group, atoms far outside the unit cell and radii
// up to twice the cell: each run gives the plain search's codes in its order.
TEST(Generator, SpheresThroughTheImageGridGiveThePlainSearchResult) {
  const char* const kOps[] = {"-x,y+1/2,-z+1/2", "-x,-y,-z",   "x,-y+1/2,z+1/2", "z,x,y",
                              "y,z,x",           "-y,x+1/4,z", "x+1/2,y+1/2,z",  "-x+3/4,-y,z+1/3"};
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int trial = 0; trial < 12; ++trial) {
    Structure s;
    const float gamma = trial % 3 == 0 ? 90.0f : 60.0f + 60.0f * u(rng);
    set_cell(s, {4.0f + 8.0f * u(rng), 4.0f + 8.0f * u(rng), 4.0f + 8.0f * u(rng),
                 75.0f + 30.0f * u(rng), 80.0f + 25.0f * u(rng), gamma});
    s.op_count = 1;
    s.op(1) = SymOp::identity();
    // Each further operation is taken with a chance of one half, so a trial has between one and
    // nine, with the identity in slot 1.
    for (const char* op : kOps)
      if (u(rng) < 0.5f) s.op(++s.op_count) = parse_symop(op).op;
    const int atoms = 20 + trial * 7;
    s.atom_count = atoms;
    const float spread = trial % 2 == 0 ? 1.0f : 4.0f;  // [0,1) or [-1.5,2.5)
    for (int n = 1; n <= atoms; ++n)
      s.atom(n).set_position({spread * u(rng) - (spread - 1) / 2,
                              spread * u(rng) - (spread - 1) / 2,
                              spread * u(rng) - (spread - 1) / 2});
    s.atom(atoms).set_position(s.atom(2).position());
    // This generator serves all 15 spheres of the trial, so the cell, operations and atoms stay
    // fixed from here on; between runs only the code list and the start of its set are reset.
    Generator g(s);
    for (int centre = 0; centre < 15; ++centre) {
      GenerateRequest r;
      r.glp_mode = centre % 3 - 1;
      r.glp_tolerance = 0.05f;
      // every fifth sphere reaches beyond the neighbouring cells (over fewer atoms, so that
      // the code list holds the result)
      const bool large = centre % 5 == 4;
      const float dmax =
          large ? 1.1f * std::max({s.cell.a, s.cell.b, s.cell.c}) : 1.0f + 4.0f * u(rng);
      const Vec3 c = centre % 2 == 0 ? s.atom(1 + centre % atoms).position()
                                     : Vec3{3 * u(rng) - 1, 3 * u(rng) - 1, 3 * u(rng) - 1};
      // Half of the spheres are centred on an atom; the lower radius of 0.0001 keeps that atom
      // itself out of the result.
      r = sphere_around(r, s, c, 1 + centre % 3, large ? std::min(atoms, 40) : atoms, 0.0001f,
                        dmax);
      // Codes left from the previous sphere would count as duplicates in the plain search and hide
      // results of this one.
      s.codes.clear();
      s.first_code_of_set = 1;
      const std::vector<int32_t> expected = plain_search(s, r);
      GenerateResult res = g.run(r, {});
      EXPECT_EQ(res.error, 0);
      EXPECT_EQ(s.codes, expected) << "trial " << trial << " centre " << centre;
    }
  }
}

TEST(Generator, StopsAtAFullListAndReportsMissingOperationsAndBadAtoms) {
  Structure s = random_structure(4, 30);
  GenerateRequest r;
  r.from = 1;
  r.to = 30;
  r.glp_mode = 1;
  // A half width of 4 spans eight cells along each axis: about 30 x 4 x 512 = 61 440 candidates.
  // Even after duplicates are removed they overfill the list, which must end exactly full.
  r.half = {4, 4, 4};
  GenerateResult res = generate(s, r, {});
  EXPECT_EQ(res.error, 1);
  EXPECT_EQ(res.error_line, 233);
  EXPECT_EQ(static_cast<int>(s.codes.size()), kMaxCodes);

  Structure t = random_structure(4, 3);
  // Atoms 4 and 5 do not exist in t. The run reports this as error 4 but still leaves codes from
  // the valid atoms in the list.
  r.to = 5;
  r.half = {0.5f, 0.5f, 0.5f};
  res = generate(t, r, {});
  EXPECT_EQ(res.error, 4);
  EXPECT_FALSE(t.codes.empty());
  // The atom range is still too long here, so the result also shows that missing operations are
  // reported ahead of bad atoms.
  t.op_count = 0;
  EXPECT_EQ(generate(t, r, {}).error, 5);
}

TEST(Generator, AnInterruptEndsTheRunAfterTheCurrentAtom) {
  Structure s = random_structure(5, 6);
  GenerateRequest r;
  r.from = 1;
  r.to = 6;
  int polls = 0;
  GeneratorHooks hooks;
  // True on the second call only, so a run that ignored the answer would go on to atoms 3 to 6 and
  // fail the check on the codes below.
  hooks.interrupted = [&polls] { return ++polls == 2; };
  GenerateResult res = generate(s, r, hooks);
  EXPECT_EQ(res.error, -1);
  for (int32_t c : s.codes) EXPECT_LE(code_atom(c), 2);
}

TEST(Generator, AnExpansionThatOverflowsTheAtomTableLeavesTheStructureAsItWas) {
  // 60 general atoms in Fm-3m have 11 520 images in the cell: more than the table holds.
  std::vector<std::string> lines = {"z 60 60 60", "hms fm-3m"};
  std::mt19937 rng(7);
  // Coordinates from 0.01 to 0.24 keep off the special values 0 and 1/4, where images of one atom
  // would coincide and lower the count.
  std::uniform_real_distribution<float> u(0.01f, 0.24f);
  for (int n = 0; n < 60; ++n)
    lines.push_back("at " + std::to_string(u(rng)) + " " + std::to_string(u(rng)) + " " +
                    std::to_string(u(rng)) + " .5 Si 1 2");
  lines.insert(lines.end(), {"aci 1 2", "aci 3 4"});
  // The script runs twice: e0 stops before the expansion and supplies the reference state, e goes
  // on with it. The variable before refers into e0, so e0 must outlive the comparisons.
  ScriptFrontEnd fe0(lines);
  Engine e0(fe0, all_commands());
  e0.run();
  const Structure& before = e0.structures[0];
  ASSERT_EQ(before.op_count, 192);
  ASSERT_EQ(before.atom_count, 60);
  lines.push_back("mtri 1 60");
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  e.run();
  const Structure& s = e.structures[0];
  EXPECT_NE(
      std::find(fe.output.begin(), fe.output.end(), "ZVAVBR 418 - Table for parameters full."),
      fe.output.end());
  EXPECT_EQ(s.atom_count, before.atom_count);
  for (int n = 1; n <= s.atom_count; ++n)
    EXPECT_EQ(s.atom(n).position(), before.atom(n).position());
  EXPECT_EQ(s.op_count, 192);
  EXPECT_EQ(s.space_group_number, before.space_group_number);
  EXPECT_EQ(s.codes, before.codes);
}

}  // namespace
}  // namespace latix
