// The atom-drawing commands: outlines (PK, PKS), bond rules (VB, VS and their sorted and
// replacing kinds), labels and texts (BA, BT), chains of sticks (VD, VDM), the polyhedron rules
// (VEH, VEU, VE, PFU, PF, PFD), PPFL records and the style block of rules (AFZ). Each adds a
// rule to the group list of the current structure.
#include "commands/rule_commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "core/word.h"
#include "drawing/plot_rules.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

constexpr float kStickRadius = 0.06f;
constexpr int32_t kStickBlock = 11;
constexpr int kMaxListedCodes = 72;

// Items read over the first `groups` letters of the last reader call.
int items_read(const Engine& e, int groups) {
  int n = 0;
  for (int i = 0; i < groups; ++i) n += std::max(e.reader.counts[static_cast<size_t>(i)], 0);
  return n;
}

bool add_rule(Engine& e, PlotRule rule, int line) {
  if (e.current_drawing().group_list.add(std::move(rule))) return true;
  e.fail(Routine::LPK, line, kMsgPlotFull);
  return false;
}

int32_t kind_of(const Engine& e, int32_t first_code, int32_t first_kind) {
  return first_kind + (e.command_code - first_code);
}

// A typed atom number (1 .. atom count) stands for its identity code; a negative value -i is
// entry i of the code list. False (message 16) when the entry does not exist.
bool typed_code(Engine& e, int32_t typed, int32_t& code, int line) {
  Structure& s = e.current();
  if (typed < 0) {
    const int32_t i = negated(typed);
    if (i > static_cast<int32_t>(s.codes.size())) {
      e.fail(Routine::LPK, line, kMsgParams);
      return false;
    }
    code = s.codes[static_cast<size_t>(i - 1)];
    return true;
  }
  code = typed > 0 && typed <= s.atom_count ? identity_code(typed) : typed;
  return true;
}

// PK: atoms from..to drawn as polygons of |npnts| corners, optionally in a line style.
void outline(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 4> v{Word::of_int(e.settings.spst), Word::of_int(s.atom_count), Word::of_int(30),
                        Word::of_int(e.settings.npen)};
  if (read_failed(e, e.read(v, "4IE", "from,to,npnts,ndcb?$"))) return;
  const int32_t points = v[2].as_int();
  // An empty atom range would draw nothing: refused like a bad count of corners.
  if (points < -60 || points > 60 || (points > -2 && points < 2) || v[0].as_int() > v[1].as_int()) {
    e.fail(Routine::LPK, 100, kMsgParams);
    return;
  }
  OutlineRule r{v[0].as_int(), v[1].as_int(), points, std::nullopt};
  const int32_t style = v[3].as_int();
  if (style >= 1 && style <= kLineStyles) r.line_style = style;
  add_rule(e, {1, r}, 110);
}

// VB, VBS, VBR: sticks between atoms of u1..u2 and z1..z2 at distances dmin..dmax.
void bond_rule(Engine& e) {
  std::array<Word, 8> v{Word::of_int(0),
                        Word::of_int(0),
                        Word::of_int(0),
                        Word::of_int(0),
                        Word::of_real(0),
                        Word::of_real(e.model.default_distance),
                        Word::of_real(kStickRadius),
                        Word::of_int(kStickBlock)};
  const int n = e.read(v, "4I3FIE", "u1,u2,z1,z2,dmin,dmax,r,colp?$");
  if (read_failed(e, n)) return;
  if (n < 4 || v[0].as_int() > v[1].as_int() || v[2].as_int() > v[3].as_int()) {
    e.fail(Routine::LPK, 200, kMsgParams);
    return;
  }
  BondRule r{v[0].as_int(),
             v[1].as_int(),
             v[2].as_int(),
             v[3].as_int(),
             v[4].as_real(),
             v[5].as_real(),
             v[6].as_real(),
             v[7].as_int(),
             0,
             0,
             0};
  if (r.dmin > r.dmax) std::swap(r.dmin, r.dmax);
  add_rule(e, {kind_of(e, 1202, 2), r}, 210);
}

