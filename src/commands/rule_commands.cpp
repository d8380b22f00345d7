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
#include "commands/params.h"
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

constexpr Params kOutline{"4IE", "from,to,npnts,ndcb?$"};
constexpr Params kBond{"4I3FIE", "u1,u2,z1,z2,dmin,dmax,r,colp?$"};
constexpr Params kBondByName{"AA3F6IE", "sur,szl,dmin,dmax,r,colp,x1,x2,x3,n1,n2?$"};
constexpr Params kLabelStyle{"2IFR", "color,thickness,char-size?$"};
constexpr Params kLabel{"C2FR", "code,xoff,yoff?$"};
constexpr Params kText{"2C3F16A2IE", "c1,c2,xoff,yoff,schrh,text,color,thickness?$"};
constexpr Params kPpfl{"3C6F2IE", "c1,c2,c3,ra,w1,w2,w3,r1,r2,ns,colp?$"};
constexpr Params kOutlineByName{"AIF3IE", "symbol,nst,r,n1,n2,ndcb?$"};
constexpr Params kPolyhedron{"4I2F2I3F2IE",
                             "u1,u2, z1,z2, dmin,dmax, c1,c2, dn,dx, tol, ndcb, opt?$"};
constexpr Params kChain{"FI3I72CE", "r,colp,x1,x2,x3, c1,c2,...?$"};
constexpr Params kChainThroughGroup{"AFIE", "Command, r,colp?$"};
constexpr Params kPolyhedronCodes{"I72CE", "ndcb,c0,c1,...,cn?$"};
constexpr Params kStyleBlock{"3IE", "no,from,to?$"};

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
void add_outline_rule(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count, points = 30, style = e.settings.npen;
  if (!read_or_stop(e, kOutline, from, to, points, style)) return;
  // An empty atom range would draw nothing: refused like a bad count of corners.
  if (points < -60 || points > 60 || (points > -2 && points < 2) || from > to) {
    e.fail(Routine::LPK, 100, kMsgParams);
    return;
  }
  OutlineRule r{from, to, points, std::nullopt};
  if (style >= 1 && style <= kLineStyles) r.line_style = style;
  add_rule(e, {1, r}, 110);
}

// VB, VBS, VBR: sticks between atoms of u1..u2 and z1..z2 at distances dmin..dmax; the row
// gives the kind of rule.
void add_bond_rule(Engine& e, int32_t kind) {
  BondRule r{0, 0, 0, 0, 0, e.model.default_distance, kStickRadius, kStickBlock, 0, 0, 0};
  const int n = read_params(e, kBond, r.u1, r.u2, r.z1, r.z2, r.dmin, r.dmax, r.r, r.colp);
  if (read_failed(e, n)) return;
  if (n < 4 || r.u1 > r.u2 || r.z1 > r.z2) {
    e.fail(Routine::LPK, 200, kMsgParams);
    return;
  }
  if (r.dmin > r.dmax) std::swap(r.dmin, r.dmax);
  add_rule(e, {kind, r}, 210);
}

// Runs of consecutive atoms of n1..n2 whose upper-cased Name (or type) is `symbol`.
std::vector<std::array<int32_t, 2>> name_runs(const Structure& s, const std::string& symbol,
                                              int32_t n1, int32_t n2, MatchBy by) {
  std::vector<std::array<int32_t, 2>> runs;
  n1 = std::max(n1, 1);
  n2 = std::min(n2, s.atom_count);
  for (int32_t a = n1; a <= n2; ++a) {
    const Atom& atom = s.atom(a);
    const bool match = upper(rtrim(by == MatchBy::kType ? atom.type : atom.name)) == symbol;
    if (!match) continue;
    if (!runs.empty() && runs.back()[1] == a - 1)
      runs.back()[1] = a;
    else
      runs.push_back({a, a});
  }
  return runs;
}

// VS, VSS, VSR: bond rules by name, one for every pair of runs of the two names.
void add_bond_rules_between_names(Engine& e, int32_t kind) {
  Structure& s = e.current();
  Text4 sur = text4(""), szl = text4("");
  BondRule r{0, 0, 0, 0, 0, 0, kStickRadius, kStickBlock, 0, 0, 0};
  int32_t n1 = e.settings.spst, n2 = s.atom_count;
  const int n =
      read_params(e, kBondByName, sur, szl, r.dmin, r.dmax, r.r, r.colp, r.x1, r.x2, r.x3, n1, n2);
  if (read_failed(e, n)) return;
  if (items_read(e, 2) < 2) {
    e.fail(Routine::LPK, 700, kMsgParams);
    return;
  }
  if (r.dmax <= 0) r.dmax = bond_distance(e, sur, szl);
  add_bond_rules_by_name(e, kind, to_string(sur), to_string(szl), r, n1, n2);
}

