// The drawing pipeline through the scripted front end: rules, best fit, the primitive stream of
// a picture (outlines, sticks, labels, stereo pairs, the 3D scene) and the structure-file lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/plot_executor.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"

using namespace latix;

namespace {

// An engine that has run the given lines; the front end keeps output and primitives.
struct Session {
  ScriptFrontEnd fe;
  Engine e{fe};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  std::vector<PrimitiveCall> since(Primitive kind) const {
    // The primitives from the last `kind` on.
    auto it = std::find_if(fe.primitives.rbegin(), fe.primitives.rend(),
                           [kind](const PrimitiveCall& p) { return p.kind == kind; });
    if (it == fe.primitives.rend()) return {};
    return {it.base() - 1, fe.primitives.end()};
  }
  bool wrote(const std::string& text) const {
    return std::find(fe.output.begin(), fe.output.end(), text) != fe.output.end();
  }
};

std::string dump(const std::vector<PrimitiveCall>& calls) {
  std::string s;
  for (const PrimitiveCall& c : calls) {
    s += std::to_string(c.code());
    if (const Point2* p = c.get<Point2>()) s += " " + std::to_string(p->x) + "," + std::to_string(p->y);
    if (const PenColour* p = c.get<PenColour>()) s += " pen " + std::to_string(p->pen);
    if (const FillPolygon* p = c.get<FillPolygon>()) s += " fill " + std::to_string(p->pattern);
    s += "\n";
  }
  return s;
}

}  // namespace

TEST(Drawing, Debug) {
  Session s({"z 10 5 5", "sy x,y,z", "at 0 0 0 .5 A 1", "at .1 0 0 .5 B 1", "at 0 .2 0 .5 C 1",
             "aci 1 3", "pk 1 3 6", "vb 1 3 1 3 0 2.5", "bf", "ozb", "epu"});
  for (auto& l : s.fe.output) std::printf("%s\n", l.c_str());
  std::printf("%s", dump(s.since(Primitive::kBeginPicture)).c_str());
}
