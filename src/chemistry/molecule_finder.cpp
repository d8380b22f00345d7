// Finding molecules: the residue search of FM and FMA over the pair table of bonding
// distances, and the types of the atoms searched.
#include "chemistry/molecule_finder.h"

#include <algorithm>
#include <limits>

#include "model/atom_code.h"
#include "model/distances.h"
#include "model/sorting.h"

namespace latix {

namespace {

constexpr int kMaxTypes = 12;

bool is_hydrogen(const Atom& a) {
  return a.type == text4("H");
}

}  // namespace

TypeList type_list(const Structure& s, int32_t n1, int32_t n2, bool with_h) {
  TypeList t;
  for (int32_t n = n1; n <= n2; ++n) {
    const Atom& a = s.atom(n);
    if (is_hydrogen(a) && !with_h) continue;
    const std::string ty(a.type.data(), 2);
    const auto it = std::find(t.types.begin(), t.types.end(), ty);
    if (it == t.types.end()) {
      if (static_cast<int>(t.types.size()) < kMaxTypes) t.types.push_back(ty);
    } else if (it + 1 != t.types.end()) {
      t.interleaved = true;
    }
  }
  return t;
}

ResidueGrowth grow_residues(Structure& s, MoleculeRun& run, int32_t res_no, bool with_h,
                            const ResidueSearch& search) {
  ResidueGrowth out;
  const int32_t n1 = run.n1, n2 = run.n2;
  const size_t span = static_cast<size_t>(n2 - n1 + 1);
  // Per atom of the run: whether it is hydrogen, and its kind (type) for the pair limits.
  std::vector<char> hydrogen(span);
  std::vector<Text4> kinds;
  std::vector<int32_t> kind_of(span);
  for (int32_t z = n1; z <= n2; ++z) {
    const size_t zi = static_cast<size_t>(z - n1);
    const Atom& a = s.atom(z);
    hydrogen[zi] = is_hydrogen(a) ? 1 : 0;
    auto it = std::find(kinds.begin(), kinds.end(), a.type);
    if (it == kinds.end()) it = kinds.insert(kinds.end(), a.type);
    kind_of[zi] = static_cast<int32_t>(it - kinds.begin());
  }
  auto hydrogen_at = [&](int32_t atom) { return hydrogen[static_cast<size_t>(atom - n1)] != 0; };
  int32_t start = n1;
  while (start <= n2 && hydrogen_at(start)) ++start;
  if (start > n2) {
    out.status = ResidueGrowth::kNoStart;
    return out;
  }
  // Bond limits per pair of kinds.
  const size_t nk = kinds.size();
  std::vector<float> limit(nk * nk);
  float widest = 0;
  for (size_t i = 0; i < nk; ++i)
    for (size_t j = 0; j < nk; ++j) {
      limit[i * nk + j] = pair_distance(search.model, kinds[i], kinds[j]);
      widest = std::max(widest, limit[i * nk + j]);
    }
  // An atom and operation already met among the entries before the one looked at.
  auto key = [](int32_t code) {
    return static_cast<size_t>(code_atom(code)) * 200 + static_cast<size_t>(code % 200);
  };
  std::vector<char> met(static_cast<size_t>(kMaxAtoms + 1) * 200);
  std::vector<char> in_run(static_cast<size_t>(s.atom_count) + 1);
  for (int32_t i = 0; i < run.start - 1; ++i) met[key(s.codes[static_cast<size_t>(i)])] = 1;
  Generator g(s);
  GenerateRequest request = search.settings;
  // A limit below 1 counts as 1.
  request.stop_beyond = static_cast<int32_t>(
      std::min<int64_t>(int64_t{run.start} - 1 + std::max(search.limit, 1), kMaxCodes + 1));
  request = sphere_around(request, s, Vec3{0, 0, 0}, n1, n2, 0, widest);
  // The sphere of an entry of kind k: the limits of row k per target atom (hydrogen left out
  // unless asked for). Made once per kind while their tables stay small; beyond that one
  // request is filled again whenever the kind changes.
  constexpr size_t kMaxKeptLimits = size_t{1} << 22;
  const bool keep_all = nk * span <= kMaxKeptLimits;
  std::vector<GenerateRequest> by_kind(keep_all ? nk : 1);
  std::vector<char> made(by_kind.size());
  int32_t filled_kind = -1;
  auto sphere_of = [&](int32_t kind) -> GenerateRequest& {
    const size_t slot = keep_all ? static_cast<size_t>(kind) : 0;
    GenerateRequest& r = by_kind[slot];
    if (keep_all ? made[slot] != 0 : filled_kind == kind) return r;
    if (made[slot] == 0) r = request;
    made[slot] = 1;
    filled_kind = kind;
    r.atom_dmax.resize(span);
    const float* row = &limit[static_cast<size_t>(kind) * nk];
    for (size_t zi = 0; zi < span; ++zi)
      r.atom_dmax[zi] =
          hydrogen[zi] != 0 && !with_h ? -1.0f : row[static_cast<size_t>(kind_of[zi])];
    return r;
  };
  // The entries of the residues before the current one are put in order by value once, when
  // the search ends, as the generator does not mind their order.
  size_t sorted_end = static_cast<size_t>(run.start - 1);
  auto order_finished_residues = [&] {
    const auto first = s.codes.begin() + (run.start - 1);
    const auto last = s.codes.begin() + static_cast<std::ptrdiff_t>(sorted_end);
    if (first < last) {
      std::stable_sort(first, last);
      s.invalidate_positions();
    }
  };
  int32_t residue_start = 0, scan = start;
  // The lowest code of the run so far, over the entries up to `looked_at`.
  int32_t lowest_code = std::numeric_limits<int32_t>::max();
  size_t looked_at = static_cast<size_t>(run.start - 1);
  // Expands entry i (0-based); false when the generator failed or the limit stopped it.
  auto expand = [&](size_t i) {
    refresh_positions(s);
    GenerateRequest& r = sphere_of(kind_of[static_cast<size_t>(code_atom(s.codes[i]) - n1)]);
    r.centre = s.code_positions[i];
    const size_t before = s.codes.size();
    const GenerateResult result = g.run(r, search.hooks);
    for (size_t k = before; k < s.codes.size(); ++k)
      in_run[static_cast<size_t>(code_atom(s.codes[k]))] = 1;
    if (result.error != 0) {
      out.status = ResidueGrowth::kGeneratorError;
      out.generator = result;
      return false;
    }
    if (result.limited) {
      out.status = ResidueGrowth::kLimited;
      return false;
    }
    return true;
  };
  for (;;) {
    if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
      out.status = ResidueGrowth::kCodesFull;
      order_finished_residues();
      return out;
    }
    s.codes.push_back(identity_code(start));
    in_run[static_cast<size_t>(start)] = 1;
    ++run.residues;
    if (run.residues <= res_no) residue_start = static_cast<int32_t>(s.codes.size());
    size_t i = s.codes.size() - 1;
    met[key(s.codes[i])] = 1;
    if (!expand(i)) {
      order_finished_residues();
      return out;
    }
    while (++i < s.codes.size()) {
      const int32_t code = s.codes[i];
      const size_t k = key(code);
      if (!hydrogen_at(code_atom(code))) {
        if (met[k]) {
          run.polymeric = true;
        } else if (!expand(i)) {
          order_finished_residues();
          return out;
        }
      }
      met[k] = 1;
    }
    if (res_no > 0 && run.residues >= res_no) break;
    sorted_end = s.codes.size();
    s.first_code_of_set = 1;
    for (; looked_at < sorted_end; ++looked_at)
      lowest_code = std::min(lowest_code, s.codes[looked_at]);
    scan = std::max(scan, code_atom(lowest_code));
    while (scan <= n2 && (in_run[static_cast<size_t>(scan)] || hydrogen_at(scan))) ++scan;
    if (scan > n2) break;
    start = scan;
  }
  order_finished_residues();
  // Residue selection: only residue Res-No stays, unless fewer were found.
  if (res_no > 0) {
    if (res_no > 1 && run.residues < res_no) {
      out.residue_missing = true;
    } else {
      s.codes.erase(s.codes.begin() + (run.start - 1), s.codes.begin() + (residue_start - 1));
      s.invalidate_positions();
      run.residues = 1;
    }
  }
  return out;
}

}  // namespace latix