// BA: labels of atoms, one (code, xoff, yoff) triple per atom until an empty answer.
void add_label_rule(Engine& e) {
  DrawingState& d = e.drawing;
  int32_t colour = e.settings.npen, thickness = e.settings.strd;
  float size = d.label_size;
  if (!read_or_stop(e, kLabelStyle, colour, thickness, size)) return;
  d.label_size = size;
  GroupList& list = e.current_drawing().group_list;
  if (!add_rule(e, {5, LabelRule{colour, thickness, d.label_size, {}}}, 500)) return;
  const size_t at = list.size() - 1;
  int next_group = 1;
  auto finish = [&] {
    if (list[at].as<LabelRule>()->labels.empty()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      if (e.error == 0) e.fail(Routine::LPK, 560, kMsgParams);
    }
  };
  for (int guard = 0; guard < kMaxCodes; ++guard) {
    int32_t typed = 0;
    float xoff = d.label_xoff, yoff = d.label_yoff;
    const int n = read_params(e, kLabel, typed, xoff, yoff);
    if (n < 0) {
      e.abort_silently();
      break;
    }
    if (items_read(e, 2) == 0) break;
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
    d.label_xoff = xoff;
    d.label_yoff = yoff;
    list[at].as<LabelRule>()->labels.push_back({code, d.label_xoff, d.label_yoff});
  }
  finish();
}

// BT: a text placed relative to two codes.
void add_text_rule(Engine& e) {
  int32_t c1 = 0, c2 = 0;
  TextRule r;
  r.height = e.settings.sh;
  std::array<Text4, TextRule::kMaxWords> text;
  text.fill(text4(""));
  r.colour = e.settings.npen;
  r.thickness = e.settings.strd;
  const int n =
      read_params(e, kText, c1, c2, r.xoff, r.yoff, r.height, text, r.colour, r.thickness);
  if (read_failed(e, n)) return;
  const int words = std::max(e.reader.counts[2], 0);
  if (n < 1 || words < 1) {
    e.fail(Routine::LPK, 600, kMsgParams);
    return;
  }
  if (!typed_code(e, c1, r.c1, 610)) return;
  if (c2 != 0 && !typed_code(e, c2, r.c2, 610)) return;
  for (int i = 0; i < words; ++i) r.text += to_string(text[static_cast<size_t>(i)]);
  add_rule(e, {6, r}, 620);
}

// PPFL: the eleven values of a type-7 record.
void add_ppfl_rule(Engine& e) {
  PpflRule r{0, 0, 0, 0, 20, 160, 15, 0.08f, 0.24f, 10, e.settings.npen};
  if (!read_or_stop(e, kPpfl, r.c1, r.c2, r.c3, r.ra, r.w1, r.w2, r.w3, r.r1, r.r2, r.ns, r.colp))
    return;
  if (r.c1 < 1 || r.c2 < 1 || r.c3 < 1) {
    e.fail(Routine::LPK, 800, kMsgParams);
    return;
  }
  add_rule(e, {7, r}, 810);
}

// PKS: PK by name, one record for every run of atoms of that name.
void add_outlines_of_name(Engine& e) {
  Structure& s = e.current();
  Text4 symbol = text4("");
  int32_t points = 30, n1 = 1, n2 = s.atom_count, style = e.settings.npen;
  float radius = 0;
  if (!read_or_stop(e, kOutlineByName, symbol, points, radius, n1, n2, style)) return;
  // A line style applies when it was answered.
  const bool styled = e.reader.counts[3] >= 3;
  if (points < -60 || points > 60 || (points > -2 && points < 2) ||
      (styled && (style < 1 || style > kLineStyles))) {
    e.fail(Routine::LPK, 900, kMsgParams);
    return;
  }
  add_outlines_by_name(e, to_string(symbol), points, radius, n1, n2,
                       styled ? std::optional<int32_t>(style) : std::nullopt);
}

// VEH, VEU, VE, PFU, PF: polyhedra around the atoms of u1..u2; the row gives the kind of rule.
void add_polyhedron_rule(Engine& e, int32_t kind) {
  Structure& s = e.current();
  PolyhedronRule r{e.settings.spst,
                   s.atom_count,
                   e.settings.spst,
                   s.atom_count,
                   0,
                   e.model.default_distance,
                   0,
                   0,
                   0,
                   0,
                   0,
                   e.settings.npen,
                   0};
  const int n = read_params(e, kPolyhedron, r.u1, r.u2, r.z1, r.z2, r.dmin, r.dmax, r.c1, r.c2,
                            r.dn, r.dx, r.tol, r.ndcb, r.opt);
  if (read_failed(e, n)) return;
  if (items_read(e, 6) == 0 || r.u1 > r.u2 || r.z1 > r.z2) {
    e.fail(Routine::LPK, 1000, kMsgParams);
    return;
  }
  if (r.dmin > r.dmax) std::swap(r.dmin, r.dmax);
  add_rule(e, {kind, r}, 1010);
}

// VD, VDS, VDR: a chain of sticks through the codes typed; the row gives the kind of rule.
void add_chain_rule(Engine& e, int32_t kind) {
  ChainRule r{kStickRadius, kStickBlock, 0, 0, 0, {}};
  std::array<int32_t, kMaxListedCodes> typed{};
  if (!read_or_stop(e, kChain, r.r, r.colp, r.x1, r.x2, r.x3, typed)) return;
  const int count = std::max(e.reader.counts[3], 0);
  if (count < 2) {
    e.fail(Routine::LPK, 1500, kMsgParams);
    return;
  }
  for (int i = 0; i < count; ++i) {
    int32_t code = 0;
    if (!typed_code(e, typed[static_cast<size_t>(i)], code, 1510)) return;
    r.codes.push_back(code);
  }
  r.codes.push_back(0);
  add_rule(e, {kind, r}, 1520);
}

