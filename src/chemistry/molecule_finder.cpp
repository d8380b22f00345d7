// Finding molecules: the residue search of FM and FMA over the pair table of bonding
// distances, and the types of the atoms searched.
#include "chemistry/molecule_finder.h"

#include <algorithm>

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
  int32_t start = n1;
  while (start <= n2 && is_hydrogen(s.atom(start))) ++start;
  if (start > n2) {
    out.status = ResidueGrowth::kNoStart;
    return out;
  }
  // Bond limits per pair of types, and per target atom of the entry being expanded.
  std::vector<Text4> kinds;
  std::vector<int32_t> kind_of(static_cast<size_t>(n2 - n1 + 1));
  for (int32_t z = n1; z <= n2; ++z) {
    const Text4& t = s.atom(z).type;
    auto it = std::find(kinds.begin(), kinds.end(), t);
    if (it == kinds.end()) it = kinds.insert(kinds.end(), t);
    kind_of[static_cast<size_t>(z - n1)] = static_cast<int32_t>(it - kinds.begin());
  }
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
  std::vector<float> targets(static_cast<size_t>(n2 - n1 + 1));
  int32_t residue_start = 0, scan = start;
  // Expands entry i (0-based); false when the generator failed or the limit stopped it.
  auto expand = [&](size_t i) {
    refresh_positions(s);
    const int32_t kind = kind_of[static_cast<size_t>(code_atom(s.codes[i]) - n1)];
    for (int32_t z = n1; z <= n2; ++z) {
      const size_t zi = static_cast<size_t>(z - n1);
      targets[zi] = is_hydrogen(s.atom(z)) && !with_h
                        ? -1.0f
                        : limit[static_cast<size_t>(kind) * nk + static_cast<size_t>(kind_of[zi])];
    }
    GenerateRequest r = sphere_around(request, s, s.code_positions[i], n1, n2, 0, widest);
    r.atom_dmax = targets;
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
      return out;
    }
    s.codes.push_back(identity_code(start));
    in_run[static_cast<size_t>(start)] = 1;
    ++run.residues;
    if (run.residues <= res_no) residue_start = static_cast<int32_t>(s.codes.size());
    size_t i = s.codes.size() - 1;
    met[key(s.codes[i])] = 1;
    if (!expand(i)) return out;
    while (++i < s.codes.size()) {
      const int32_t code = s.codes[i];
      const size_t k = key(code);
      if (!is_hydrogen(s.atom(code_atom(code)))) {
        if (met[k])
          run.polymeric = true;
        else if (!expand(i))
          return out;
      }
      met[k] = 1;
    }
    if (res_no > 0 && run.residues >= res_no) break;
    s.first_code_of_set = run.start;
    sort_codes_by_value(s);
    s.first_code_of_set = 1;
    g.reset();
    scan = std::max(scan, code_atom(s.codes[static_cast<size_t>(run.start - 1)]));
    while (scan <= n2 && (in_run[static_cast<size_t>(scan)] || is_hydrogen(s.atom(scan)))) ++scan;
    if (scan > n2) break;
    start = scan;
  }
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
