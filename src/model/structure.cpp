/*
 * Sets up and resets the structure and command state that other code works on. Constructing a
 * Structure runs reset, which writes the two reference atoms but leaves the atom count at 0;
 * reserve_reference_slots later raises it to 2 before atoms are read in. The rest converts
 * operations between matrix form and their twelve reals, and builds the default bond table.
 */
#include "model/structure.h"

#include <algorithm>
#include <cstring>

namespace latix {

void Atom::set_name(std::string_view n) {
  name = text4(n);
  // Built from the stored name, so type follows any cut that text4 made.
  type = upper(name);
}

Mat3 SymOp::rotation() const {
  Mat3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = w(r, c);
  return m;
}

void SymOp::set(const Mat3& w_new, const Vec3& t_new) {
  for (int r = 0; r < 3; ++r) {
    t(r) = t_new[static_cast<size_t>(r)];
    for (int c = 0; c < 3; ++c) w(r, c) = w_new(r, c);
  }
}

Vec3 SymOp::apply(const Vec3& x) const {
  Vec3 y;
  for (int r = 0; r < 3; ++r)
    y[static_cast<size_t>(r)] = w(r, 0) * x[0] + w(r, 1) * x[1] + w(r, 2) * x[2] + t(r);
  return y;
}

Structure::Structure() {
  reset();
}

void Structure::reset() {
  title.assign(kTitleLength, ' ');
  cell = Cell{};
  reciprocal = Cell{};
  basis = reciprocal_basis = metric = metric_inverse = view = view_inverse = Mat3::identity();
  view_centre = {0, 0, 0};
  clear_space_group();
  op_count = 0;
  // Only the first slot is rewritten; the others keep their old operations, so readers have to
  // respect op_count.
  ops[0] = SymOp::identity();
  atom_count = 0;
  atoms.clear();
  // Has to follow atoms.clear(), because writing slots 1 and 2 makes the storage grow again.
  set_reference_atoms();
  codes.clear();
  first_code_of_set = 1;
  invalidate_positions();
}

void Structure::set_reference_atoms() {
  Atom& origin = atom(1);
  origin.set_name("ORGN");
  origin.ext = text4("");
  origin.set_position({0.5f, 0.5f, 0.5f});
  origin.r = 0.01f;
  origin.colour = 1;
  Atom& null_atom = atom(2);
  null_atom.set_name("NULL");
  null_atom.ext = text4("");
  null_atom.set_position({0, 0, 0});
  null_atom.r = 0.1f;
  null_atom.colour = 1;
}

bool Structure::holds_reference_atom(int n) const {
  // After a reset both records exist but the count is 0, so the answer is false until the slots
  // are reserved.
  if (n < 1 || n > 2 || n > atom_count) return false;
  return atom(n).type == text4(n == 1 ? "ORGN" : "NULL");
}

void Structure::reserve_reference_slots() {
  if (atom_count != 0) return;
  // Cleared first because set_reference_atoms leaves aux and the displacement as they were.
  atom(1) = Atom{};
  atom(2) = Atom{};
  set_reference_atoms();
  atom_count = 2;
  invalidate_positions();
}

std::vector<BondPair> built_in_bond_pairs() {
  static const struct {
    const char* a;
    const char* b;
    float d;
  } kPairs[kBuiltInBondPairs] = {{"C ", "C ", 1.7f}, {"N ", "C ", 1.7f}, {"S ", "C ", 1.9f},
                                 {"S ", "N ", 1.8f}, {"N ", "N ", 1.8f}, {"F ", "C ", 2.0f},
                                 {"CL", "C ", 2.2f}, {"I ", "C ", 2.3f}, {"O ", "O ", 1.2f},
                                 {"O ", "C ", 1.5f}, {"O ", "N ", 1.5f}, {"S ", "O ", 1.7f},
                                 {"F ", "F ", 1.7f}, {"S ", "F ", 1.7f}, {"SN", "SN", 3.0f},
                                 {"TE", "TE", 3.0f}, {"B ", "B ", 2.0f}};
  std::vector<BondPair> v;
  for (const auto& p : kPairs) {
    BondPair b;
    // Takes exactly two characters, which is why one-letter symbols in the table carry a trailing
    // space.
    b.a = {p.a[0], p.a[1]};
    b.b = {p.b[0], p.b[1]};
    b.distance = p.d;
    v.push_back(b);
  }
  return v;
}

// The staged atom, bond table, ordering pairs and distance limits keep their values here.
void ModelState::init_cell_state() {
  previous_cell = Cell{};
  target_cell = {1, 1, 1, 90, 90, 90};
  search_tolerances = {1, 1, 1, 4, 4, 4};
  reset_accumulated();
}

}  // namespace latix