// Runs of consecutive atoms of n1..n2 whose upper-cased Name (or type) is `symbol`.
std::vector<std::array<int32_t, 2>> name_runs(const Structure& s, const std::string& symbol,
                                              int32_t n1, int32_t n2, MatchBy by) {
  std::vector<std::array<int32_t, 2>> runs;
  n1 = std::max(n1, 1);
  n2 = std::min(n2, s.atom_count);
  for (int32_t a = n1; a <= n2; ++a) {
    const Atom& atom = s.atom(a);
    const bool match =
        upper(rtrim(to_string(by == MatchBy::kType ? atom.type : atom.name))) == symbol;
    if (!match) continue;
    if (!runs.empty() && runs.back()[1] == a - 1)
      runs.back()[1] = a;
    else
      runs.push_back({a, a});
  }
  return runs;
}

// VS, VSS, VSR: bond rules by name, one for every pair of runs of the two names.
void bond_rule_by_name(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 11> v{Word::of_text("    "),
                         Word::of_text("    "),
                         Word::of_real(0),
                         Word::of_real(0),
                         Word::of_real(kStickRadius),
                         Word::of_int(kStickBlock),
                         Word::of_int(0),
                         Word::of_int(0),
                         Word::of_int(0),
                         Word::of_int(e.settings.spst),
                         Word::of_int(s.atom_count)};
  const int n = e.read(v, "AA3F6IE", "sur,szl,dmin,dmax,r,colp,x1,x2,x3,n1,n2?$");
  if (read_failed(e, n)) return;
  if (items_read(e, 2) < 2) {
    e.fail(Routine::LPK, 700, kMsgParams);
    return;
  }
  BondRule r{0,
             0,
             0,
             0,
             v[2].as_real(),
             v[3].as_real(),
             v[4].as_real(),
             v[5].as_int(),
             v[6].as_int(),
             v[7].as_int(),
             v[8].as_int()};
  if (r.dmax <= 0) r.dmax = bond_distance(e, text4(v[0].as_text()), text4(v[1].as_text()));
  add_bond_rules_by_name(e, kind_of(e, 1207, 2), v[0].as_text(), v[1].as_text(), r, v[9].as_int(),
                         v[10].as_int());
}

// BA: labels of atoms, one (code, xoff, yoff) triple per atom until an empty answer.
void label_rule(Engine& e) {
  DrawingState& d = e.drawing;
  std::array<Word, 3> v{Word::of_int(e.settings.npen), Word::of_int(e.settings.strd),
                        Word::of_real(d.label_size)};
  if (read_failed(e, e.read(v, "2IFR", "color,thickness,char-size?$"))) return;
  d.label_size = v[2].as_real();
  GroupList& list = e.current_drawing().group_list;
  if (!add_rule(e, {5, LabelRule{v[0].as_int(), v[1].as_int(), d.label_size, {}}}, 500)) return;
  const size_t at = list.size() - 1;
  int next_group = 1;
  auto finish = [&] {
    if (list[at].as<LabelRule>()->labels.empty()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      if (e.error == 0) e.fail(Routine::LPK, 560, kMsgParams);
    }
  };
  for (int guard = 0; guard < kMaxCodes; ++guard) {
    std::array<Word, 3> t{Word::of_int(0), Word::of_real(d.label_xoff),
                          Word::of_real(d.label_yoff)};
    const int n = e.read(t, "C2FR", "code,xoff,yoff?$");
    if (n < 0) {
      e.abort_silently();
      break;
    }
    if (items_read(e, 2) == 0) break;
    int32_t typed = t[0].as_int();
    if (typed == 0) {
      typed = group_code(e, next_group++);
      if (typed == 0) break;
    }
    int32_t code = 0;
    if (!typed_code(e, typed, code, 520)) break;
    if (!list.has_room(3)) {
      e.fail(Routine::LPK, 530, kMsgPlotFull);
      break;
    }
    d.label_xoff = t[1].as_real();
    d.label_yoff = t[2].as_real();
    list[at].as<LabelRule>()->labels.push_back({code, d.label_xoff, d.label_yoff});
  }
  finish();
}

