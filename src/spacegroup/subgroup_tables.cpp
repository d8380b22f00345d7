/*
 * Decodes packed tables of subgroup relations and Wyckoff positions, and answers questions about
 * them. A space-group number becomes a header code through chain_code, and find_chains walks from
 * header to header, trying lengths from one step upwards, until a stop condition or the step
 * limit. On the Wyckoff side a record is unpacked to positions, a point is matched to one of them
 * by its multiplicity and its symmetry images, and the atom can then be moved onto the matching
 * image. The order of the tables matters, because letters and the general position follow from it.
 */
#include "spacegroup/subgroup_tables.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace latix::spacegroup {

namespace {

// Values of the matrix nibbles.
constexpr std::array<float, 16> kMatrixValues{0.0f, -1.0f / 3, 1.0f / 3, -2.0f / 3, 2.0f / 3, -0.5f,
                                              0.5f, -1.0f,     1.0f,     -2.0f,     2.0f,     -3.0f,
                                              3.0f, -4.0f,     4.0f,     0.0f};

// Indexed by the position's place in its record, so the order of the packed positions fixes the
// letters: 0 gives a, 25 gives z and 26 gives A.
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzA";

// Distance of a value from the nearest integer.
float off_integer(float v) {
  return std::fabs(v - std::round(v));
}

}  // namespace

const SubgroupHeader* find_subgroup_header(int code) {
  for (const SubgroupHeader& h : kSubgroupHeaders)
    if (h.code == code) return &h;
  return nullptr;
}

// The result is a view into the shared table, not a copy; first and count of the header must lie
// inside that table.
std::span<const SubgroupEntry> subgroup_entries(const SubgroupHeader& h) {
  return kSubgroupEntries.subspan(static_cast<size_t>(h.first), static_cast<size_t>(h.count));
}

const char* block_text(int block) {
  switch (block) {
    case 1: return "1";
    case 2: return "2A";
    case 3: return "2B";
    default: return "";
  }
}

// The nine elements are 4-bit indices into kMatrixValues: two in the low byte of origin, seven in
// the low 28 bits of matrix, highest nibble first. With index 8 standing for 1, origin byte 0x80
// and matrix 0x0080008 give ones at elements 0, 4 and 8. A matrix field of zero is the short form
// of the identity, whatever origin holds.
Mat3 entry_matrix(const SubgroupEntry& e) {
  if (e.matrix == 0) return Mat3::identity();
  Mat3 m;
  auto value = [](uint32_t nibble) { return kMatrixValues[nibble & 15u]; };
  const uint32_t origin = static_cast<uint32_t>(e.origin), matrix = static_cast<uint32_t>(e.matrix);
  m.a[0] = value(origin >> 4);
  m.a[1] = value(origin);
  for (size_t k = 0; k < 7; ++k) m.a[2 + k] = value(matrix >> (4 * (6 - k)));
  return m;
}

// The three upper bytes of origin are the shift in 24ths; the low byte belongs to entry_matrix. So
// 0x0C000680 gives (12/24, 0, 6/24) = (0.5, 0, 0.25), and a value up to 255 carries matrix
// elements but no shift.
Vec3 entry_shift(const SubgroupEntry& e) {
  if (e.origin <= 255) return {0, 0, 0};
  const uint32_t o = static_cast<uint32_t>(e.origin);
  return {static_cast<float>((o >> 24) & 255u) / 24.0f,
          static_cast<float>((o >> 16) & 255u) / 24.0f,
          static_cast<float>((o >> 8) & 255u) / 24.0f};
}

// Monoclinic numbers take the suffix 02 without a lookup, so 14 becomes 1402. Other groups keep
// their number if it has a header of its own; failing that, 148 becomes 14801 when both axes have
// headers. Numbers outside 1 to 230 come back unchanged.
int chain_code(int number) {
  if (number >= 3 && number <= 15) return number * 100 + 2;
  if (number < 1 || number > 230) return number;
  if (find_subgroup_header(number) != nullptr) return number;
  // rhombohedral groups: both axes have headers, rhombohedral axes first
  if (find_subgroup_header(number * 100 + 1) != nullptr &&
      find_subgroup_header(number * 100 + 2) != nullptr && number >= 146 && number <= 167)
    return number * 100 + 1;
  return number * 100 + 2;
}

namespace {

struct ChainWalk {
  int target;
  int depth;
  std::vector<ChainLink> path;
  std::vector<Chain>* out;
  int missing = 0;
  bool full = false;
  // Whether `code` leads to the target in exactly `steps` more steps (memoised), so the walk
  // only enters branches that give chains.
  std::unordered_map<int64_t, bool> leads;

