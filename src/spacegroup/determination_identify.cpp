// Step B of the space-group determination: the candidates from the counts of the kinds of
// symmetry elements, and the axes brought to the candidates' conventions first.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "model/symmetry_text.h"
#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

namespace {

// Narrows the table of operations down to a few space group numbers and tries them in turn.
// identify() drives the work: fingerprint() packs the counts per kind of operation into two keys,
// candidates_for() looks them up in table order, which is also the order of the trials, and
// setting_test() decides. Counts that fit no listed value send the table through
// rhombohedral_axes() first, and a first candidate from 3 to 15 gets its unique axis turned to b.
// Both rewrite the shared table t_, so they must run before the setting tests.
std::vector<int> candidates_for(int key1, int key2) {
  std::vector<int> out;
  for (const auto& r : spacegroup::kFingerprints)
    if (r.key1 == key1 && r.key2 == key2)
      for (int i = 0; i < r.number_count(); ++i) out.push_back(r.numbers[static_cast<size_t>(i)]);
  return out;
}

}  // namespace

// ---- step B ----
Determiner::Keys Determiner::fingerprint() const {
  // The class is type + 7, plus 13 when the flag marks an intrinsic translation: type 2 gives 9
  // without one and 22 with one. Operations whose analysis failed carry type 0 and are not
  // counted.
  std::array<int, 27> count{};
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    if (o.type == 0) continue;
    int cls = o.type + 7 + 13 * o.flag;
    if (cls >= 1 && cls <= 26) ++count[static_cast<size_t>(cls)];
  }
  Keys keys;
  std::array<int, 27> pos{};
  for (int cls = 1; cls <= 26; ++cls) {
    int n = count[static_cast<size_t>(cls)];
    if (n == 0) continue;
    const spacegroup::ElementClass* ec = nullptr;
    for (const auto& c : spacegroup::kElementClasses)
      if (c.element_class == cls) ec = &c;
    // The key takes not the count itself but its place, from 1, in the class's list of counts.
    // Place 0 means an absent class, so a present class whose count is not listed makes the whole
    // fingerprint invalid.
    int p = 0;
    if (ec != nullptr)
      for (int i = 0; i < ec->count_size; ++i)
        if (ec->counts[static_cast<size_t>(i)] == n) p = i + 1;
    if (p == 0) keys.allowed = false;
    pos[static_cast<size_t>(cls)] = p;
  }
  auto c = [&](int i) { return pos[static_cast<size_t>(i)]; };
  // The places are digits of a mixed-radix number; a place that reached the factor after it would
  // collide with another fingerprint. Place 1 in classes 9, 6 and 5 alone gives 64 + 1024 + 4096 =
  // 5184.
  keys.key1 =
      c(13) +
      2 * (c(11) +
           4 * (c(10) +
                8 * (c(9) + 16 * (c(6) + 4 * (c(5) + 16 * (c(4) + 8 * (c(3) + 8 * c(1))))))));
  keys.key2 = c(26) + 2 * (c(24) + 8 * (c(23) + 4 * (c(22) + 8 * (c(21) + 4 * c(18)))));
  return keys;
}

void Determiner::list_for_identification() const {
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    SymOpText t = write_symop(o.symop());
    if (t.error == 0) {
      std::string text = t.text;
      text.resize(24, ' ');
      outf("(i3,a,a,a,2i2,a,2(i3,','),i3,a)",
           {k, ")", text, " Type:", o.type, o.flag, " [", o.axis[0], o.axis[1], o.axis[2], "]"});
    } else {
      out(numeric_line(k) + fmt("(a,2i2)", {" Typ:", o.type, o.flag}));
    }
  }
}

// Step B. Returns true when the group was identified.
bool Determiner::identify() {
  ++t_.attempts;
  if (t_.more > 0) list_for_identification();
  Keys keys = fingerprint();
  std::vector<int> cands;
  bool rhombohedral = false;
  if (t_.given > 0) {
    cands.push_back(t_.given);
  } else if (!keys.allowed) {
    if (!rhombohedral_axes()) {
      out("No standard setting or invalid symmetries.");
      return fail_identification();
    }
    if (t_.failure) return false;
    rhombohedral = true;
    // These rows are looked up by the fixed key 1 and the number of operations left after the
    // change of axes, not by packed places.
    cands = candidates_for(1, t_.count);
  } else {
    cands = candidates_for(keys.key1, keys.key2);
  }
  if (cands.empty()) {
    out("No matching space group found.");
    return fail_identification();
  }
  out("");
  if (sink_) {
    std::vector<FmtArg> args{"Possible space group(s):"};
    for (size_t i = 0; i < cands.size() && i < 8; ++i) args.emplace_back(cands[i]);
    out(fmt("(a,8i4)", args));
  }
  if (cands[0] >= 3 && cands[0] < 16 && t_.given == 0 && !rhombohedral) {
    if (!monoclinic_standardisation()) {
      out("No valid space group or no standard setting.");
      return fail_identification();
    }
  }
  for (int n : cands) {
    // The grid is the number of origin shifts tried along each axis, so the cost grows with its
    // cube: 8 means up to 512 shifts per axis setting, 1 only the zero shift. A given number may
    // belong to either range, and 24 contains the steps of both 8 and 12.
    int grid = rhombohedral ? 1 : (t_.given > 0 ? 24 : (n >= 143 ? 12 : 8));
    if (setting_test(n, grid)) {
      const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
      std::string sym = rec ? rec->symbol : "";
      // The padding also keeps the three substr calls within the string.
      sym.resize(12, ' ');
      outf("(a,3a4,a,i4)",
           {"It is space group ", sym.substr(0, 4), sym.substr(4, 4), sym.substr(8, 4), " no", n});
      t_.state = SearchState::kFound;
      t_.number = n;
      t_.symbol = sym;
      return true;
    }
  }
  out("No valid space group or no standard setting.");
  return fail_identification();
}