// BT: a text placed relative to two codes.
void text_rule(Engine& e) {
  std::array<Word, 5 + TextRule::kMaxWords + 2> v{};
  v[0] = Word::of_int(0);
  v[1] = Word::of_int(0);
  v[2] = Word::of_real(0);
  v[3] = Word::of_real(0);
  v[4] = Word::of_real(e.settings.sh);
  for (int i = 0; i < TextRule::kMaxWords; ++i)
    v[static_cast<size_t>(5 + i)] = Word::of_text("    ");
  v[5 + TextRule::kMaxWords] = Word::of_int(e.settings.npen);
  v[6 + TextRule::kMaxWords] = Word::of_int(e.settings.strd);
  const int n = e.read(v, "2C3F16A2IE", "c1,c2,xoff,yoff,schrh,text,color,thickness?$");
  if (read_failed(e, n)) return;
  const int words = std::max(e.reader.counts[2], 0);
  if (n < 1 || words < 1) {
    e.fail(Routine::LPK, 600, kMsgParams);
    return;
  }
  TextRule r;
  if (!typed_code(e, v[0].as_int(), r.c1, 610)) return;
  if (v[1].as_int() != 0 && !typed_code(e, v[1].as_int(), r.c2, 610)) return;
  r.xoff = v[2].as_real();
  r.yoff = v[3].as_real();
  r.height = v[4].as_real();
  for (int i = 0; i < words; ++i) r.text += v[static_cast<size_t>(5 + i)].as_text();
  r.colour = v[5 + TextRule::kMaxWords].as_int();
  r.thickness = v[6 + TextRule::kMaxWords].as_int();
  add_rule(e, {6, r}, 620);
}

// PPFL: the eleven values of a type-7 record.
void ppfl_rule(Engine& e) {
  std::array<Word, 11> v{Word::of_int(0),
                         Word::of_int(0),
                         Word::of_int(0),
                         Word::of_real(0),
                         Word::of_real(20),
                         Word::of_real(160),
                         Word::of_real(15),
                         Word::of_real(0.08f),
                         Word::of_real(0.24f),
                         Word::of_int(10),
                         Word::of_int(e.settings.npen)};
  if (read_failed(e, e.read(v, "3C6F2IE", "c1,c2,c3,ra,w1,w2,w3,r1,r2,ns,colp?$"))) return;
  PpflRule r{v[0].as_int(),  v[1].as_int(),  v[2].as_int(),  v[3].as_real(),
             v[4].as_real(), v[5].as_real(), v[6].as_real(), v[7].as_real(),
             v[8].as_real(), v[9].as_int(),  v[10].as_int()};
  if (r.c1 < 1 || r.c2 < 1 || r.c3 < 1) {
    e.fail(Routine::LPK, 800, kMsgParams);
    return;
  }
  add_rule(e, {7, r}, 810);
}

// PKS: PK by name, one record for every run of atoms of that name.
void outline_by_name(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 6> v{Word::of_text("    "),      Word::of_int(30),
                        Word::of_real(0),           Word::of_int(1),
                        Word::of_int(s.atom_count), Word::of_int(e.settings.npen)};
  const int n = e.read(v, "AIF3IE", "symbol,nst,r,n1,n2,ndcb?$");
  if (read_failed(e, n)) return;
  const int32_t points = v[1].as_int();
  // A line style applies when it was answered.
  const bool styled = e.reader.counts[3] >= 3;
  const int32_t style = v[5].as_int();
  if (points < -60 || points > 60 || (points > -2 && points < 2) ||
      (styled && (style < 1 || style > kLineStyles))) {
    e.fail(Routine::LPK, 900, kMsgParams);
    return;
  }
  add_outlines_by_name(e, v[0].as_text(), points, v[2].as_real(), v[3].as_int(), v[4].as_int(),
                       styled ? std::optional<int32_t>(style) : std::nullopt);
}

