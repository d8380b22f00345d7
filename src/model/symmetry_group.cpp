/*
 * Checks, completes and extends a structure's list of symmetry operations in place. The group
 * check and the centring step first round the list, so that equality can be tested exactly, and
 * then form products pair by pair, looking each one up in a hash index of integer keys or, where
 * keys do not fit, by a scan with a tolerance. Lattice types instead append whole transformed
 * copies of the list without closing it. Messages and an error code travel back in a report, and
 * an error can leave the list already changed.
 */
#include "model/symmetry_group.h"

#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/format.h"

namespace latix {

namespace {

constexpr float kLookupTolerance = 0.00001f;

float fold(float t) {
  t = into_reach(t);
  while (t > 0.95f) t -= 1.0f;
  while (t <= -0.08f) t += 1.0f;
  return t;
}

bool near(const SymOp& a, const SymOp& b, float tol) {
  // Numbers are compared as stored, so translations of 0 and 1 differ unless both were folded
  // first. A NaN never matches.
  for (size_t i = 0; i < 12; ++i)
    if (!(std::fabs(a.v[i] - b.v[i]) <= tol)) return false;
  return true;
}

// Lookup of operations for the closure. Every value of a rounded list lies on the grid of
// 1/1728 (entries in twelfths, translations in 1/144, products of both); keys of values that
// lie on it within 0.004 grid units are exact, and two keyed operations within the lookup
// tolerance have equal keys. An operation off the grid falls back to the plain scan.
using Key = std::array<int32_t, 12>;
constexpr int32_t kGrid = 1728;

bool make_key(const SymOp& op, Key& key) {
  bool on_grid = true;
  for (size_t i = 0; i < 12; ++i) {
    float g = op.v[i] * static_cast<float>(kGrid);
    // Keeps the conversion to int32_t in range and turns away NaN.
    if (!(std::fabs(g) < 1e6f)) return false;
    int32_t r = static_cast<int32_t>(g >= 0.0f ? g + 0.5f : g - 0.5f);
    on_grid &= std::fabs(g - static_cast<float>(r)) <= 0.004f;
    key[i] = r;
  }
  return on_grid;
}

// Open-addressing hash table over the operation list, with linear probing. Probing ends at an
// equal key or an empty slot, so kMaxSymOps must stay below kSlots. It refers to the structure
// rather than copying it, and each operation appended there has to be passed to add in turn.
class OpIndex {
 public:
  explicit OpIndex(const Structure& s) : s_(s) {
    slots_.fill(-1);
    for (int k = 1; k <= s.op_count; ++k) add(k);
  }

  // Every operation keyed and every matrix entry an integer: products can be formed on keys.
  bool integral() const { return keyed_ && integral_; }
  const Key& key_of(int k) const { return op_keys_[static_cast<size_t>(k - 1)]; }

  void add(int k) {
    Key& key = op_keys_[static_cast<size_t>(k - 1)];
    // Losing the key of a single operation is permanent: from then on lookups scan the list, since
    // the table no longer covers all of it.
    if (!keyed_ || !make_key(s_.op(k), key)) {
      keyed_ = false;
      return;
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        int32_t w = key[static_cast<size_t>(4 * r + 1 + c)];
        // The limit of 100 on matrix entries keeps the sums in key_product within int32_t.
        if (w % kGrid != 0 || std::abs(w) > 100 * kGrid) integral_ = false;
      }
    insert(key, k);
  }

  bool contains_key(const Key& key) const {
    for (size_t h = hash(key); slots_[h] >= 0; h = (h + 1) & (kSlots - 1))
      if (keys_[h] == key) return true;
    return false;
  }

  bool contains(const SymOp& p) const {
    Key key;
    if (keyed_ && make_key(p, key)) return contains_key(key);
    // Reached when the product or a stored operation is off the grid.
    for (int k = 1; k <= s_.op_count; ++k)
      if (near(s_.op(k), p, kLookupTolerance)) return true;
    return false;
  }

 private:
  static constexpr size_t kSlots = 512;

  void insert(const Key& key, int k) {
    size_t h = hash(key);
    while (slots_[h] >= 0) {
      if (keys_[h] == key) return;  // an equal operation is already indexed
      h = (h + 1) & (kSlots - 1);
    }
    slots_[h] = k;
    keys_[h] = key;
  }