bool Determiner::fail_identification() {
  // identify() has already counted this attempt, so only the first failure asks for a retry.
  t_.state = t_.attempts <= 1 ? SearchState::kRetry : SearchState::kFailed;
  return false;
}

// Hexagonal axes with an obverse or reverse centring become rhombohedral axes.
bool Determiner::rhombohedral_axes() {
  int highest = 0;
  for (int k = 1; k <= t_.count; ++k) highest = std::max(highest, std::abs(op(k).type));
  if (highest != 3) return false;
  const auto& c = t_.cell;
  // Axes i and j are the equal pair at 120 degrees and k is the unique one: i = 1 tests b = c with
  // alpha = 120, and a is then unique.
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    if (std::fabs(c[static_cast<size_t>(i)] - c[static_cast<size_t>(j)]) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + k)] - 120.0f) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + i)] - 90.0f) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + j)] - 90.0f) >= 0.1f)
      continue;
    int kind = 0;
    for (int n = 1; n <= t_.count && kind == 0; ++n) {
      const RgsOp& o = op(n);
      if (!is_identity_matrix(o.w, 0.001f)) continue;
      Vec3 v{o.t[static_cast<size_t>(i)], o.t[static_cast<size_t>(j)], o.t[static_cast<size_t>(k)]};
      auto near = [&](float a, float b, float cc) {
        return std::fabs(v[0] - a) < 0.001f && std::fabs(v[1] - b) < 0.001f &&
               std::fabs(v[2] - cc) < 0.001f;
      };
      // Only the centring with 1/3 along the unique axis is looked for; its partner with 2/3 there
      // matches neither pattern.
      if (near(2.0f / 3, 1.0f / 3, 1.0f / 3))
        kind = 1;
      else if (near(1.0f / 3, 2.0f / 3, 1.0f / 3))
        kind = 2;
    }
    if (kind == 0) continue;
    if (i == 1) transform(columns({0, 1, 0, 0, 0, 1, 1, 0, 0}));
    if (i == 2) transform(columns({0, 0, 1, 1, 0, 0, 0, 1, 0}));
    const float t1 = 1.0f / 3, t2 = 2.0f / 3;
    if (kind == 1)
      transform(columns({t2, t1, t1, -t1, t1, t1, -t1, -t2, t1}));
    else
      transform(columns({t1, t2, t1, -t2, -t1, t1, t1, -t1, t1}));
    // The new cell has a third of the volume, so the centrings become whole cells and operations
    // that differed only by them coincide. The lookup in identify() depends on this reduced count.
    remove_duplicates();
    set_metric();
    if (!analyse_all()) {
      invalid_symmetry();
    }
    return true;
  }
  return false;
}

// The unique axis goes to b.
bool Determiner::monoclinic_standardisation() {
  // Operations without an axis direction say nothing about the unique axis and are passed over.
  int k = 1;
  while (k <= t_.count && op(k).axis == std::array<int, 3>{0, 0, 0}) ++k;
  if (k > t_.count) {
    out("Monoclinic without unique axis.");
    return false;
  }
  const auto& ax = op(k).axis;
  int nz = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
  if (nz != 1) {
    out("Transformation too complex. Unable to handle.");
    return false;
  }
  if (ax[0] != 0) transform(columns({0, 0, 1, 1, 0, 0, 0, 1, 0}));
  if (ax[2] != 0) transform(columns({0, 1, 0, 0, 0, 1, 1, 0, 0}));
  // Reversing a and b turns beta into 180 - beta, for example 75 into 105, and keeps both the
  // handedness and b as the unique axis.
  if (t_.cell[4] < 90.0f) transform(columns({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  return true;
}

}  // namespace latix