// VEH, VEU, VE, PFU, PF: polyhedra around the atoms of u1..u2.
void polyhedron_rule(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 13> v{Word::of_int(e.settings.spst),
                         Word::of_int(s.atom_count),
                         Word::of_int(e.settings.spst),
                         Word::of_int(s.atom_count),
                         Word::of_real(0),
                         Word::of_real(e.model.default_distance),
                         Word::of_int(0),
                         Word::of_int(0),
                         Word::of_real(0),
                         Word::of_real(0),
                         Word::of_real(0),
                         Word::of_int(e.settings.npen),
                         Word::of_int(0)};
  const int n = e.read(v, "4I2F2I3F2IE", "u1,u2, z1,z2, dmin,dmax, c1,c2, dn,dx, tol, ndcb, opt?$");
  if (read_failed(e, n)) return;
  if (items_read(e, 6) == 0 || v[0].as_int() > v[1].as_int() || v[2].as_int() > v[3].as_int()) {
    e.fail(Routine::LPK, 1000, kMsgParams);
    return;
  }
  PolyhedronRule r{v[0].as_int(),   v[1].as_int(),  v[2].as_int(), v[3].as_int(),  v[4].as_real(),
                   v[5].as_real(),  v[6].as_int(),  v[7].as_int(), v[8].as_real(), v[9].as_real(),
                   v[10].as_real(), v[11].as_int(), v[12].as_int()};
  if (r.dmin > r.dmax) std::swap(r.dmin, r.dmax);
  static constexpr int32_t kKinds[] = {8, 9, 10, 0, 0, 0, 0, 15, 16};
  const size_t k = static_cast<size_t>(e.command_code - 1212);
  add_rule(e, {kKinds[std::min<size_t>(k, 8)], r}, 1010);
}

// VD, VDS, VDR: a chain of sticks through the codes typed.
void chain_rule(Engine& e) {
  std::array<Word, 5 + kMaxListedCodes> v{};
  v[0] = Word::of_real(kStickRadius);
  v[1] = Word::of_int(kStickBlock);
  for (size_t i = 2; i < v.size(); ++i) v[i] = Word::of_int(0);
  const int n = e.read(v, "FI3I72CE", "r,colp,x1,x2,x3, c1,c2,...?$");
  if (read_failed(e, n)) return;
  const int count = std::max(e.reader.counts[3], 0);
  if (count < 2) {
    e.fail(Routine::LPK, 1500, kMsgParams);
    return;
  }
  ChainRule r{v[0].as_real(), v[1].as_int(), v[2].as_int(), v[3].as_int(), v[4].as_int(), {}};
  for (int i = 0; i < count; ++i) {
    int32_t code = 0;
    if (!typed_code(e, v[static_cast<size_t>(5 + i)].as_int(), code, 1510)) return;
    r.codes.push_back(code);
  }
  r.codes.push_back(0);
  add_rule(e, {kind_of(e, 1215, 12), r}, 1520);
}

