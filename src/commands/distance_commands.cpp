// Module 39: distance and angle tables (ATAB, WTAB); module 68: the table of maximum bonding
// distances (OFMD, FMDP, FMDR, FMDD).
#include <algorithm>
#include <unordered_set>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/distances.h"

namespace latix {

namespace {

// The type string matches, in order, what list_distance_table hands to read_params: two codes, two
// integers and four reals. Change both together.
constexpr Params kTable{"2C2I4FE", "c1,c2,n1,n2,dmax <,dmin <,amin <,amax>>>?$"};
constexpr Params kPair{"AAFE", "At1,At2,dmx?$"};
constexpr Params kDefaults{"2FE", "d(default),d(H-)? $"};

// The dashes are as wide as the cells of the rows: the last 32, for instance, cover a blank, three
// F10.6 numbers and a blank.
const std::string kBorder = "+" + std::string(18, '-') + "+" + std::string(10, '-') + "+" +
                            std::string(11, '-') + "+" + std::string(32, '-') + "+";

// Limits of one table; both callers fill all eight members. An amax of 181 lies above 180, the
// largest angle an arc cosine can give, so it rejects nothing.
struct TableRequest {
  int32_t c1 = 0, c2 = 0, n1 = 0, n2 = 0;
  float dmax = 3.0f, dmin = 0.0001f, amin = 0.0f, amax = 181.0f;
};

// Runs the table; with `print` false only the shortest distance is computed.
void distance_table(Engine& e, TableRequest t, bool angles, bool print) {
  Structure& s = e.current();
  // Limits typed in reverse are accepted: dmax 1 with dmin 3 searches from 1 to 3.
  if (t.dmax < t.dmin) std::swap(t.dmax, t.dmin);
  // The value stays at 1000 when no distance is found or the run stops before the first one, so
  // callers can get it as a result.
  e.model.shortest_distance = 1000.0f;
  ResolvedCode first;
  if (!decode_code(e, t.c1, first)) return;
  // Each upper end starts at c1 and is only raised, so a smaller c2 cannot empty the loops. A c2
  // up to kMaxAtoms is a bare atom number: from atom 3 to 5, the loops take 3, 4 and 5 with the
  // digits and operation of c1.
  CodeParts hi = first.parts;
  if (t.c2 > 0) {
    if (t.c2 <= kMaxAtoms) {
      hi.atom = std::max(hi.atom, t.c2);
    } else {
      CodeParts p = split_code(t.c2);
      hi.atom = std::max(hi.atom, p.atom);
      // The digits are raised one by one, so the loops cover a box: 5,5,5 to 6,6,5 gives four
      // combinations, not a run of consecutive codes.
      for (int i = 0; i < 3; ++i) hi.digit[i] = std::max(hi.digit[i], p.digit[i]);
      hi.op = std::max(hi.op, p.op);
    }
  }
  const CodeParts& lo = first.parts;
  GenerateRequest settings = generator_request(e);
  settings.quiet = !print;
  GeneratorHooks hooks = generator_hooks(e);
  Generator generator(s);
  std::unordered_set<int32_t> listed;
  if (angles || t.amin != 0) listed.insert(s.codes.begin(), s.codes.end());
  for (int32_t n = lo.atom; n <= hi.atom; ++n)
    for (int32_t d1 = lo.digit[0]; d1 <= hi.digit[0]; ++d1)
      for (int32_t d2 = lo.digit[1]; d2 <= hi.digit[1]; ++d2)
        for (int32_t d3 = lo.digit[2]; d3 <= hi.digit[2]; ++d3)
          for (int32_t k = lo.op; k <= hi.op; ++k) {
            ResolvedCode centre;
            if (!decode_code(e, make_code(n, d1, d2, d3, k), centre)) return;
            const Vec3 c = code_position(s, centre.parts);
            GenerateResult res;
            std::vector<Neighbour> found =
                neighbours_of(generator, s, c, t.n1, t.n2, t.dmin, t.dmax, settings, hooks, res);
            if (!report_generation(e, res)) return;
            // At most 70 neighbours are accepted per centre. The count is taken before the filter
            // below, and in silent runs too.
            if (found.size() >= 71) {
              e.display("ZVAWTB0123 - Stack overflow.");
              e.abort_silently();
              return;
            }
            // Without angles, amin acts as a switch: any nonzero value drops the neighbours that
            // are already in the code list.
            if (!angles && t.amin != 0) {
              found.erase(
                  std::remove_if(found.begin(), found.end(),
                                 [&](const Neighbour& x) { return listed.count(x.code) != 0; }),
                  found.end());
            }
            float sum = 0;
            for (const Neighbour& x : found) {
              // The minimum runs over all centres and must be updated before the silent run leaves
              // the pass below.
              e.model.shortest_distance = std::min(e.model.shortest_distance, x.distance);
              sum += x.distance;
            }
            if (!print) continue;
            // Centres without neighbours get no block unless MORE is positive.
            if (found.empty() && e.settings.more <= 0) continue;
            const Atom& a = s.atom(n);
            e.display(kBorder);
            e.displayf("(A,A,A,A,A,3F10.6,A)",
                       {"I Distance / Angle I ", atom_label(a), " I", format_code(centre.code),
                        " I ", c[0], c[1], c[2], " I"});
            e.display(kBorder);
            for (const Neighbour& x : found) {
              e.displayf(
                  "(A,F7.4,A,A,A,A,A,3F10.6,A)",
                  {"I    =", x.distance, " A    I ", atom_label(s.atom(code_atom(x.code))), " I",
                   format_code(x.code), " I ", x.position[0], x.position[1], x.position[2], " I"});
              if (e.poll_interrupt() == kInterruptCode) return;
            }
            if (angles) {
              e.display(kBorder);
              const Vec3 cc = cartesian(s, c);
              for (size_t i = 0; i < found.size(); ++i)
                for (size_t j = i + 1; j < found.size(); ++j) {
                  // A zero distance would make the divisor of the cosine zero.
                  if (found[i].distance == 0 || found[j].distance == 0) continue;
                  // The angle needs Cartesian vectors from the centre. Since j starts after i,
                  // each pair comes once: four neighbours give at most six angles.
                  Vec3 vi = cartesian(s, found[i].position), vj = cartesian(s, found[j].position);
                  for (size_t q = 0; q < 3; ++q) {
                    vi[q] -= cc[q];
                    vj[q] -= cc[q];
                  }
                  // The distances already found serve as the vector lengths. For vectors 1.5,0,0
                  // and 0,2,0 the dot product is 0 and the angle 90 degrees.
                  float angle = acos_deg(dot(vi, vj) / (found[i].distance * found[j].distance));
                  if (angle < t.amin || angle > t.amax) continue;
                  e.displayf(
                      "(A,F7.2,A,A,A,A,A,A,A,A,A)",
                      {"I  =", angle, "  Deg.  I ", atom_label(s.atom(code_atom(found[i].code))),
                       " I  ", atom_label(s.atom(code_atom(found[j].code))), " I   ",
                       format_code(found[i].code, 12), "  ", format_code(found[j].code, 12),
                       "   I"});
                  if (e.poll_interrupt() == kInterruptCode) return;
                }
            }
            e.display(kBorder);
            float mean = found.empty() ? 0.0f : sum / static_cast<float>(found.size());
            e.displayf("(I3,A,F7.4)", {static_cast<int>(found.size()), " distances. Mean:", mean});
          }
}

// ATAB, WTAB (angles 1).
void list_distance_table(Engine& e, int32_t angles) {
  Structure& s = e.current();
  auto& lim = e.model.table_limits;
  int32_t c1 = 0, c2 = 0, n1 = e.settings.spst, n2 = s.atom_count;
  std::array<float, 4> typed{lim[0], lim[1], lim[2], lim[3]};
  const int n = read_params(e, kTable, c1, c2, n1, n2, typed);
  if (read_failed(e, n)) return;
  if (n < 2) {
    e.fail(Routine::AWTB, 41, kMsgParams);
    return;
  }
  // The limits are kept only after the checks, and become the defaults of the next table. They are
  // stored as typed, since distance_table swaps only its own copy.
  for (size_t i = 0; i < 4; ++i) lim[i] = typed[i];
  TableRequest t{c1, c2, n1, n2, lim[0], lim[1], lim[2], lim[3]};
  if (t.c1 == 0) t.c1 = group_code(e, 1);
  distance_table(e, t, angles != 0, true);
}

void list_bond_pairs(Engine& e) {
  for (const BondPair& p : e.model.bond_pairs)
    e.displayf("(A,2A4,F6.2)",
               {"Dist ", std::string(p.a.data(), 2), std::string(p.b.data(), 2), p.distance});
  e.displayf("(A,F7.2)", {"Default Dist", e.model.default_distance});
  e.displayf("(A,F7.2)", {"Dist  H - xx", e.model.hydrogen_distance});
}

void set_bond_pair(Engine& e) {
  ModelState& m = e.model;
  Text4 at1 = text4(""), at2 = text4("");
  float dmx = m.default_distance;
  if (!read_or_stop(e, kPair, at1, at2, dmx)) return;
  // The distance is the third item of the type string. Leaving it out is refused, so the default
  // loaded into dmx is not stored unasked.
  if (e.reader.counts[2] < 1) {
    e.fail(Routine::DTAB, 62, kMsgParams);
    return;
  }
  const auto a = element_symbol(at1), b = element_symbol(at2);
  // A pair matches in either order, so C O replaces an entry stored as O C instead of adding a
  // second one.
  for (BondPair& p : m.bond_pairs)
    if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) {
      p.distance = dmx;
      p.user = true;
      return;
    }
  // The limit is tested only for a new pair; an existing one can still be changed when the list is
  // full.
  if (static_cast<int>(m.bond_pairs.size()) >= kMaxBondPairs) {
    e.display("ZVDTAB0079 - Too many pairs of atoms.");
    return;
  }
  BondPair p;
  p.a = a;
  p.b = b;
  p.distance = dmx;
  p.user = true;
  m.bond_pairs.push_back(p);
}

void set_default_distances(Engine& e) {
  ModelState& m = e.model;
  // Both values are read into copies, so a failed read changes neither.
  float d = m.default_distance, h = m.hydrogen_distance;
  if (!read_or_stop(e, kDefaults, d, h)) return;
  m.default_distance = d;
  m.hydrogen_distance = h;
}

}  // namespace