  bool leads_to_target(int code, int steps) {
    if (steps == 0) return code == target;
    // The steps fill the low four bits, so keys are distinct for steps up to 15. The target is not
    // part of the key because it is fixed for the life of one walk.
    const int64_t key = int64_t{code} * 16 + steps;
    if (auto it = leads.find(key); it != leads.end()) return it->second;
    bool found = false;
    if (const SubgroupHeader* h = find_subgroup_header(code)) {
      for (const SubgroupEntry& s : subgroup_entries(*h))
        if (leads_to_target(s.code(), steps - 1)) {
          found = true;
          break;
        }
    } else {
      // Answering true lets walk enter this branch and record the code; answering false would hide
      // the gap in the table as a dead end.
      found = true;  // the walk reports the missing header
    }
    leads[key] = found;
    return found;
  }

  void walk(const SubgroupHeader& h) {
    for (const SubgroupEntry& s : subgroup_entries(h)) {
      if (missing != 0 || full) return;
      // The path already holds the starting group, so this is the number of steps left after
      // taking s: with depth 3 and a path of two links, one step remains.
      const int left = depth - static_cast<int>(path.size());
      if (!leads_to_target(s.code(), left)) continue;
      path.push_back({s.symbol, s.code()});
      if (left == 0) {
        if (s.code() == target) {
          out->push_back(path);
          if (out->size() >= static_cast<size_t>(kMaxChains)) full = true;
        }
      } else {
        const SubgroupHeader* next = find_subgroup_header(s.code());
        if (next == nullptr) {
          missing = s.code();
        } else {
          walk(*next);
        }
      }
      // Undone on each way out of the branch, so the next entry starts from the same path; a chain
      // already found was copied into out.
      path.pop_back();
    }
  }
};

}  // namespace

ChainSearch find_chains(int from, int to, int max_steps, bool shortest_only) {
  ChainSearch result;
  const SubgroupHeader* start = find_subgroup_header(from);
  if (start == nullptr) return result;
  for (int depth = 1; depth <= max_steps; ++depth) {
    // Each depth gets a new walk with its own memo, but all add to the same chain list, so
    // kMaxChains limits the total over all depths. Chains found before a missing header stops the
    // search stay in the result.
    ChainWalk w{to, depth, {{start->symbol, start->code}}, &result.chains};
    w.walk(*start);
    if (w.full) {
      result.full = true;
      return result;
    }
    if (w.missing != 0) {
      result.missing = w.missing;
      return result;
    }
    if (shortest_only && !result.chains.empty()) break;
  }
  return result;
}

const WyckoffRecord* find_wyckoff_record(int code) {
  for (const WyckoffRecord& r : kWyckoffRecords)
    if (r.code == code) return &r;
  return nullptr;
}

// From the top bit down: 11 bits multiplicity, 3 bits relation less one, 3 flag bits for fixed x,
// y, z, then three 5-bit values in 24ths. For example 8618374 is multiplicity 4, relation 1, flags
// 7 and values (0, 12, 6), the point 0,1/2,1/4.
WyckoffPosition decode_position(int32_t packed, int number) {
  const uint32_t v = static_cast<uint32_t>(packed);
  WyckoffPosition w;
  w.multiplicity = static_cast<int>(v >> 21);
  w.relation = static_cast<int>((v >> 18) & 7u) + 1;
  w.flags = static_cast<int>((v >> 15) & 7u);
  w.value = {static_cast<int>((v >> 10) & 31u), static_cast<int>((v >> 5) & 31u),
             static_cast<int>(v & 31u)};
  w.letter = number >= 0 && number < 27 ? kLetters[number] : '?';
  return w;
}

std::vector<WyckoffPosition> wyckoff_positions(const WyckoffRecord& r) {
  std::vector<WyckoffPosition> out;
  out.reserve(static_cast<size_t>(r.count));
  for (int i = 0; i < r.count; ++i)
    out.push_back(decode_position(kWyckoffPositions[static_cast<size_t>(r.first + i)], i));
  return out;
}

// Each test is taken modulo whole cells. Relation 3 with y0 = 12/24 accepts x = 0.2, y = 0.3,
// since their sum less 0.5 is an integer. The relations must agree with those position_text
// writes.
bool on_position(const WyckoffPosition& w, const Vec3& p, float tolerance) {
  const float x0 = static_cast<float>(w.value[0]) / 24.0f;
  const float y0 = static_cast<float>(w.value[1]) / 24.0f;
  const float z0 = static_cast<float>(w.value[2]) / 24.0f;
  const bool fx = (w.flags & 4) != 0, fy = (w.flags & 2) != 0, fz = (w.flags & 1) != 0;
  auto near = [tolerance](float v) { return off_integer(v) <= tolerance; };
  const float x = p[0], y = p[1], z = p[2];
  switch (w.relation) {
    case 1: return (!fx || near(x - x0)) && (!fy || near(y - y0)) && (!fz || near(z - z0));
    case 2: return near(y - x - y0) && (!fz || near(z - z0));
    case 3: return near(y + x - y0) && (!fz || near(z - z0));
    case 4: return near(x - y) && near(y - z);
    case 5: return near(z - y - z0) && (!fx || near(x - x0));
    case 6: return near(z + y - z0) && (!fx || near(x - x0));
    case 7: return near(y - 2 * x) && (!fz || near(z - z0));
    default: return false;
  }
}