// VDM: a chain through the group of codes, as VD, VDS or VDR.
void chain_from_group(Engine& e) {
  std::array<Word, 3> v{Word::of_text("VD  "), Word::of_real(kStickRadius),
                        Word::of_int(kStickBlock)};
  if (read_failed(e, e.read(v, "AFIE", "Command, r,colp?$"))) return;
  const std::string command = upper(rtrim(v[0].as_text()));
  int32_t kind = 0;
  if (command == "VD") kind = 12;
  if (command == "VDS") kind = 13;
  if (command == "VDR") kind = 14;
  if (kind == 0 || e.group_codes.empty()) {
    e.fail(Routine::LPK, 1800, kMsgParams);
    return;
  }
  ChainRule r{v[1].as_real(), v[2].as_int(), 0, 0, 0, {}};
  for (size_t i = 0; i < e.group_codes.size(); ++i) {
    const int32_t c = e.group_codes[i];
    r.codes.push_back(i > 0 && c == e.group_codes[i - 1] ? 0 : c);
  }
  r.codes.push_back(0);
  add_rule(e, {kind, r}, 1810);
}

// PFD: one polyhedron given by its codes.
void polyhedron_codes_rule(Engine& e) {
  std::array<Word, 1 + kMaxListedCodes> v{};
  for (Word& w : v) w = Word::of_int(0);
  v[0] = Word::of_int(e.settings.npen);
  const int n = e.read(v, "I72CE", "ndcb,c0,c1,...,cn?$");
  if (read_failed(e, n)) return;
  const int count = std::max(e.reader.counts[1], 0);
  if (n < 1 || count < 4) {
    e.fail(Routine::LPK, 2200, kMsgParams);
    return;
  }
  PolyhedronCodesRule r{v[0].as_int(), {}};
  for (int i = 0; i < count; ++i) {
    int32_t typed = v[static_cast<size_t>(1 + i)].as_int();
    if (typed == 0) typed = group_code(e, i + 1);
    int32_t code = 0;
    if (typed == 0 || !typed_code(e, typed, code, 2210)) {
      if (e.error == 0) e.fail(Routine::LPK, 2210, kMsgParams);
      return;
    }
    r.codes.push_back(code);
  }
  add_rule(e, {17, r}, 2220);
}

// AFZ: records from..to get style block `no` (bond rules and chains).
void rule_style(Engine& e) {
  std::array<Word, 3> v{Word::of_int(0), Word::of_int(1), Word::of_int(999)};
  if (read_failed(e, e.read(v, "3IE", "no,from,to?$"))) return;
  const int32_t block = v[0].as_int();
  GroupList& list = e.current_drawing().group_list;
  const int64_t from = std::max<int64_t>(v[1].as_int(), 1);
  const int64_t to = std::min<int64_t>(v[2].as_int(), static_cast<int64_t>(list.size()));
  for (int64_t i = from; i <= to; ++i) {
    PlotRule& rule = list[static_cast<size_t>(i - 1)];
    if (BondRule* b = rule.as<BondRule>()) b->colp = block;
    if (ChainRule* c = rule.as<ChainRule>()) c->colp = block;
  }
}

constexpr const char* kBondPrompt = "u1,u2,z1,z2,dmin,dmax,r,colp?$";
constexpr const char* kByNamePrompt = "sur,szl,dmin,dmax,r,colp,x1,x2,x3,n1,n2?$";
constexpr const char* kPolyPrompt = "u1,u2, z1,z2, dmin,dmax, c1,c2, dn,dx, tol, ndcb, opt?$";
constexpr const char* kChainPrompt = "r,colp,x1,x2,x3, c1,c2,...?$";

