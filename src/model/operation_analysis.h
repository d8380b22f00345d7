// Geometric description of one symmetry operation: kind of element, axis or plane normal,
// intrinsic (screw or glide) translation and a point on the element.
//
// Two analysers share the type codes: the operation analysis of the space-group detection
// program (tolerance 0.01, 145 candidate directions, failures with a reason) and the listing
// analysis of the symmetry listing (tolerance 0.001, a small direction grid, one text line).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

// Type codes: 1 identity or translation; 2, 3, 4, 6 rotation or screw axis; -1 inversion
// centre; -2 mirror or glide plane; -3, -4, -6 rotoinversion; 10 no crystallographic
// operation; 0 (in tables of analysed operations) analysis failed.
inline constexpr int kTypeInvalid = 10;

struct SymmetryElement {
  int type = 1;
  std::array<int, 3> axis{0, 0, 0};
  Vec3 intrinsic{0, 0, 0};
  Vec3 location{0, 0, 0};
  // 0 no intrinsic translation, -1 one is present, 1..4 failure reason of the operation
  // analysis (1 determinant, 2 trace, 3 no axis, 4 no point on the element).
  int has_intrinsic = 0;
  float determinant = 1;  // kept for the failure report
  float trace = 3;
  bool failed() const { return has_intrinsic > 0; }
};

// The order/type of a rotation part from its determinant and trace; kTypeInvalid for a
// combination no crystallographic operation has, 0 when the trace is out of range.
int type_from_trace(float determinant, float trace);

// The 145 candidate directions of the operation analysis, in search order.
const std::array<std::array<int, 3>, 145>& axis_candidates();

// Orthogonalisation matrix of a cell (a along x, b in the x-y plane) and its inverse.
struct Orthogonalisation {
  Mat3 m;
  Mat3 m_inv;
};
Orthogonalisation orthogonalisation(float a, float b, float c, float alpha, float beta,
                                    float gamma);

// Operation analysis of x' = W x + t with the detection program's metric.
SymmetryElement analyse_operation(const Mat3& w, const Vec3& t, const Orthogonalisation& o);

// The two lines that report a failed operation analysis of operation number k.
std::vector<std::string> analysis_failure_lines(int k, const Mat3& w, const Vec3& t,
                                                const SymmetryElement& el);

// Listing analysis of a structure's operation: the "Type: ... Axis: ... Pt: ... Gld:" line or
// the line that replaces it ("Determinant: ... invalid.", "Trace: ... invalid.",
// "No axis found."). Empty when no frame along the axis can be built.
std::string listing_analysis(const SymOp& op, const Mat3& basis);

}  // namespace latix
