// The generator against a plain search: same codes in the same order, whatever the duplicate
// mode, the box or the sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/atom_code.h"
#include "model/cell.h"
#include "model/generator.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

Structure random_structure(unsigned seed, int atoms) {
  Structure s;
  set_cell(s, {7.1f, 8.3f, 9.2f, 90, 104, 90});
  const char* ops[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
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
  const size_t start = s.codes.size();
  std::vector<Vec3> pos;
  for (int32_t c : s.codes) pos.push_back(code_position(s, c));
  const Vec3 centre = cartesian(s, r.centre);
  for (int32_t n = r.from; n <= r.to; ++n)
    for (int32_t k = 1; k <= s.op_count; ++k) {
      Vec3 p = s.op(k).apply(s.atom(n).position());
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
              if (d2sq < r.dmin * r.dmin || d2sq > r.dmax * r.dmax) continue;
            }
            int32_t code = make_code(n, d1, d2, d3, k);
            bool duplicate = false;
            for (size_t e = 0; e < s.codes.size() && !duplicate; ++e) {
              if (r.glp_mode < 0) {
                duplicate = s.codes[e] == code;
              } else if (r.glp_mode > 0 || code_atom(s.codes[e]) == n) {
                duplicate = std::fabs(pos[e][0] - q[0]) <= r.glp_tolerance &&
                            std::fabs(pos[e][1] - q[1]) <= r.glp_tolerance &&
                            std::fabs(pos[e][2] - q[2]) <= r.glp_tolerance;
              }
            }
            if (duplicate) continue;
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
      s.codes = {identity_code(3), identity_code(1)};
      GenerateRequest r;
      r.from = 1;
      r.to = 12;
      r.glp_mode = mode;
      r.glp_tolerance = 0.05f;
      r.centre = {0.5f, 0.5f, 0.5f};
      r.half = {0.7f, 0.6f, 0.6f};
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
      sphere.half = {6.0f * t.reciprocal.a, 6.0f * t.reciprocal.b, 6.0f * t.reciprocal.c};
      expected = plain_search(t, sphere);
      generate(t, sphere, {});
      EXPECT_EQ(t.codes, expected) << "sphere, mode " << mode << " seed " << seed;
    }
}

TEST(Generator, StopsAtAFullListAndReportsMissingOperationsAndBadAtoms) {
  Structure s = random_structure(4, 30);
  GenerateRequest r;
  r.from = 1;
  r.to = 30;
  r.glp_mode = 1;
  r.half = {4, 4, 4};
  GenerateResult res = generate(s, r, {});
  EXPECT_EQ(res.error, 1);
  EXPECT_EQ(res.error_line, 233);
  EXPECT_EQ(static_cast<int>(s.codes.size()), kMaxCodes);

  Structure t = random_structure(4, 3);
  r.to = 5;
  r.half = {0.5f, 0.5f, 0.5f};
  res = generate(t, r, {});
  EXPECT_EQ(res.error, 4);
  EXPECT_FALSE(t.codes.empty());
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
  hooks.interrupted = [&polls] { return ++polls == 2; };
  GenerateResult res = generate(s, r, hooks);
  EXPECT_EQ(res.error, -1);
  for (int32_t c : s.codes) EXPECT_LE(code_atom(c), 2);
}

}  // namespace
}  // namespace latix
