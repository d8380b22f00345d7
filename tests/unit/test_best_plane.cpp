// The best plane: eigenvectors of symmetric matrices by the threshold Jacobi method, and the
// view onto atoms that lie in an oblique plane of an oblique cell.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/best_plane.h"

namespace latix {
namespace {

TEST(BestPlane, JacobiDiagonalisesSymmetricMatrices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-5, 5);
  for (int trial = 0; trial < 200; ++trial) {
    Mat3 a;
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) a(i, j) = a(j, i) = u(rng);
    if (trial % 4 == 0) a(0, 1) = a(1, 0) = 0;  // an already diagonal block
    const Eigen3 eig = jacobi_eigen(a);
    const Mat3 vtv = transpose(eig.vectors) * eig.vectors;
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(vtv(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
      const Vec3 v = eig.vectors.column(c);
      const Vec3 av = a * v;
      for (size_t r = 0; r < 3; ++r)
        EXPECT_NEAR(av[r], eig.values[static_cast<size_t>(c)] * v[r], 2e-4f) << trial;
    }
  }
}

TEST(BestPlane, DiagonalMatrixIsNotRotated) {
  Mat3 a{{-3, 0, 0, 0, -1, 0, 0, 0, -2}};
  const Eigen3 eig = jacobi_eigen(a);
  EXPECT_EQ(eig.vectors, Mat3::identity());
  EXPECT_EQ(eig.values, (Vec3{-3, -1, -2}));
}

struct Program {
  ScriptFrontEnd fe;
  Engine e;
  explicit Program(std::vector<std::string> lines) : fe(std::move(lines)), e(fe, all_commands()) {
    e.run();
  }
};

// Atoms on the plane x + 2y + 3z = 6 (Cartesian, Angstrom) of a monoclinic cell, spread most
// along one line in it: after EFTP every atom lies at depth 0 and the screen x axis runs along
// that line.
TEST(BestPlane, ViewLooksOntoAnObliquePlane) {
  std::vector<std::string> lines{"z 7 8 9 90 105 90", "sy x,y,z", "ae 2"};
  Program setup({"z 7 8 9 90 105 90"});
  const Mat3 m = setup.e.current().basis;
  Mat3 inverse;
  invert(m, inverse);
  const Vec3 along{3, 0, -1}, across{0, 3, -2};  // both in the plane
  const float steps[][2] = {{0, 0}, {2, 0.1f}, {-2, 0.2f}, {1.5f, -0.3f}, {-1, -0.1f}};
  for (const auto& st : steps) {
    const Vec3 c{6 + st[0] * along[0] + st[1] * across[0], st[0] * along[1] + st[1] * across[1],
                 st[0] * along[2] + st[1] * across[2]};
    const Vec3 f = inverse * c;
    char line[100];
    std::snprintf(line, sizeof line, "at %.6f %.6f %.6f 1 C 1", f[0], f[1], f[2]);
    lines.emplace_back(line);
  }
  lines.emplace_back("aci 3 7");
  lines.emplace_back("eftp 3 7");
  Program p(lines);
  const Structure& s = p.e.current();
  EXPECT_EQ(p.e.error, 0);
  for (int32_t n = 3; n <= 7; ++n)
    EXPECT_NEAR(view_frame(s, s.atom(n).position())[2], 0.0f, 1e-4f) << n;
  const Mat3& o = p.e.model.orientation;
  const float len = std::sqrt(10.0f);
  EXPECT_NEAR(std::fabs(o(0, 0) * along[0] + o(0, 2) * along[2]) / len, 1.0f, 0.02f);
  const float nlen = std::sqrt(14.0f);
  EXPECT_NEAR(std::fabs(o(2, 0) + 2 * o(2, 1) + 3 * o(2, 2)) / nlen, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace latix