float bond_distance(const Engine& e, const Text4& a, const Text4& b) {
  return pair_distance(e.model, a, b);
}

// Silent run with amin 0, which also keeps the code-list filter off. The result passes through the
// model's shortest_distance, overwriting what an earlier table left there.
float table_shortest_distance(Engine& e, int32_t c1, int32_t c2, int32_t n1, int32_t n2, float dmax,
                              float dmin) {
  TableRequest t{c1, c2, n1, n2, dmax, dmin, 0.0f, 181.0f};
  distance_table(e, t, false, false);
  return e.model.shortest_distance;
}

namespace {

// Relies on the built-in pairs standing first, with new pairs appended behind them. A built-in
// pair whose distance FMDP changed keeps the changed distance.
void keep_built_in_pairs(Engine& e) {
  e.model.bond_pairs.resize(kBuiltInBondPairs);
}

constexpr CommandRow kTableRows[] = {
    {"ATAB", 3901, list_distance_table, 0, {kTable, "table of distances"}},
    {"WTAB", 3902, list_distance_table, 1, {kTable, "table of distances and angles"}}};
constexpr CommandRow kPairRows[] = {
    {"OFMD", 6801, list_bond_pairs, {"", "", "list the maximum bonding distances"}},
    {"FMDP", 6803, set_bond_pair, {kPair, "set the maximum distance of a pair of elements"}},
    {"FMDR", 6804, keep_built_in_pairs, {"", "", "keep only the built-in bonding distances"}},
    {"FMDD", 6805, set_default_distances, {kDefaults, "set the default distances"}},
};

}  // namespace

// A const object at namespace scope is local to its source file unless declared extern, so the
// keyword is needed for use from elsewhere.
extern const ModuleRows kDistanceTableModule{39, kTableRows};
extern const ModuleRows kBondPairModule{68, kPairRows};

}  // namespace latix
