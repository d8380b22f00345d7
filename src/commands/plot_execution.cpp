#include "commands/plot_execution.h"

#include "commands/calls.h"
#include "drawing/plot_executor.h"
#include "engine/engine.h"

namespace latix {

namespace {

// One structure's picture; with rules, an error met on the way ends the drawing.
bool draw_structure_of(Engine& e, const PlotSettings& p, const Structure& s,
                       const StructureDrawing& d) {
  if (d.group_list.empty()) return true;
  return draw_structure(e, e.stroke_text, p, s, d) && e.error == 0;
}

}  // namespace

Page current_page(const Engine& e) {
  return {e.drawing.scale, e.settings.origin_x, e.settings.origin_y, e.settings.viewing_distance};
}

PlotSettings plot_settings(const Engine& e) {
  const Settings& s = e.settings;
  return {.page = current_page(e),
          .style_blocks = e.style_blocks,
          .drawing = e.drawing,
          .ortp = s.ortp,
          .bsf = s.bsf,
          .bst = s.bst,
          .npen = s.npen,
          .strd = s.strd,
          .kf = s.kf,
          .draw_factor = s.draw_factor};
}

bool run_plot_executor(Engine& e) {
  const PlotSettings p = plot_settings(e);
  bool ok = draw_structure_of(e, p, e.current(), e.current_drawing());
  if (ok && e.settings.plt == 2) ok = draw_structure_of(e, p, e.other(), e.other_drawing());
  if (ok && e.settings.plt != 0 &&
      !draw_labels_and_texts(e, e.stroke_text, p, e.current(), e.current_drawing())) {
    e.abort_silently();
    ok = false;
  }
  return ok;
}

// EXPU and EXP run the executor and go on to check their end.
bool expand_plot_lists(Engine& e) {
  run_plot_executor(e);
  return e.error == 0;
}

// XC: colour c1 becomes c2 in the style blocks, line styles and the drawing rules.
bool exchange_colour(Engine& e, int32_t c1, int32_t c2) {
  auto swap = [c1, c2](int32_t& c) {
    if (c == c1) c = c2;
  };
  for (StyleBlock& b : e.style_blocks) {
    swap(b.fr);
    swap(b.fm);
    swap(b.fs);
    swap(b.fi);
  }
  for (LineStyle& l : e.drawing.line_styles) swap(l.colour);
  for (PolyhedronStyle& p : e.drawing.polyhedron_styles) {
    swap(p.cr);
    swap(p.cs);
    swap(p.cf);
  }
  for (StructureDrawing& d : e.structure_drawings)
    for (PlotRule& rule : d.group_list) {
      if (auto* l = rule.as<LabelRule>()) swap(l->colour);
      if (auto* t = rule.as<TextRule>()) swap(t->colour);
    }
  return true;
}

}  // namespace latix
