/*
 * Turns the engine's state into the lines of a structure file, and into one text by which two
 * moments of the work can be compared. The two section functions render the settings; file_content
 * joins them with the structures and drawing state for structure_file_lines to format. A WorkCopy
 * holds the same inputs with both sections already rendered, so its text can be made later without
 * the engine.
 */
#include "engine/session_file.h"

#include <cmath>

#include "drawing/plot_file_lines.h"
#include "engine/engine.h"

namespace latix {

std::vector<std::string> drawing_area_section(const Engine& e) {
  const Settings& s = e.settings;
  std::vector<std::string> lines =
      drawing_area_lines({s.field_width, s.field_height, e.drawing.border, s.origin_x, s.origin_y,
                          s.field_centre_x, s.field_centre_y, s.f_factor, s.viewing_distance});
  // A setting equal to the constant leaves no line: sw 6.0 writes nothing, 6.5 writes SW.
  if (s.sw != 6.0f) lines.push_back(fmt_readable("(A,F10.4)", {"SW ", s.sw}));
  if (s.kf != 1.0f) lines.push_back(fmt_readable("(A,F10.4)", {"KF ", s.kf}));
  if (s.bst != 0) lines.push_back(fmt_readable("(A,I5)", {"BST ", s.bst}));
  return lines;
}

std::vector<std::string> settings_section(const Engine& e) {
  std::vector<std::string> lines;
  const Settings& s = e.settings;
  // The three values share one line, so a change in one writes them all.
  if (s.udst_u0 != 0.0f || s.udst_u1 != 0.08f || s.udst_type != 0)
    lines.push_back(fmt_readable("(A,2F10.5,I4)", {"UDST", s.udst_u0, s.udst_u1, s.udst_type}));
  if (s.spst != 3) lines.push_back(fmt_readable("(A,I5)", {"SPST", s.spst}));
  if (s.bsf != 0) lines.push_back(fmt_readable("(A,I5)", {"BSF ", s.bsf}));
  // Written unconditionally, unlike its neighbours.
  lines.push_back(fmt_readable("(A,I5)", {"PR  ", s.pr}));
  if (s.ortp != 0) lines.push_back(fmt_readable("(A,I5)", {"ORTP", s.ortp}));
  if (s.tfl != 0) lines.push_back(fmt_readable("(A,I5)", {"TFL ", s.tfl}));
  // Compared with a tolerance: 1.5405 is within 0.001 of 1.54 and leaves no line, 1.542 is
  // written.
  if (std::fabs(s.wfkt - 1.54f) > 0.001f)
    lines.push_back(fmt_readable("(A,F10.5)", {"WFKT", s.wfkt}));
  if (s.disp > 0) lines.push_back(fmt_readable("(A,F10.5)", {"DISP", s.disp}));
  // Macros enter the section only when msav is 1; otherwise editing one does not change these
  // lines.
  if (s.msav == 1)
    for (std::string& line : macro_definitions(e.macros)) lines.push_back(std::move(line));
  // Mode 1 writes its tolerance even at 0.01, since the line also records the mode; mode 0 needs a
  // line only for another tolerance.
  if (s.glp_mode == 1) {
    lines.push_back(fmt_readable("(A,F10.5)", {"NGLP", s.glp_tol}));
  } else if (s.glp_mode == 0 && s.glp_tol != 0.01f) {
    lines.push_back(fmt_readable("(A,F10.5)", {"GLP ", s.glp_tol}));
  }
  const ModelState& m = e.model;
  for (const BondPair& p : m.bond_pairs)
    if (p.user)
      lines.push_back(
          fmt_readable("(A,A,A,A,F8.4)", {"FMDP ", quote_text(std::string(p.a.data(), 2)), " ",
                                          quote_text(std::string(p.b.data(), 2)), p.distance}));
  if (m.default_distance != 2.7f || m.hydrogen_distance != 1.2f)
    lines.push_back(fmt_readable("(A,2F8.4)", {"FMDD", m.default_distance, m.hydrogen_distance}));
  if (e.drawing.plot_mode == kStereoSorted) lines.emplace_back("HF;BF;ECHO '... stpu'");
  if (e.drawing.plot_mode == kSingleSorted) lines.emplace_back("BF;ECHO '... epu'");
  return lines;
}

namespace {

StructureFileContent file_content(const Engine& e) {
  StructureFileContent c{e.structures,   e.structure_drawings, e.drawing, e.settings.npen,
                         e.style_blocks, e.model.orientation,  e.geometry};
  c.spst = e.settings.spst;
  c.tensor_lines = e.settings.tfl != 0;
  c.view_tolerance = e.settings.glp_tol;
  c.drawing_area = drawing_area_section(e);
  c.settings = settings_section(e);
  return c;
}

std::string work_text(const StructureFileContent& c) {
  std::string text;
  auto add = [&text](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
  };
  // The closing line is left empty so that it cannot make two texts differ.
  add(structure_file_lines(c, ""));
  // The file leaves out a second structure without atoms and operations; its cell and title
  // are work all the same.
  add(title_section(c.structures[1]));
  add(cell_section(c.structures[1], c.structures[0]));
  return text;
}

}  // namespace

std::vector<std::string> structure_file(const Engine& e, std::string_view last) {
  return structure_file_lines(file_content(e), last);
}

// The initializers are positional and must follow the member order of WorkCopy.
WorkCopy copy_work(const Engine& e) {
  WorkCopy w{e.structures,       e.structure_drawings,    e.drawing,
             e.settings.npen,    e.style_blocks,          e.model.orientation,
             e.geometry,         e.settings.spst,         e.settings.tfl != 0,
             e.settings.glp_tol, drawing_area_section(e), settings_section(e)};
  return w;
}

std::string work_text(const Engine& e) {
  return work_text(file_content(e));
}

// Has to fill the same fields as file_content; one set in only one of them could make unchanged
// work compare as different.
std::string work_text(const WorkCopy& w) {
  StructureFileContent c{w.structures,   w.drawings,    w.drawing, w.pen,
                         w.style_blocks, w.orientation, w.geometry};
  c.spst = w.spst;
  c.tensor_lines = w.tensor_lines;
  c.view_tolerance = w.view_tolerance;
  c.drawing_area = w.drawing_area;
  c.settings = w.settings;
  return work_text(c);
}

}  // namespace latix
