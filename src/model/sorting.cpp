/*
 * Reorders the atoms and the code list of a Structure in place. Three of the atom sorts share one
 * insertion sort and differ only in their comparison, while order_by_nearness exchanges part of
 * each record. The code list has a cache of positions beside it: the two sorts mark it stale when
 * they finish, and apply_ordering_pairs moves its entries along with the codes.
 */
#include "model/sorting.h"

#include <algorithm>
#include <cmath>

#include "model/atom_code.h"

namespace latix {

namespace {

// Insertion sort of atoms from..to (whole records): an atom moves back past the atoms before
// it while `before(moving, other)` holds.
template <typename Before>
void insertion_sort_atoms(Structure& s, int32_t from, int32_t to, Before before) {
  for (int32_t i = from + 1; i <= to; ++i) {
    // A copy is needed because the shift below overwrites slot i. The comparisons passed in are
    // strict, so equal atoms do not pass each other and the sort is stable.
    const Atom moving = s.atom(i);
    int32_t j = i;
    while (j > from) {
      const Atom& other = s.atom(j - 1);
      if (!before(moving, other)) break;
      s.atom(j) = other;
      --j;
    }
    if (j != i) s.atom(j) = moving;
  }
}

// Exchanges the eight words of two atoms; colour numbers and displacements stay with their slots.
void swap_atom_words(Atom& a, Atom& b) {
  std::swap(a.x, b.x);
  std::swap(a.y, b.y);
  std::swap(a.z, b.z);
  std::swap(a.r, b.r);
  std::swap(a.name, b.name);
  std::swap(a.ext, b.ext);
  std::swap(a.type, b.type);
  std::swap(a.aux, b.aux);
}

bool text_less(const Text4& a, const Text4& b) {
  // Compared as unsigned bytes, so the order does not depend on whether char is signed on the
  // platform.
  for (size_t i = 0; i < 4; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return false;
}

}  // namespace

void sort_codes_by_coordinate(Structure& s, int k, bool view) {
  const int32_t count = static_cast<int32_t>(s.codes.size());
  std::vector<Vec3>& pos = s.code_positions;
  if (pos.size() < s.codes.size()) pos.resize(s.codes.size());
  if (view) {
    // The view coordinates go into the same cache that otherwise holds fractional ones, and serve
    // only as sort keys here.
    for (int32_t i = 0; i < count; ++i)
      pos[static_cast<size_t>(i)] =
          view_frame(s, code_position(s, s.codes[static_cast<size_t>(i)]));
  } else {
    refresh_positions(s);
  }
  // The start of the set only decides whether to sort: with the set starting at 5 and 5 codes
  // nothing moves, with 6 codes all six entries are sorted.
  if (s.first_code_of_set < count) {
    const size_t kk = static_cast<size_t>(k);
    auto key = [&](int32_t i) { return pos[static_cast<size_t>(i)][kk]; };
    auto swap_entries = [&](int32_t a, int32_t b) {
      std::swap(s.codes[static_cast<size_t>(a)], s.codes[static_cast<size_t>(b)]);
      std::swap(pos[static_cast<size_t>(a)], pos[static_cast<size_t>(b)]);
    };
    // Sinks the entry at root until neither child has a larger key, which makes root..last a
    // max-heap again if both subtrees were heaps already.
    auto sift = [&](int32_t root, int32_t last) {
      while (2 * root + 1 <= last) {
        int32_t child = 2 * root + 1;
        if (child + 1 <= last && key(child) < key(child + 1)) ++child;
        if (!(key(root) < key(child))) return;
        swap_entries(root, child);
        root = child;
      }
    };
    // Starts at the last entry that has a child: with 5 codes that is entry 1, whose children are
    // 3 and 4.
    for (int32_t start = count / 2 - 1; start >= 0; --start) sift(start, count - 1);
    // The largest key goes to the end of the shrinking heap, so the list ends up ascending. Codes
    // with equal coordinates may change their order.
    for (int32_t end = count - 1; end > 0; --end) {
      swap_entries(0, end);
      sift(0, end - 1);
    }
  }
  // Needed after a view sort above all, since the cache then holds view coordinates where
  // fractional ones are expected.
  s.invalidate_positions();
}

void sort_codes_by_value(Structure& s) {
  // Turns the 1-based start into an index; a start of 0 or less counts as 1.
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (first < s.codes.size())
    std::stable_sort(s.codes.begin() + static_cast<std::ptrdiff_t>(first), s.codes.end());
  s.invalidate_positions();
}

void apply_ordering_pairs(Structure& s, const std::vector<std::array<int32_t, 2>>& pairs) {
  const int32_t first = std::max(s.first_code_of_set, 1) - 1;
  const int32_t count = static_cast<int32_t>(s.codes.size());
  if (count - first < 2) return;
  // the cache moves with its codes, whether or not it is valid
  if (s.code_positions.size() < s.codes.size()) s.code_positions.resize(s.codes.size());
  // Takes one entry out and closes the gap by shifting those between by one place. The neighbour
  // at the target shifts too, so the moved code lands directly behind it when going up and
  // directly before it when going down.
  auto move = [&](int32_t from, int32_t to) {
    const int32_t code = s.codes[static_cast<size_t>(from)];
    const Vec3 p = s.code_positions[static_cast<size_t>(from)];
    const int32_t step = to > from ? 1 : -1;
    for (int32_t i = from; i != to; i += step) {
      s.codes[static_cast<size_t>(i)] = s.codes[static_cast<size_t>(i + step)];
      s.code_positions[static_cast<size_t>(i)] = s.code_positions[static_cast<size_t>(i + step)];
    }
    s.codes[static_cast<size_t>(to)] = code;
    s.code_positions[static_cast<size_t>(to)] = p;
  };
  // Pairs act in turn, each on the list the previous one left, so their order matters.
  for (const auto& pair : pairs) {
    const int32_t c1 = pair[0], cz = pair[1];
    if (c1 == cz || c1 == -cz) continue;  // c1 cannot stand beside itself
    int32_t p = -1;
    for (int32_t i = first; i < count && p < 0; ++i)
      if (s.codes[static_cast<size_t>(i)] == c1) p = i;
    if (p < 0) continue;
    if (cz > 0) {
      // Only places after c1 are searched, so a c1 that already follows cz stays put. Codes 10 20
      // 30 with the pair (10, 30) become 20 30 10.
      for (int32_t q = p + 1; q < count; ++q)
        if (s.codes[static_cast<size_t>(q)] == cz) {
          move(p, q);
          break;
        }
    } else {
      // The mirror case looks only in front of c1: 10 20 30 with the pair (30, -10) become 30 10
      // 20.
      for (int32_t q = p - 1; q >= first; --q)
        if (s.codes[static_cast<size_t>(q)] == -cz) {
          move(p, q);
          break;
        }
    }
  }
}

void sort_atoms_by_type(Structure& s, int32_t from, int32_t to) {
  insertion_sort_atoms(s, from, to, [](const Atom& m, const Atom& o) {
    if (text_less(m.type, o.type)) return true;
    return m.type == o.type && text_less(m.ext, o.ext);
  });
}

void move_hydrogens_back(Structure& s, int32_t from, int32_t to) {
  const Text4 h = text4("H");
  // Only a non-hydrogen may pass a hydrogen, so both groups keep their inner order: H C H O
  // becomes C O H H.
  insertion_sort_atoms(s, from, to,
                       [&h](const Atom& m, const Atom& o) { return m.type != h && o.type == h; });
}

void sort_atoms_by_colour(Structure& s, int32_t from, int32_t to) {
  insertion_sort_atoms(s, from, to,
                       [](const Atom& m, const Atom& o) { return o.colour > m.colour; });
}

void sort_atoms_by_types(Structure& s, int32_t from, int32_t to,
                         const std::vector<Text4>& symbols) {
  // Slots before front are settled and are not searched again. Types C O N O with the symbols O, N
  // become O O C N and then O O N C; atoms of unlisted types stay behind in their old order.
  int32_t front = from;
  for (const Text4& symbol : symbols) {
    for (int32_t i = front; i <= to; ++i) {
      if (s.atom(i).type != symbol) continue;
      const Atom moving = s.atom(i);
      for (int32_t j = i; j > front; --j) s.atom(j) = s.atom(j - 1);
      s.atom(front) = moving;
      ++front;
    }
  }
}

void order_by_nearness(Structure& s, int32_t n1, int32_t n2, int32_t m1) {
  // Both ranges have the same length: n1 = 3, n2 = 5 and m1 = 10 give last = 12.
  const int32_t last = m1 + n2 - n1;
  int32_t m = m1;
  for (int32_t p = n1; p <= n2; ++p, ++m) {
    const Atom& ref = s.atom(p);
    // If no candidate is nearer than 999, slot m is exchanged with itself and stays.
    float best = 999.0f;
    int32_t at = m;
    for (int32_t q = m; q <= last; ++q) {
      const Atom& c = s.atom(q);
      // Sum of the coordinate differences, without cell metric or lattice translations: x = 0.02
      // and x = 0.98 count as 0.96 apart. The choice is greedy, since an atom taken by an earlier
      // reference is no longer offered to later ones.
      float d = std::fabs(c.x - ref.x) + std::fabs(c.y - ref.y) + std::fabs(c.z - ref.z);
      if (d < best) {
        best = d;
        at = q;
      }
    }
    swap_atom_words(s.atom(m), s.atom(at));
  }
}

}  // namespace latix