constexpr CommandRow kRows[] = {
    {"PK", 1201, outline, {"4IE", "from,to,npnts,ndcb?$", "draw atoms as outlines"}},
    {"VB", 1202, bond_rule, {"4I3FIE", kBondPrompt, "draw bonds between atom ranges"}},
    {"VBS", 1203, bond_rule, {"4I3FIE", kBondPrompt, "draw bonds (sorted kind)"}},
    {"VBR", 1204, bond_rule, {"4I3FIE", kBondPrompt, "draw bonds (replacing kind)"}},
    {"BA", 1205, label_rule, {"2IFR", "color,thickness,char-size?$", "label atoms"}},
    {"BT",
     1206,
     text_rule,
     {"2C3F16A2IE", "c1,c2,xoff,yoff,schrh,text,color,thickness?$", "place a text"}},
    {"VS", 1207, bond_rule_by_name, {"AA3F6IE", kByNamePrompt, "draw bonds between names"}},
    {"VSS", 1208, bond_rule_by_name, {"AA3F6IE", kByNamePrompt, "bonds by name (sorted kind)"}},
    {"VSR", 1209, bond_rule_by_name, {"AA3F6IE", kByNamePrompt, "bonds by name (replacing kind)"}},
    {"PPFL",
     1210,
     ppfl_rule,
     {"3C6F2IE", "c1,c2,c3,ra,w1,w2,w3,r1,r2,ns,colp?$", "add a PPFL record"}},
    {"PKS", 1211, outline_by_name, {"AIF3IE", "symbol,nst,r,n1,n2,ndcb?$", "outlines by name"}},
    {"VEH", 1212, polyhedron_rule, {"4I2F2I3F2IE", kPolyPrompt, "polyhedra (hidden faces)"}},
    {"VEU", 1213, polyhedron_rule, {"4I2F2I3F2IE", kPolyPrompt, "polyhedra (outlines)"}},
    {"VE", 1214, polyhedron_rule, {"4I2F2I3F2IE", kPolyPrompt, "polyhedra"}},
    {"VD", 1215, chain_rule, {"FI3I72CE", kChainPrompt, "draw a chain of sticks"}},
    {"VDS", 1216, chain_rule, {"FI3I72CE", kChainPrompt, "chain of sticks (sorted kind)"}},
    {"VDR", 1217, chain_rule, {"FI3I72CE", kChainPrompt, "chain of sticks (replacing kind)"}},
    {"VDM", 1218, chain_from_group, {"AFIE", "Command, r,colp?$", "chain through the group"}},
    {"PFU", 1220, polyhedron_rule, {"4I2F2I3F2IE", kPolyPrompt, "filled polyhedra (outlined)"}},
    {"PF", 1221, polyhedron_rule, {"4I2F2I3F2IE", kPolyPrompt, "filled polyhedra"}},
    {"PFD", 1222, polyhedron_codes_rule, {"I72CE", "ndcb,c0,c1,...,cn?$", "one polyhedron"}},
    {"AFZ", 1223, rule_style, {"3IE", "no,from,to?$", "give bond rules a style block"}},
};

}  // namespace

bool add_bond_rules_by_name(Engine& e, int32_t kind, std::string_view sur, std::string_view szl,
                            BondRule r, int32_t n1, int32_t n2, MatchBy by) {
  const Structure& s = e.current();
  if (r.dmin > r.dmax) std::swap(r.dmin, r.dmax);
  const auto from = name_runs(s, upper(rtrim(std::string(sur))), n1, n2, by);
  const auto to = name_runs(s, upper(rtrim(std::string(szl))), n1, n2, by);
  for (const auto& a : from)
    for (const auto& b : to) {
      r.u1 = a[0];
      r.u2 = a[1];
      r.z1 = b[0];
      r.z2 = b[1];
      if (!add_rule(e, {kind, r}, 710)) return false;
    }
  return true;
}

bool add_outlines_by_name(Engine& e, std::string_view symbol, int32_t points, float radius,
                          int32_t n1, int32_t n2, std::optional<int32_t> line_style, MatchBy by) {
  Structure& s = e.current();
  bool ok = true;
  for (const auto& run : name_runs(s, upper(rtrim(std::string(symbol))), n1, n2, by)) {
    if (!add_rule(e, {1, OutlineRule{run[0], run[1], points, line_style}}, 910)) {
      ok = false;
      break;
    }
    if (radius > 0)
      for (int32_t a = run[0]; a <= run[1]; ++a) s.atom(a).r = radius;
  }
  if (radius > 0) s.invalidate_positions();
  return ok;
}

extern const ModuleRows kAtomDrawingModule{12, kRows};

}  // namespace latix
