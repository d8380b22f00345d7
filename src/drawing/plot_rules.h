// The drawing rules of a structure (its group list): which atoms are drawn as outlines, which
// pairs are joined by sticks, which labels and texts appear, and the polyhedron rules. Each
// rule keeps its kind as the type number the commands and files use; the lengths in words are
// those of the 2400-word table the rules share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace latix {

inline constexpr int kGroupListWords = 2400;

// Kind 1 (PK): atoms from..to drawn as polygons of |points| corners (a negative count also
// labels them), optionally in line style 1..6.
struct OutlineRule {
  int32_t from = 0, to = 0, points = 0;
  std::optional<int32_t> line_style;
};

// Kinds 2, 3, 4 (VB, VBS, VBR, and VS, VSS, VSR by name): sticks between atoms of u1..u2 and
// atoms of z1..z2 at distances dmin..dmax (A), of radius r in style block colp.
struct BondRule {
  int32_t u1 = 0, u2 = 0, z1 = 0, z2 = 0;
  float dmin = 0, dmax = 0, r = 0;
  int32_t colp = 0;
  int32_t x1 = 0, x2 = 0, x3 = 0;
};

// One labelled atom of a label rule: its code and the offset of the text (A, view frame).
struct Label {
  int32_t code = 0;
  float xoff = 0, yoff = 0;
};

// Kind 5 (BA): labels of atoms in one colour, thickness and character size (A).
struct LabelRule {
  int32_t colour = 0, thickness = 0;
  float size = 0;
  std::vector<Label> labels;
};

// Kind 6 (BT): a text placed relative to the codes c1 and c2 (c2 = 0: c1 alone), turned with
// the direction from c1 to c2. The text is held in whole four-character words, at most 16.
struct TextRule {
  static constexpr int kMaxWords = 16;
  int32_t c1 = 0, c2 = 0;
  float xoff = 0, yoff = 0, height = 0;
  std::string text;  // blank-padded to whole words
  int32_t colour = 0, thickness = 0;
  int32_t text_words() const { return static_cast<int32_t>((text.size() + 3) / 4); }
};

// Kind 7 (PPFL): the three codes c1, c2, c3, the six reals ra, w1, w2, w3, r1, r2 and ns, colp.
struct PpflRule {
  int32_t c1 = 0, c2 = 0, c3 = 0;
  float ra = 0, w1 = 0, w2 = 0, w3 = 0, r1 = 0, r2 = 0;
  int32_t ns = 0, colp = 0;
};

// Kinds 8, 9, 10 (VEH, VEU, VE) and 15, 16 (PFU, PF): polyhedra around the atoms of u1..u2
// with ligands of z1..z2 at dmin..dmax.
struct PolyhedronRule {
  int32_t u1 = 0, u2 = 0, z1 = 0, z2 = 0;
  float dmin = 0, dmax = 0;
  int32_t c1 = 0, c2 = 0;
  float dn = 0, dx = 0, tol = 0;
  int32_t ndcb = 0, opt = 0;
};

// Kinds 12, 13, 14 (VD, VDS, VDR, VDM): sticks of radius r in style block colp between
// neighbours of a chain of codes. `codes` holds the chain as stored, ended by 0; a 0 inside it
// breaks the chain there.
struct ChainRule {
  float r = 0;
  int32_t colp = 0;
  int32_t x1 = 0, x2 = 0, x3 = 0;
  std::vector<int32_t> codes;
};

// Kind 17 (PFD): one polyhedron given by the codes c0..cn, in line style ndcb.
struct PolyhedronCodesRule {
  int32_t ndcb = 0;
  std::vector<int32_t> codes;  // c0 .. cn
};

// n lies in the atom range from..to of a rule.
inline bool in_range(int32_t n, int32_t from, int32_t to) {
  return n >= from && n <= to;
}

using RuleBody = std::variant<OutlineRule, BondRule, LabelRule, TextRule, PpflRule, PolyhedronRule,
                              ChainRule, PolyhedronCodesRule>;

// The body that kind k (1..17, sign ignored) carries; empty for kinds that hold no rule.
std::optional<size_t> body_index_of_kind(int32_t kind);

struct PlotRule {
  int32_t kind = 1;  // type number; negative when disabled (a chain through a deleted atom)
  RuleBody body;

  bool disabled() const { return kind < 0; }
  // Length in words as the group list holds it, length and type words included.
  int32_t words() const;
  // True when the body is the one of the kind.
  bool well_formed() const { return body_index_of_kind(kind) == body.index(); }

  template <typename T>
  T* as() {
    return std::get_if<T>(&body);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&body);
  }
};

// Words of a rule with that body (length and type words included).
int32_t rule_words(const RuleBody& body);

// The group list: the rules of one structure in the order they were entered, within a
// capacity of 2400 words counted as the rules' lengths. A rule changed in place through the
// iterators that grows (a label rule taking another label) checks has_room first.
class GroupList {
 public:
  using Rules = std::vector<PlotRule>;

  // Appends the rule; false (and nothing added) when its words do not fit.
  bool add(PlotRule rule);
  bool has_room(int32_t words) const { return words <= free_words(); }
  int32_t words_used() const;
  int32_t free_words() const { return kGroupListWords - words_used(); }

  void clear() { rules_.clear(); }
  bool empty() const { return rules_.empty(); }
  size_t size() const { return rules_.size(); }
  PlotRule& operator[](size_t i) { return rules_[i]; }
  const PlotRule& operator[](size_t i) const { return rules_[i]; }
  Rules::iterator begin() { return rules_.begin(); }
  Rules::iterator end() { return rules_.end(); }
  Rules::const_iterator begin() const { return rules_.begin(); }
  Rules::const_iterator end() const { return rules_.end(); }
  Rules::iterator erase(Rules::const_iterator at) { return rules_.erase(at); }

 private:
  Rules rules_;
};

// What the engine keeps for the drawing of each structure beside the structure: its drawing
// rules and its exclusion list, pairs (code, 0) keeping an atom from being drawn and (a, b) the
// bond a-b. Reset, exchanged and copied with its structure.
struct StructureDrawing {
  GroupList group_list;
  std::vector<int32_t> exclusions;

  void reset() {
    group_list.clear();
    exclusions.clear();
  }
};

// The rules follow a deletion of atoms from..to: a chain rule through a deleted atom (up to its
// first break) is disabled, the others take the new atom numbers.
void follow_deleted_atoms(GroupList& rules, int32_t from, int32_t to);
// The same for the atoms that remove_atoms deletes (ascending, each at most once).
void follow_removed_atoms(GroupList& rules, const std::vector<int32_t>& ascending);

}  // namespace latix