  static size_t hash(const Key& key) {
    uint64_t h = 0;
    for (int32_t v : key) h = (h ^ static_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
    // The shift leaves the top nine bits, 0 to 511, matching the 512 slots. The mask in the probe
    // loops needs kSlots to be a power of two.
    return static_cast<size_t>(h >> 55) & (kSlots - 1);
  }

  const Structure& s_;
  bool keyed_ = true;
  bool integral_ = true;
  std::array<int, kSlots> slots_;
  std::array<Key, kSlots> keys_;
  std::array<Key, kMaxSymOps> op_keys_;
};

// The product of two integral operations on their keys, with the translations brought into
// (-0.08, 0.95] exactly as the real product does.
Key key_product(const Key& a, const Key& b) {
  Key p;
  for (size_t r = 0; r < 3; ++r) {
    // One factor is divided back to plain integers so that the products stay in units of 1/1728
    // instead of its square. This is exact only while integral() holds.
    int32_t wa[3] = {a[4 * r + 1] / kGrid, a[4 * r + 2] / kGrid, a[4 * r + 3] / kGrid};
    int32_t t = a[4 * r] + wa[0] * b[0] + wa[1] * b[4] + wa[2] * b[8];
    // 0.95 * 1728 is 1641.6 and -0.08 * 1728 is -138.24, hence the integer bounds. The division
    // rounds up to the number of cells to remove: 2592 (1.5) loses one cell and becomes 864 (0.5).
    if (t > 1641) t -= (t - 1641 + kGrid - 1) / kGrid * kGrid;  // t > 0.95
    if (t <= -139) t += ((-139 - t) / kGrid + 1) * kGrid;       // t <= -0.08
    p[4 * r] = t;
    for (size_t c = 0; c < 3; ++c)
      p[4 * r + 1 + c] = wa[0] * b[1 + c] + wa[1] * b[5 + c] + wa[2] * b[9 + c];
  }
  return p;
}

// Identity search (exact). Returns its slot or 0.
int find_identity(const Structure& s) {
  // Exact comparison is enough because the callers round the list first.
  for (int k = 1; k <= s.op_count; ++k)
    if (s.op(k) == SymOp::identity()) return k;
  return 0;
}

// The closure: products of every pair; missing ones appended (complete) or reported.
// Returns false when it stopped early. `errors` counts reported errors.
bool close_group(Structure& s, bool complete, std::vector<bool>* has_inverse, int& errors,
                 GroupReport& report, const InterruptPoll& interrupted) {
  OpIndex index(s);
  const SymOp identity = SymOp::identity();
  Key identity_key;
  make_key(identity, identity_key);
  // Both loop bounds are read afresh, so appended operations take part in later products.
  for (int i = 1; i <= s.op_count; ++i) {
    if (interrupted && interrupted()) {
      report.error = -1;
      return false;
    }
    for (int j = 1; j <= s.op_count; ++j) {
      bool is_identity, found;
      // Asked again for each pair, because an appended operation can end the use of keys.
      if (index.integral()) {
        Key p = key_product(index.key_of(i), index.key_of(j));
        is_identity = p == identity_key;
        found = index.contains_key(p);
      } else {
        SymOp p = product(s.op(i), s.op(j));
        is_identity = near(p, identity, kLookupTolerance);
        found = index.contains(p);
      }
      // Noted before the lookup, since the identity is normally found in the list and the loop
      // then moves on.
      if (is_identity && has_inverse) (*has_inverse)[static_cast<size_t>(i - 1)] = true;
      if (found) continue;
      if (complete) {
        // Tested before the append, so the operations added so far remain when the list is full.
        if (s.op_count >= kMaxSymOps) {
          report.error = error_code(Routine::GRTS, 213, kMsgSymFull);
          return false;
        }
        s.op(++s.op_count) = product(s.op(i), s.op(j));
        index.add(s.op_count);
      } else {
        report.lines.push_back(
            fmt("(A,I3,A,I3,A)", {"ZVGRTS0159 - Symmetry", i, " * ", j, " not found."}));
        // The count includes errors the caller found earlier. Stopping here leaves report.error at
        // 0, so the caller still writes its closing message.
        if (++errors > 10) {
          report.lines.push_back("ZVGRTS0164 - etc.");
          return false;
        }
      }
    }
  }
  return true;
}

void errors_in_symmetries(GroupReport& report) {
  report.lines.push_back("ZVGRTS0197 - Error(s) in symmetries.");
  report.error = -1;
}

}  // namespace

void round_operations(Structure& s) {
  for (int k = 1; k <= s.op_count; ++k) {
    SymOp& op = s.op(k);
    for (int r = 0; r < 3; ++r) {
      // 0.33 * 144 is 47.52, which rounds to 48 and gives 1/3.
      op.t(r) = std::round(op.t(r) * 144.0f) / 144.0f;
      // matrix entries of a twelfth at most (rhombohedral and hexagonal axis changes)
      for (int c = 0; c < 3; ++c) op.w(r, c) = std::round(op.w(r, c) * 12.0f) / 12.0f;
    }
  }
}

SymOp product(const SymOp& a, const SymOp& b) {
  SymOp p;
  for (int r = 0; r < 3; ++r) {
    // Operation b acts first: its translation is turned by a's matrix and added to a's own.
    float t = a.t(r);
    for (int c = 0; c < 3; ++c) {
      t += a.w(r, c) * b.t(c);
      // Adding 0.0f turns a negative zero into a plain one.
      p.w(r, c) = a.w(r, 0) * b.w(0, c) + a.w(r, 1) * b.w(1, c) + a.w(r, 2) * b.w(2, c) + 0.0f;
    }
    p.t(r) = fold(t) + 0.0f;
  }
  return p;
}

GroupReport check_group(Structure& s, bool complete, const InterruptPoll& interrupted) {
  GroupReport report;
  round_operations(s);
  int errors = 0;
  int id = find_identity(s);
  // Without an identity neither products nor inverses can be judged, so the check ends here; the
  // faults found below are counted and the check goes on.
  if (id == 0) {
    report.lines.push_back("ZVGRTS0068 - Missing identity.");
    errors_in_symmetries(report);
    return report;
  }
  if (id != 1) {
    report.lines.push_back("ZVGRTS0079 - Identity not in position 1.");
    ++errors;
  }
  for (int i = 1; i <= s.op_count; ++i)
    for (int j = i + 1; j <= s.op_count; ++j)
      if (s.op(i) == s.op(j)) {
        report.lines.push_back(
            fmt("(A,I3,A,I3,A)", {"ZVGRTS0090 - Symmetries", i, " and", j, " equal."}));
        ++errors;
      }
  // Sized for a full list, so operations appended during the closure have an entry too.
  std::vector<bool> has_inverse(kMaxSymOps, false);
  bool finished = close_group(s, complete, &has_inverse, errors, report, interrupted);
  // An interrupt or a full list has set its own code and must not be overlaid by the general
  // message.
  if (report.error != 0) return report;
  // After an early stop some products were never formed, and a missing inverse would prove
  // nothing.
  if (finished) {
    for (int i = 1; i <= s.op_count; ++i)
      if (!has_inverse[static_cast<size_t>(i - 1)]) {
        report.lines.push_back(fmt("(A,I3,A)", {"ZVGRTS0184 - Symmetry", i, " has no inverse."}));
        ++errors;
      }
  }
  if (errors > 0) errors_in_symmetries(report);
  return report;
}

GroupReport add_centring(Structure& s, const Vec3& t, const InterruptPoll& interrupted) {
  GroupReport report;
  for (float x : t)
    if (!(x >= 0.0f && x < 1.0f)) {
      report.error = error_code(Routine::GRTS, 45, kMsgParams);
      return report;
    }
  // A vector this short counts as no centring: the call succeeds and leaves the list and space
  // group alone.
  if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 0.04f) return report;
  s.clear_space_group();
  if (s.op_count == 0) {
    report.error = error_code(Routine::GRTS, 98, kMsgMissingSym);
    return report;
  }
  SymOp centring;
  centring.set(Mat3::identity(), t);
  // Wider than the lookup tolerance, so an entered 0.333 is recognised as an existing 1/3.
  for (int k = 1; k <= s.op_count; ++k)
    if (near(s.op(k), centring, 0.01f)) return report;
  if (s.op_count >= kMaxSymOps) {
    report.error = error_code(Routine::GRTS, 60, kMsgSymFull);
    return report;
  }
  s.op(++s.op_count) = centring;
  round_operations(s);
  if (find_identity(s) == 0) {
    report.lines.push_back("ZVGRTS0068 - Missing identity.");
    errors_in_symmetries(report);
    return report;
  }
  int errors = 0;
  // No inverse table is passed, and with completion on missing products are appended, so errors
  // stays 0.
  close_group(s, true, nullptr, errors, report, interrupted);
  return report;
}

int remove_duplicates(Structure& s) {
  int kept = 0;
  for (int k = 1; k <= s.op_count; ++k) {
    bool copy = false;
    // Compacts in place: kept never exceeds k - 1 here, so no unread operation is overwritten, and
    // the first of several copies keeps its place in the order.
    for (int i = 1; i <= kept && !copy; ++i) copy = near(s.op(i), s.op(k), 0.001f);
    if (!copy) s.op(++kept) = s.op(k);
  }
  int removed = s.op_count - kept;
  s.op_count = kept;
  return removed;
}

GroupReport apply_lattice_type(Structure& s, ModelState& ms, char letter, bool from_command) {
  GroupReport report;
  if (from_command) {
    s.clear_space_group();
    if (s.op_count == 0) {
      report.error = error_code(Routine::GTY, 27, kMsgMissingSym);
      return report;
    }
  }
  // Fixed before anything is added, so the passes for F, Q, S and R each start from the original
  // operations and not from each other's results.
  const int n = s.op_count;
  constexpr float kThird = 1.0f / 3.0f, kTwoThirds = 2.0f / 3.0f;
  std::vector<SymOp> added;
  auto translated_pass = [&](float d1, float d2, float d3) {
    const float d[3] = {d1, d2, d3};
    for (int k = 1; k <= n; ++k) {
      SymOp op = s.op(k);
      for (int r = 0; r < 3; ++r) {
        if (d[r] == 0.0f) continue;
        op.t(r) += d[r];
        // One subtraction suffices for translations below 1: 0.75 + 0.5 gives 0.25. Components
        // with no shift are left as they were.
        if (op.t(r) >= 1.0f) op.t(r) -= 1.0f;
      }
      added.push_back(op);
    }
  };
  auto rows_pass = [&](int first, int second, int third) {
    // Row r of the new operation is row order[r] of the source, translation included: with (1, 2,
    // 0) the result x, y, z becomes y, z, x.
    const int order[3] = {first, second, third};
    for (int k = 1; k <= n; ++k) {
      const SymOp& src = s.op(k);
      SymOp op;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
          op.v[static_cast<size_t>(4 * r + c)] = src.v[static_cast<size_t>(4 * order[r] + c)];
      added.push_back(op);
    }
  };
  switch (letter) {
    case 'P': break;
    case 'A': translated_pass(0, 0.5f, 0.5f); break;
    case 'B': translated_pass(0.5f, 0, 0.5f); break;
    case 'C': translated_pass(0.5f, 0.5f, 0); break;
    case 'I': translated_pass(0.5f, 0.5f, 0.5f); break;
    case 'F':
      translated_pass(0, 0.5f, 0.5f);
      translated_pass(0.5f, 0, 0.5f);
      translated_pass(0.5f, 0.5f, 0);
      break;
    case 'Q':
      translated_pass(kThird, kTwoThirds, kTwoThirds);
      translated_pass(kTwoThirds, kThird, kThird);
      break;
    case 'S':
      translated_pass(kThird, kTwoThirds, kThird);
      translated_pass(kTwoThirds, kThird, kTwoThirds);
      break;
    case 'R':
      rows_pass(1, 2, 0);
      rows_pass(2, 0, 1);
      break;
    case 'Z':
      for (int k = 1; k <= n; ++k) {
        SymOp op = s.op(k);
        // Negating all twelve numbers follows the operation with an inversion at the origin; the
        // loop after it lifts negative translations by one cell.
        for (float& x : op.v) x = 0.0f - x;
        for (int r = 0; r < 3; ++r)
          if (op.t(r) < 0.0f) op.t(r) += 1.0f;
        added.push_back(op);
      }
      break;
    case 'L':
      if (n < 3) {
        report.error = error_code(Routine::GTY, 197, kMsgParams);
        return report;
      }
      // Multiplies the last operation with those between the first and itself. With the identity
      // in position 1, including that would only repeat the last one.
      for (int i = 2; i <= n - 1; ++i) added.push_back(product(s.op(n), s.op(i)));
      break;
    default: report.error = error_code(Routine::GTY, 179, kMsgLattice); return report;
  }
  // Checked for the whole batch before appending, so a lattice type that does not fit adds no
  // operations.
  if (n + static_cast<int>(added.size()) > kMaxSymOps) {
    std::string line = "ZVGTY0421 - Lattice type ";
    line.push_back(letter);
    line.append(" not executable.");
    report.lines.push_back(line);
    report.error = error_code(Routine::GTY, 117, kMsgSymFull);
    return report;
  }
  for (const SymOp& op : added) s.op(++s.op_count) = op;
  // P, I, Q and F record a code and the count before the extension, A, B and C the code alone, and
  // Z its own count. R, S and L leave the record untouched.
  switch (letter) {
    case 'P':
      ms.lattice_code = -1;
      ms.primitive_op_count = n;
      break;
    case 'I':
      ms.lattice_code = -2;
      ms.primitive_op_count = n;
      break;
    case 'Q':
      ms.lattice_code = -3;
      ms.primitive_op_count = n;
      break;
    case 'F':
      ms.lattice_code = -4;
      ms.primitive_op_count = n;
      break;
    case 'A': ms.lattice_code = -5; break;
    case 'B': ms.lattice_code = -6; break;
    case 'C': ms.lattice_code = -7; break;
    case 'Z': ms.acentric_op_count = n; break;
    default: break;
  }
  return report;
}

}  // namespace latix