namespace {

std::string fraction_name(int k) {
  switch (k) {
    case 3: return "1/8";
    case 4: return "1/6";
    case 6: return "1/4";
    case 8: return "1/3";
    case 9: return "3/8";
    case 12: return "1/2";
    case 15: return "5/8";
    case 16: return "2/3";
    case 18: return "3/4";
    case 20: return "5/6";
    case 21: return "7/8";
    default: return "0";
  }
}

// A fraction joined to a variable: "1/4+x", "1/4-y", "x" when the fraction is 0.
std::string joined(int k, const std::string& variable) {
  if (k == 0) return variable;
  return fraction_name(k) + (variable.front() == '-' ? "" : "+") + variable;
}

}  // namespace

// Relation 2 with a y value of 6 gives "x,1/4+x,z"; relation 6 with x fixed at 0 and a z value of
// 12 gives "0,y,1/2-y".
std::string position_text(const WyckoffPosition& w) {
  const bool fx = (w.flags & 4) != 0, fy = (w.flags & 2) != 0, fz = (w.flags & 1) != 0;
  const auto [x0, y0, z0] = w.value;
  std::string x = "x", y = "y", z = "z";
  switch (w.relation) {
    case 1:
      if (fx) x = fraction_name(x0);
      if (fy) y = fraction_name(y0);
      if (fz) z = fraction_name(z0);
      break;
    case 2:
    case 3:
    case 7:
      y = w.relation == 7 ? "2x" : joined(y0, w.relation == 2 ? "x" : "-x");
      if (fz) z = fraction_name(z0);
      break;
    case 4: y = z = "x"; break;
    case 5:
    case 6:
      z = joined(z0, w.relation == 5 ? "y" : "-y");
      if (fx) x = fraction_name(x0);
      break;
    default: break;
  }
  return x + "," + y + "," + z;
}

// If 2 of 8 operations keep the point, its multiplicity is 4. Special positions of that
// multiplicity are tried in table order against all images, because the table describes one
// representative and the atom may sit on an equivalent one. The last position is taken as the
// general one. Without a match the position keeps its initial value.
WyckoffAssignment assign_position(const Structure& s, const std::vector<WyckoffPosition>& positions,
                                  const Vec3& x) {
  constexpr float kSame = 0.001f;
  const int ops = std::max(s.op_count, 1);
  // The images under every operation, in the cell; the orbit is as long as the group divided by
  // the number of operations that keep the point.
  struct Image {
    Vec3 p;
    int op;
  };
  std::vector<Image> images;
  images.reserve(static_cast<size_t>(ops));
  int keeping = 0;
  for (int k = 1; k <= ops; ++k) {
    Vec3 p = s.op_count > 0 ? s.op(k).apply(x) : x;
    if (off_integer(p[0] - x[0]) < kSame && off_integer(p[1] - x[1]) < kSame &&
        off_integer(p[2] - x[2]) < kSame)
      ++keeping;
    for (float& c : p) {
      c = into_reach(c);
      c -= std::floor(c);
      // Subtracting the floor of a tiny negative number can round to exactly 1 in float, which
      // would leave the range [0, 1).
      if (c >= 1.0f) c = 0.0f;
    }
    images.push_back({p, k});
  }
  WyckoffAssignment a;
  a.multiplicity = ops / std::max(keeping, 1);
  a.point = x;
  if (positions.empty()) return a;
  const int general = static_cast<int>(positions.size()) - 1;
  if (a.multiplicity == ops) {
    a.position = general;
    return a;
  }
  for (int i = 0; i < general; ++i) {
    const WyckoffPosition& w = positions[static_cast<size_t>(i)];
    if (w.multiplicity != a.multiplicity) continue;
    for (const Image& m : images) {
      if (on_position(w, m.p)) {
        a.position = i;
        a.point = m.p;
        a.op = m.op;
        return a;
      }
    }
  }
  return a;
}

void move_onto_position(const Structure& s, Atom& a, const WyckoffAssignment& w) {
  if (w.position < 0) return;
  a.set_position(w.point);
  if (a.displacement.kind != 8 || s.op_count < 1) return;
  // The axes are directions, so they turn with the rotation part of the operation that moved the
  // point and ignore its translation.
  const Mat3 rot = s.op(w.op).rotation();
  auto& axes = a.displacement.axes;
  for (size_t v = 0; v < 3; ++v) {
    const Vec3 r = rot * Vec3{axes[3 * v], axes[3 * v + 1], axes[3 * v + 2]};
    for (size_t i = 0; i < 3; ++i) axes[3 * v + i] = r[i];
  }
}

}  // namespace latix::spacegroup
