// Module 55: displacement parameters. TF and TL set ellipsoids from parameters in one of the
// conventions of model/displacement.h, LTF removes them, OTF lists them as U components, GTF
// sets one along the screen axes and CVRT gives atoms without one a sphere from their radius.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "commands/handlers.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/displacement.h"

namespace latix {

namespace {

constexpr Params kByName{"AA7FE", "Name,ext.,u11,u22,u33,u12,u13,u23,type?$"};
constexpr Params kLast{"7FE", "u11,u22,u33,u12,u13,u23,type?$"};
constexpr Params kName{"AAE", "Name,ext.?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kAlongScreen{"AA3FE", "Name,ext.,d1,d2,d3?$"};

void no_matching_atom(Engine& e, const Text4& name, const Text4& ext) {
  e.display("ZVTFHN0098 - No matching atom found for " + to_string(name) + to_string(ext));
}

// The six values and the type of TF and TL.
struct Parameters {
  std::array<double, 6> p{};
  double type = 0;
};

// Reads the items of TF or TL: the leading values (the name and ext of TF), then the six values
// and the type into `out`. False when the reader failed, or with error 16 when nothing at all
// was given or the type is not one of 0..10.
template <class... Leading>
bool read_parameters(Engine& e, const Params& params, Parameters& out, Leading&... leading) {
  std::array<float, 6> u{};
  float type = 0.0f;
  if (!read_or_stop(e, params, leading..., u, type)) return false;
  int given = 0;
  for (size_t k = 0; k <= sizeof...(Leading); ++k) given += std::max(e.reader.counts[k], 0);
  if (given == 0) {
    e.fail(Routine::TFHN, 54, kMsgParams);
    return false;
  }
  for (size_t k = 0; k < 6; ++k) out.p[k] = u[k];
  out.type = type;
  if (!displacement_type(out.type)) {
    e.fail(Routine::TFHN, 54, kMsgParams);
    return false;
  }
  return true;
}

// TF: the ellipsoid of every atom with this Name and ext.
void set_ellipsoids_by_name(Engine& e) {
  Structure& s = e.current();
  Text4 name = text4(""), ext = text4("");
  Parameters q;
  if (!read_parameters(e, kByName, q, name, ext)) return;
  // one conversion for all the atoms of this name
  const int type = *displacement_type(q.type);
  auto& axes = e.model.last_displacement_axes;
  axes = axes_from_parameters(s, q.p, type, axes);
  bool found = false;
  const int32_t first = std::max(e.settings.spst, 1);
  if (first <= s.atom_count) {
    // The TF lines of a structure file follow each other: the index of the first serves all.
    NameIndex& index = e.name_index;
    if (!(index.stamp == e.index_stamp(s.atom_count, first, true))) index.build(s, first);
    index.stamp = e.index_stamp(s.atom_count, first, false);
    index.for_each(name_key(name, ext), [&](int32_t n) {
      Displacement& d = s.atom(n).displacement;
      d.kind = kDisplacementAxesHeld;
      d.axes = axes;
      found = true;
    });
  }
  if (!found) no_matching_atom(e, name, ext);
}

// TL: the ellipsoid of the last atom entered.
void set_last_ellipsoid(Engine& e) {
  Structure& s = e.current();
  Parameters q;
  if (!read_parameters(e, kLast, q)) return;
  if (!set_displacement_from_parameters(s, s.atom_count, q.p, q.type,
                                        e.model.last_displacement_axes))
    no_matching_atom(e, text4(""), text4(""));
}

// LTF: removes the ellipsoids of the atoms of a name (and ext), or of all ("ALLE").
void remove_ellipsoids(Engine& e) {
  Structure& s = e.current();
  Text4 name = text4(""), ext = text4("");
  if (!read_or_stop(e, kName, name, ext)) return;
  const bool all = upper(name) == text4("ALLE");
  const bool any_ext = ext == text4("");
  for (int32_t n = std::max(e.settings.spst, 1); n <= s.atom_count; ++n) {
    Atom& a = s.atom(n);
    if (all || (a.name == name && (any_ext || a.ext == ext))) a.displacement.kind = 0;
  }
}

// OTF: the ellipsoids of from..to as U components.
void list_ellipsoids(Engine& e) {
  const Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  e.display(" No   Name      U11      U22      U33      U12      U13      U23    Type");
  from = std::max(from, 1);
  to = std::min(to, s.atom_count);
  for (int32_t n = from; n <= to; ++n) {
    const Atom& a = s.atom(n);
    if (a.displacement.kind < 1) continue;
    const auto u = displacement_components(s, n);
    e.displayf("(I4,A,2A4,6F9.6,I3)", {n, ") ", to_string(a.name), to_string(a.ext), u[0], u[1],
                                       u[2], u[3], u[4], u[5], a.displacement.kind});
  }
}

// GTF: one atom gets axes of lengths d1, d2, d3 along the screen axes.
void set_ellipsoid_along_screen(Engine& e) {
  Structure& s = e.current();
  Text4 name = text4(""), ext = text4("");
  std::array<float, 3> d{0.0f, 0.0f, 0.0f};
  if (!read_or_stop(e, kAlongScreen, name, ext, d)) return;
  for (int32_t n = std::max(e.settings.spst, 1); n <= s.atom_count; ++n) {
    Atom& a = s.atom(n);
    if (a.name != name || a.ext != ext) continue;
    a.displacement.kind = kDisplacementAxesHeld;
    a.displacement.axes = screen_axes(s, {d[0], d[1], d[2]});
    return;
  }
  no_matching_atom(e, name, ext);
}

// CVRT: atoms of from..to without an ellipsoid get a sphere of their radius / WFKT.
void make_spheres_from_radii(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  if (from <= 0 || to > s.atom_count || from > to) {
    e.fail(Routine::FNIN, 258, kMsgParams);
    return;
  }
  for (int32_t n = from; n <= to; ++n) {
    if (s.atom(n).displacement.kind != 0) continue;
    const double rms = static_cast<double>(s.atom(n).r) / e.settings.wfkt;
    set_displacement_from_parameters(s, n, {rms, 0, 0, 0, 0, 0}, 7, e.model.last_displacement_axes);
  }
}

constexpr CommandRow kRows[] = {
    {"TF",
     5501,
     set_ellipsoids_by_name,
     {kByName, "set the ellipsoid of every atom with this Name and ext"}},
    {"LTF", 5502, remove_ellipsoids, {kName, "remove ellipsoids"}},
    {"OTF", 5503, list_ellipsoids, {kAtomRange, "list ellipsoids as U components"}},
    {"GTF",
     5504,
     set_ellipsoid_along_screen,
     {kAlongScreen, "give one atom an ellipsoid along the screen axes"}},
    {"CVRT",
     5506,
     make_spheres_from_radii,
     {kAtomRange, "give atoms without an ellipsoid a sphere made from their radius"}},
    {"TL", 5507, set_last_ellipsoid, {kLast, "set the ellipsoid of the last atom entered"}},
};

}  // namespace

extern const ModuleRows kDisplacementModule{55, kRows};

}  // namespace latix