// VDM: a chain through the group of codes, as VD, VDS or VDR.
void add_chain_through_group(Engine& e) {
  Text4 name = text4("VD");
  ChainRule r{kStickRadius, kStickBlock, 0, 0, 0, {}};
  if (!read_or_stop(e, kChainThroughGroup, name, r.r, r.colp)) return;
  const std::string command = upper(rtrim(name));
  int32_t kind = 0;
  if (command == "VD") kind = 12;
  if (command == "VDS") kind = 13;
  if (command == "VDR") kind = 14;
  if (kind == 0 || e.group_codes.empty()) {
    e.fail(Routine::LPK, 1800, kMsgParams);
    return;
  }
  for (size_t i = 0; i < e.group_codes.size(); ++i) {
    const int32_t c = e.group_codes[i];
    r.codes.push_back(i > 0 && c == e.group_codes[i - 1] ? 0 : c);
  }
  r.codes.push_back(0);
  add_rule(e, {kind, r}, 1810);
}

// PFD: one polyhedron given by its codes.
void add_polyhedron_of_codes(Engine& e) {
  PolyhedronCodesRule r{e.settings.npen, {}};
  std::array<int32_t, kMaxListedCodes> codes{};
  const int n = read_params(e, kPolyhedronCodes, r.ndcb, codes);
  if (read_failed(e, n)) return;
  const int count = std::max(e.reader.counts[1], 0);
  if (n < 1 || count < 4) {
    e.fail(Routine::LPK, 2200, kMsgParams);
    return;
  }
  for (int i = 0; i < count; ++i) {
    int32_t typed = codes[static_cast<size_t>(i)];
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
void set_rule_style_block(Engine& e) {
  int32_t block = 0, first = 1, last = 999;
  if (!read_or_stop(e, kStyleBlock, block, first, last)) return;
  GroupList& list = e.current_drawing().group_list;
  const int64_t from = std::max<int64_t>(first, 1);
  const int64_t to = std::min<int64_t>(last, static_cast<int64_t>(list.size()));
  for (int64_t i = from; i <= to; ++i) {
    PlotRule& rule = list[static_cast<size_t>(i - 1)];
    if (BondRule* b = rule.as<BondRule>()) b->colp = block;
    if (ChainRule* c = rule.as<ChainRule>()) c->colp = block;
  }
}

constexpr CommandRow kRows[] = {
    {"PK", 1201, add_outline_rule, {kOutline, "draw atoms as outlines"}},
    {"VB", 1202, add_bond_rule, 2, {kBond, "draw bonds between atom ranges"}},
    {"VBS", 1203, add_bond_rule, 3, {kBond, "draw bonds (sorted kind)"}},
    {"VBR", 1204, add_bond_rule, 4, {kBond, "draw bonds (replacing kind)"}},
    {"BA", 1205, add_label_rule, {kLabelStyle, "label atoms"}},
    {"BT", 1206, add_text_rule, {kText, "place a text"}},
    {"VS", 1207, add_bond_rules_between_names, 2, {kBondByName, "draw bonds between names"}},
    {"VSS", 1208, add_bond_rules_between_names, 3, {kBondByName, "bonds by name (sorted kind)"}},
    {"VSR", 1209, add_bond_rules_between_names, 4, {kBondByName, "bonds by name (replacing kind)"}},
    {"PPFL", 1210, add_ppfl_rule, {kPpfl, "add a PPFL record"}},
    {"PKS", 1211, add_outlines_of_name, {kOutlineByName, "outlines by name"}},
    {"VEH", 1212, add_polyhedron_rule, 8, {kPolyhedron, "polyhedra (hidden faces)"}},
    {"VEU", 1213, add_polyhedron_rule, 9, {kPolyhedron, "polyhedra (outlines)"}},
    {"VE", 1214, add_polyhedron_rule, 10, {kPolyhedron, "polyhedra"}},
    {"VD", 1215, add_chain_rule, 12, {kChain, "draw a chain of sticks"}},
    {"VDS", 1216, add_chain_rule, 13, {kChain, "chain of sticks (sorted kind)"}},
    {"VDR", 1217, add_chain_rule, 14, {kChain, "chain of sticks (replacing kind)"}},
    {"VDM", 1218, add_chain_through_group, {kChainThroughGroup, "chain through the group"}},
    {"PFU", 1220, add_polyhedron_rule, 15, {kPolyhedron, "filled polyhedra (outlined)"}},
    {"PF", 1221, add_polyhedron_rule, 16, {kPolyhedron, "filled polyhedra"}},
    {"PFD", 1222, add_polyhedron_of_codes, {kPolyhedronCodes, "one polyhedron"}},
    {"AFZ", 1223, set_rule_style_block, {kStyleBlock, "give bond rules a style block"}},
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
