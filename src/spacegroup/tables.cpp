/*
 * Turns integer tables of space-group data into symmetry operations and looks them up by code,
 * number or symbol. A generator record found by its code goes through expand(), which unpacks its
 * operations and lets its lattice entries multiply the list; real_op() converts an operation to
 * fractions. close_group() builds a group from generators by repeated products instead.
 * Translations stay integer twelfths, so equal operations compare exactly equal.
 */
#include "spacegroup/tables.h"

#include <algorithm>
#include <set>

namespace latix::spacegroup {

namespace {

constexpr int kDen = kTranslationDenominator;

int mod12(int v) {
  // The remainder of a negative number is negative in C++, hence the second step: -3 becomes 9.
  return ((v % kDen) + kDen) % kDen;
}

IntOp translated(const IntOp& op, const std::array<int, 3>& d) {
  IntOp out = op;
  for (int i = 0; i < 3; ++i) out.t[i] = mod12(op.t[i] + d[i]);
  return out;
}

// Centring translations of the lattice-type entries, in twelfths.
std::vector<std::array<int, 3>> centring(LatticeEntry e) {
  switch (e) {
    case LatticeEntry::A: return {{0, 6, 6}};
    case LatticeEntry::B: return {{6, 0, 6}};
    case LatticeEntry::C: return {{6, 6, 0}};
    case LatticeEntry::I: return {{6, 6, 6}};
    case LatticeEntry::F: return {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
    case LatticeEntry::Q: return {{4, 8, 8}, {8, 4, 4}};
    case LatticeEntry::S: return {{4, 8, 4}, {8, 4, 8}};
    default: return {};
  }
}

}  // namespace

SymOp real_op(const IntOp& op) {
  SymOp s;
  for (int r = 0; r < 3; ++r) {
    s.t(r) = static_cast<float>(op.t[static_cast<size_t>(r)]) / static_cast<float>(kDen);
    for (int c = 0; c < 3; ++c)
      s.w(r, c) = static_cast<float>(op.w[static_cast<size_t>(3 * r + c)]);
  }
  return s;
}

// Reads from the low end, hence the backward loops. Each row is a base-16 translation digit, then
// three base-4 matrix digits stored plus 2: the row 1 0 0 with translation 6 has digits 6, 3, 2,
// 2, that is 442.
IntOp unpack_generator(int32_t packed) {
  IntOp op;
  uint32_t v = static_cast<uint32_t>(packed);
  for (int r = 2; r >= 0; --r) {
    for (int c = 2; c >= 0; --c) {
      op.w[static_cast<size_t>(3 * r + c)] = static_cast<int>(v % 4) - 2;
      v /= 4;
    }
    op.t[static_cast<size_t>(r)] = static_cast<int>(v % 16);
    v /= 16;
  }
  return op;
}

// Matrix entries must lie in -2..1 and translations in 0..15, or a digit would carry into its
// neighbour. Three rows take 30 bits.
int32_t pack_generator(const IntOp& op) {
  uint32_t v = 0;
  for (int r = 0; r < 3; ++r) {
    v = v * 16 + static_cast<uint32_t>(op.t[static_cast<size_t>(r)]);
    for (int c = 0; c < 3; ++c)
      v = v * 4 + static_cast<uint32_t>(op.w[static_cast<size_t>(3 * r + c)] + 2);
  }
  return static_cast<int32_t>(v);
}

// The product applies b first, then a: W = Wa Wb, t = Wa tb + ta.
IntOp multiply(const IntOp& a, const IntOp& b) {
  IntOp out;
  for (int i = 0; i < 3; ++i) {
    int t = a.t[static_cast<size_t>(i)];
    for (int j = 0; j < 3; ++j) {
      int s = 0;
      for (int k = 0; k < 3; ++k)
        s += a.w[static_cast<size_t>(3 * i + k)] * b.w[static_cast<size_t>(3 * k + j)];
      out.w[static_cast<size_t>(3 * i + j)] = s;
      t += a.w[static_cast<size_t>(3 * i + j)] * b.t[static_cast<size_t>(j)];
    }
    out.t[static_cast<size_t>(i)] = mod12(t);
  }
  return out;
}

std::vector<IntOp> expand(const GeneratorRecord& record) {
  std::vector<IntOp> ops{IntOp{}};
  for (int k = 0; k < record.entry_count; ++k) {
    const int32_t e = record.entries[static_cast<size_t>(k)];
    if (e >= 15) {
      ops.push_back(unpack_generator(e));
      continue;
    }
    const auto entry = static_cast<LatticeEntry>(e);
    // Fixed before the list grows, so an entry acts on the operations gathered so far and the
    // order of entries matters. Four operations and entry F give 4 + 3 * 4 = 16.
    const size_t n = ops.size();
    switch (entry) {
      // The result is empty here, without even the starting operation.
      case LatticeEntry::SeveralSettings: return {};
      case LatticeEntry::P: break;
      case LatticeEntry::Z:
        for (size_t i = 0; i < n; ++i) {
          IntOp op = ops[i];
          for (int& x : op.w) x = -x;
          for (int& x : op.t) x = mod12(-x);
          ops.push_back(op);
        }
        break;
      case LatticeEntry::R:  // rows permuted cyclically: (y, z, x), then (z, x, y)
        for (int shift = 1; shift <= 2; ++shift)
          for (size_t i = 0; i < n; ++i) {
            IntOp op;
            for (int r = 0; r < 3; ++r) {
              const int from = (r + shift) % 3;
              for (int c = 0; c < 3; ++c)
                op.w[static_cast<size_t>(3 * r + c)] = ops[i].w[static_cast<size_t>(3 * from + c)];
              op.t[static_cast<size_t>(r)] = ops[i].t[static_cast<size_t>(from)];
            }
            ops.push_back(op);
          }
        break;
      case LatticeEntry::L:  // products of the last operation with operations 2 .. n-1
        // With n = 4 this adds two products: the last operation with the second and with the
        // third.
        for (size_t i = 1; i + 1 < n; ++i) ops.push_back(multiply(ops[n - 1], ops[i]));
        break;
      default:
        for (const auto& d : centring(entry))
          for (size_t i = 0; i < n; ++i) ops.push_back(translated(ops[i], d));
        break;
    }
  }
  return ops;
}

std::vector<IntOp> close_group(const std::vector<IntOp>& generators) {
  std::vector<IntOp> group{IntOp{}};
  std::set<IntOp> seen(group.begin(), group.end());
  // The group grows while it is walked, so new products are multiplied in turn until none is new.
  // This ends only if the generators' matrices generate a finite group.
  for (size_t i = 0; i < group.size(); ++i)
    for (const IntOp& g : generators) {
      IntOp p = multiply(g, group[i]);
      if (seen.insert(p).second) group.push_back(p);
    }
  return group;
}

const SymbolEntry* find_symbol(std::string_view symbol) {
  for (const auto& e : kSymbolIndex)
    if (symbol == e.symbol) return &e;
  return nullptr;
}

const GeneratorRecord* find_generators(int code) {
  for (const auto& r : kGeneratorRecords)
    if (r.code == code) return &r;
  return nullptr;
}

const Setting* find_setting(int code) {
  for (const auto& s : kSettings)
    if (s.code == code) return &s;
  return nullptr;
}

// The choice suffix counts: a bare name does not find a setting stored with one.
const Setting* find_setting(std::string_view symbol_with_choice) {
  for (const auto& s : kSettings)
    if (symbol_with_choice == s.symbol) return &s;
  return nullptr;
}

const DetectionRecord* find_detection_record(int number) {
  // Must come before the cast below, which would turn number 0 into a huge index.
  if (number < 1 || number > static_cast<int>(kDetectionGenerators.size())) return nullptr;
  return &kDetectionGenerators[static_cast<size_t>(number - 1)];
}

const OriginShift* find_origin_shift(int number) {
  for (const auto& s : kOriginShifts)
    if (s.number == number) return &s;
  return nullptr;
}

std::optional<AlternativeMatch> find_alternative(std::string_view symbol) {
  for (const auto& r : kAlternativeRecords)
    for (int k = 0; k < r.count; ++k) {
      // A record owns the run first .. first + count - 1; the code comes from the record, the
      // action from the symbol.
      const auto& a = kAlternativeSymbols[static_cast<size_t>(r.first + k)];
      if (symbol == a.symbol) return AlternativeMatch{r.code, a.action};
    }
  return std::nullopt;
}

}  // namespace latix::spacegroup
