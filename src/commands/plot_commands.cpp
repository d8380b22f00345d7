// The drawing area (BF, AF, ZF, UR, OZB, HF, DF, XZF) and the plot commands (STP, GP, STPU,
// EPU, D, RDRW, DRET; G and GG through the named calls): the page a structure is drawn on and
// the pictures, single or stereo pairs, drawn on it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/plot_execution.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/sorting.h"

namespace latix {

namespace {

constexpr const char* kAreaTooSmall = "ZVFKTR0141 - X or Y of the drawing area becomes too smal l.";

constexpr Params kFactor{"FE", "Factor?$"};
constexpr Params kArea{"3FE", "x,y,border?$"};
constexpr Params kOrigin{"2FE", "x,y?$"};
constexpr Params kCirclePoints{"2IAIF2IE", "npnts,iaxis,name,Iext.,r,istrt,iend?$"};
constexpr Params kNextAnswer{"AR", "$"};
constexpr Params kRotationSteps{"JGA2IE", "Axis,degr.,EPU/STPU,opt1,opt2? $"};

// The record holds the plot mode and the half-area flag beside the sizes, so restoring it also
// restores whether the area counts as halved. Scale and origin are not part of it.
AreaRecord current_area(const Engine& e) {
  return {e.settings.field_width, e.settings.field_height, e.drawing.border, e.drawing.plot_mode,
          e.drawing.half_field};
}
void set_area(Engine& e, const AreaRecord& a) {
  e.settings.field_width = a.width;
  e.settings.field_height = a.height;
  e.drawing.border = a.border;
  e.drawing.plot_mode = a.plot_mode;
  e.drawing.half_field = a.half_field;
}
void send_area(Engine& e) {
  e.draw(Primitive::kDrawingArea,
         DrawingArea{e.settings.field_width, e.settings.field_height, e.drawing.border});
}
void refuse_small_area(Engine& e) {
  e.display(kAreaTooSmall);
  e.abort_silently();
}

// Best fit of the page to the picture of the current structure (and the other one with plot
// option 2): what is drawn, outlines, ellipsoids and labels included, fills the area inside its
// border. False when the command stopped with an error.
bool best_fit(Engine& e) {
  const PlotSettings settings = plot_settings(e);
  const Page& page = settings.page;
  DrawnBox box;
  auto extend = [&](const Structure& s, const StructureDrawing& d) {
    // `first_code_of_set` is an index into `codes`, so an empty code list fails here too (0 >= 0)
    // and the fit never works on a box without contents.
    if (s.first_code_of_set >= static_cast<int32_t>(s.codes.size())) {
      e.fail(Routine::FKTR, 60, kMsgScale);
      return false;
    }
    add_drawn_extent(settings, s, d, s.first_code_of_set, box);
    return true;
  };
  if (!extend(e.current(), e.current_drawing())) return false;
  if (e.settings.plt == 2 && !e.other().codes.empty() && !extend(e.other(), e.other_drawing()))
    return false;
  // The box is in model units, not yet scaled. The ranges are copied because the text rules below
  // may still raise `ymax`.
  float xmin = box.xmin, xmax = box.xmax, ymin = box.ymin, ymax = box.ymax;
  // Texts placed above their atoms widen the range upward.
  const Structure& s = e.current();
  for (const PlotRule& rule : e.current_drawing().group_list) {
    const auto* t = rule.as<TextRule>();
    if (t == nullptr || rule.disabled()) continue;
    const ResolvedCode r = resolve_code(s, t->c1);
    if (r.problem != CodeProblem::kNone) {
      e.fail(Routine::FKTR, 120, kMsgCodeInvalid);
      return false;
    }
    const Vec3 v = view_frame(s, code_position(s, r.parts));
    // A text whose depth gives no perspective factor is skipped and does not affect the range.
    const std::optional<float> q = page.perspective(v[2]);
    if (q) ymax = std::max(ymax, *q * (v[1] + t->height) + 0.2f * e.drawing.border);
  }
  // The lower bound keeps the divisions below defined when the picture has no extent in one
  // direction, as with a single point or a straight row.
  const float rx = std::max(xmax - xmin, 0.00001f), ry = std::max(ymax - ymin, 0.00001f);
  const float w = e.settings.field_width, h = e.settings.field_height, b = e.drawing.border;
  // The tighter direction decides, and the origin then centres the box. Area 20 by 15, border 1,
  // box x -2..4 and y -1..3: min(18/6, 13/4) = 3, origin (7, 4.5). The picture then spans x 1..19,
  // exactly inside the border, and y 1.5..13.5.
  const float factor = std::min((w - 2 * b) / rx, (h - 2 * b) / ry);
  e.drawing.scale = factor;
  e.settings.origin_x = (w - (xmin + xmax) * factor) / 2;
  e.settings.origin_y = (h - (ymin + ymax) * factor) / 2;
  return true;
}

void fit_drawing(Engine& e) {
  best_fit(e);
}

void scale_drawing(Engine& e) {
  float f = 1.0f;
  if (!read_or_stop(e, kFactor, f)) return;
  const float product = e.drawing.scale * f;
  // Written as a negated test so that NaN is refused along with zero and negative products. The
  // factor multiplies the present scale, so a factor of 2 given twice enlarges four times; a
  // refused one leaves the scale as it was.
  if (!(product > 0) || !std::isfinite(product)) {
    e.fail(Routine::FKTR, 200, kMsgRange);
    return;
  }
  e.drawing.scale = product;
}

void set_drawing_area(Engine& e) {
  float w = e.settings.field_width, h = e.settings.field_height, b = e.drawing.border;
  if (!read_or_stop(e, kArea, w, h, b)) return;
  const AreaRecord old = current_area(e);
  // The sum is finite only if all three numbers are. Twice the border must be less than either
  // side, or best_fit would have no room to fill: width 10 with border 5 is refused.
  if (!(w > 0) || !(h > 0) || !(b >= 0) || !std::isfinite(w + h + b) || 2 * b >= w || 2 * b >= h) {
    set_area(e, old);
    refuse_small_area(e);
    return;
  }
  // The former area is kept for XZF only once the new one has passed the checks, so a refused ZF
  // does not disturb the kept record. Scale and origin stay as they are; ZF does not refit the
  // drawing.
  e.drawing.saved = old;
  e.settings.field_width = w;
  e.settings.field_height = h;
  e.drawing.border = b;
  send_area(e);
}

void set_drawing_origin(Engine& e) {
  float x = e.settings.origin_x, y = e.settings.origin_y;
  if (!read_or_stop(e, kOrigin, x, y)) return;
  e.settings.origin_x = x;
  e.settings.origin_y = y;
}

void list_area(Engine& e) {
  const Settings& s = e.settings;
  const DrawingState& d = e.drawing;
  e.displayf("(A,F7.2,A,F7.2,A,F6.2,A)", {"Drawing area:", s.field_width, " cm by", s.field_height,
                                          " cm;", d.border, " cm border"});
  e.displayf("(A,F6.2,A,F6.2,A,F7.3,A)",
             {"Origin:", s.origin_x, ",", s.origin_y, "; Scaling factor:", d.scale, " cm/A"});
  // The viewing distance is held in model units; multiplying by the scale gives centimetres on the
  // page.
  e.displayf("(A,E10.3,A,F6.2,A)", {"Viewing distance:", s.viewing_distance * d.scale,
                                    " cm; size of chars:", s.sh, " A"});
}

// The area side that HF and DF change (the height in vertical format), the scale and the
// origin change by f.
void field_change(Engine& e, float f) {
  // Only one side and the origin along it change, while the scale applies to both directions. With
  // f = 0.5 in horizontal format, width 20, origin x 8 and scale 3 become 10, 4 and 1.5. The
  // border keeps its width.
  Settings& s = e.settings;
  if (s.stpo != 0) {
    s.field_height *= f;
    s.origin_y *= f;
  } else {
    s.field_width *= f;
    s.origin_x *= f;
  }
  e.drawing.scale *= f;
  send_area(e);
}

void halve_area(Engine& e) {
  e.drawing.plot_mode = kStereoSorted;
  // On an area already halved, HF only selects the plot mode, so repeating it does not shrink the
  // page again.
  if (e.drawing.half_field != 0) return;
  e.drawing.half_field = 1;
  const Settings& s = e.settings;
  const float side = s.stpo != 0 ? s.field_height : s.field_width;
  // The border is not halved with the side, so it must still fit twice into the half: side 20 with
  // border 5 is refused, since 10 >= 10.
  if (2 * e.drawing.border >= side / 2) {
    refuse_small_area(e);
    return;
  }
  field_change(e, 0.5f);
}

void double_area(Engine& e) {
  e.drawing.plot_mode = kSingleSorted;
  // Doubling only undoes a halving; on a full area DF just selects the sorted single picture.
  if (e.drawing.half_field != 1) return;
  e.drawing.half_field = 0;
  field_change(e, 2.0f);
}

void exchange_area(Engine& e) {
  // A swap, so a second XZF brings back the first area. Plot mode and half-area flag travel with
  // the sizes, which lets HF and DF judge the exchanged area correctly.
  const AreaRecord now = current_area(e);
  set_area(e, e.drawing.saved);
  e.drawing.saved = now;
  send_area(e);
}

// Sorts the code list by depth, far atoms first, then applies the ordering pairs.
void sort_by_depth(Engine& e) {
  Structure& s = e.current();
  sort_codes_by_coordinate(s, 2, true);
  s.invalidate_positions();
  // The pairs must come after the sort, which would otherwise undo the order they ask for.
  apply_ordering_pairs(s, e.model.ordering_pairs);
}

// A picture in plot mode 1 (stereo pair), 3 (sorted stereo pair) or 4 (sorted single picture).
void draw_picture(Engine& e, int32_t mode) {
  DrawingState& d = e.drawing;
  const Settings& s = e.settings;
  // The mode is stored so that RDRW can repeat the picture.
  d.plot_mode = mode;
  d.fill = mode != kStereo;
  // A negative `ortp` suppresses the pair: a stereo mode then gives one picture, with no shift and
  // no turn of the view.
  const bool scene = s.ortp < 0;
  const bool stereo = !scene && (mode == kStereo || mode == kStereoSorted);
  // The two pictures lie one full field apart, side by side or, in vertical format, one above the
  // other. After HF the field is half as large, so the pair takes up the area that was there
  // before.
  const Point2 shift = s.stpo != 0 ? Point2{0, s.field_height} : Point2{s.field_width, 0};
  if (s.plt != 0) e.draw(Primitive::kBeginPicture);
  if (scene) e.draw(Primitive::kSceneSize, SceneSize{s.viewing_distance});
  if (stereo) {
    e.draw(Primitive::kShiftOrigin, shift);
    // The turns of a pair must add up to zero so that the view is left as it was found. With `sw`
    // = 6 they are -3 before the first picture, +6 before the second and -3 at the end; if the
    // first picture fails, +3 undoes the first turn at once.
    rotate_view(e, 2, -0.5f * s.sw);
  }
  // Sorting has to follow the turn, because depth is measured in the turned view. For the same
  // reason a sorted pair is sorted again before its second picture.
  if (mode != kStereo) sort_by_depth(e);
  run_plot_executor(e);
  if (stereo) {
    if (e.error == 0) {
      e.draw(Primitive::kShiftOrigin, Point2{-shift.x, -shift.y});
      rotate_view(e, 2, s.sw);
      if (mode == kStereoSorted) sort_by_depth(e);
      run_plot_executor(e);
      rotate_view(e, 2, -0.5f * s.sw);
    } else {
      rotate_view(e, 2, 0.5f * s.sw);
    }
  }
  e.draw(Primitive::kEndPicture);
}

// HF and DF set the plot mode too, so RDRW after HF draws a sorted pair even if the last picture
// was a single one. Without a mode or without codes nothing is drawn and no error is raised.
After redraw(Engine& e) {
  if (e.drawing.plot_mode != kNoPlot && !e.current().codes.empty())
    draw_picture(e, e.drawing.plot_mode);
  return After::kEndCheck;
}

// The point register turned about screen axis `axis` (1..3) through the view centre.
void turn_point(Engine& e, int axis, float degrees) {
  // The cyclic choice gives every axis the same sense of rotation: axis 1 turns (y, z), axis 2 (z,
  // x), axis 3 (x, y). About axis 3, 90 degrees takes (1, 0) to (0, 1).
  const size_t i = static_cast<size_t>(axis % 3), j = static_cast<size_t>((axis + 1) % 3);
  const float a = degrees * kRadiansPerDegree, c = std::cos(a), sn = std::sin(a);
  Vec3 v = e.model.point_view;
  const float vi = v[i], vj = v[j];
  v[i] = c * vi - sn * vj;
  v[j] = sn * vi + c * vj;
  set_point_view(e, v);
}

// GP: pseudo-atoms on a circle of the point register about a screen axis.
void make_circle_points(Engine& e) {
  Structure& s = e.current();
  int32_t points = 0, axis = 3, ext0 = 1, start = 1, last = 0;
  Text4 name = text4("UNDF");
  float radius = 0.3f;
  const int n = read_params(e, kCirclePoints, points, axis, name, ext0, radius, start, last);
  if (read_failed(e, n)) return;
  // `counts[4]` belongs to the last pair of the type string, start and end. The typed end counts
  // only when both were given; otherwise the circle runs to its last point.
  const int32_t end = e.reader.counts[4] >= 2 ? last : points;
  // At least two points also keeps the division for the step angle defined. The limit 9900 leaves
  // the numbers up to 9999 for counting on within the four characters of `ext`.
  if (points < 2 || ext0 < 0 || ext0 > 9900 || axis < 1 || axis > 3) {
    e.fail(Routine::PLTO, 100, kMsgParams);
    return;
  }
  int32_t ext = ext0;
  // Points before `start` turn the register but make no atom. With 6 points, start 3 and end 5 the
  // step is 60 degrees and atoms appear at 120, 180 and 240 degrees. No turn follows the last
  // point, so the register stays there.
  for (int32_t k = 1; k <= std::max(end, 1); ++k) {
    if (e.poll_interrupt() == 27) return;
    if (k >= start) {
      if (s.atom_count >= kMaxAtoms) {
        e.fail(Routine::PLTO, 120, kMsgParamsFull);
        return;
      }
      Atom& a = s.atom(++s.atom_count);
      a = Atom{};
      a.set_position(e.model.point);
      a.set_name(to_string(name));
      a.ext = text4(std::to_string(ext++));
      a.r = radius;
    }
    if (k < end) turn_point(e, axis, 360.0f / static_cast<float>(points));
  }
  s.invalidate_positions();
}

// The view turned about a Cartesian axis through the view centre: O := O R.
void rotate_view_about(Engine& e, const Vec3& axis, float degrees) {
  const float len = length(axis);
  // An axis of zero length (or NaN) has no direction, and the view stays unchanged. The matrix
  // below needs a unit vector.
  if (!(len > 0)) return;
  const Vec3 u{axis[0] / len, axis[1] / len, axis[2] / len};
  const float a = degrees * kRadiansPerDegree, c = std::cos(a), sn = std::sin(a), t = 1 - c;
  Mat3 r;
  r(0, 0) = c + u[0] * u[0] * t;
  r(0, 1) = u[0] * u[1] * t - u[2] * sn;
  r(0, 2) = u[0] * u[2] * t + u[1] * sn;
  r(1, 0) = u[1] * u[0] * t + u[2] * sn;
  r(1, 1) = c + u[1] * u[1] * t;
  r(1, 2) = u[1] * u[2] * t - u[0] * sn;
  r(2, 0) = u[2] * u[0] * t - u[1] * sn;
  r(2, 1) = u[2] * u[1] * t + u[0] * sn;
  r(2, 2) = c + u[2] * u[2] * t;
  // The turn stands on the right, so it acts on Cartesian coordinates before the orientation does:
  // the axis is fixed in the structure, unlike the screen axes of rotate_view. For axis (0, 0, 1)
  // and 90 degrees the rows of `r` are (0, -1, 0), (1, 0, 0), (0, 0, 1).
  e.model.orientation = e.model.orientation * r;
  update_views(e);
}

// The answer after a picture of a rotation sequence: the next item of the line when it holds
// more, else a whole line (an empty one included). Its first four characters count.
bool next_answer(Engine& e, std::string& a) {
  const ReaderState& r = e.reader;
  bool more = false;
  // Only a non-blank character in the unread part counts; trailing blanks still lead to a fresh
  // line being asked for.
  for (int c = std::max(r.pos, 0); c < r.last_col && c < static_cast<int>(r.line.size()); ++c)
    if (r.line[static_cast<size_t>(c)] != ' ') more = true;
  if (more) {
    Text4 typed = text4("");
    const int n = read_params(e, kNextAnswer, typed);
    if (n < 0) return false;
    a = n == 0 ? std::string() : to_string(typed);
  } else if (!e.read_answer_line(a, "$")) {
    return false;
  }
  // The cut to four characters comes before the blanks are removed, so leading blanks use up
  // places: " -2" gives "-2", but four blanks followed by "9" give an empty answer.
  a = std::string(rtrim(a.substr(0, std::min<size_t>(a.size(), 4))));
  while (!a.empty() && a.front() == ' ') a.erase(a.begin());
  return true;
}

// D and DRET (once): turn the view step by step and draw after each step.
void turn_and_draw(Engine& e, int32_t once) {
  int32_t axis = 2, refit_option = 0, option2 = 0;
  float degrees = 10.0f;
  Text4 kind = text4("E");
  if (!read_or_stop(e, kRotationSteps, axis, degrees, kind, refit_option, option2)) return;
  // Only the first letter matters, in either case: S draws a sorted pair, anything else a sorted
  // single picture.
  const bool sorted_pair = upper(kind).front() == 'S';
  const bool refit = refit_option != 0;
  if (axis < 1 || axis > 4) {
    e.fail(Routine::PLTO, 500, kMsgParams);
    return;
  }
  if (e.current().codes.empty()) {
    e.fail(Routine::PLTO, 510, kMsgMissingCodes);
    return;
  }
  for (int step = 0; step < 100000; ++step) {
    if (axis == 4) {
      // The codes are checked inside the loop because an answer of 4 can switch to this axis in
      // the middle of a sequence.
      const int32_t c1 = group_code(e, 1), c2 = group_code(e, 2);
      if (c1 == 0 || c2 == 0) {
        e.fail(Routine::PLTO, 520, kMsgMissingCodes);
        return;
      }
      const Structure& s = e.current();
      const Vec3 p1 = code_position(s, c1), p2 = code_position(s, c2);
      // The difference of the fractional positions is made Cartesian first, as rotate_view_about
      // expects. If both codes share one position the view does not turn, but the picture is still
      // drawn.
      rotate_view_about(e, s.basis * Vec3{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]}, degrees);
    } else {
      rotate_view(e, axis, degrees);
    }
    // The extent of the picture changes with the view, so the fit is repeated after each turn and
    // before drawing.
    if (refit && !best_fit(e)) return;
    draw_picture(e, sorted_pair ? kStereoSorted : kSingleSorted);
    if (once != 0 || e.error != 0) return;
    std::string a;
    if (!next_answer(e, a)) {
      e.abort_silently();
      return;
    }
    // An empty answer repeats the turn with the same axis and angle. Starting from 10 degrees, "-"
    // gives -10 and a second "-" gives 10 again, while "3" sets axis 3 with +10 and "-3" axis 3
    // with -10, whatever the sign was before.
    if (a.empty()) continue;
    if (a == "-") {
      degrees = -degrees;
    } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '4') {
      axis = a[0] - '0';
      degrees = std::fabs(degrees);
    } else if (a.size() == 2 && a[0] == '-' && a[1] >= '1' && a[1] <= '4') {
      axis = a[1] - '0';
      degrees = -std::fabs(degrees);
    } else {
      if (a == "9") e.inject_line("VDGC;");
      return;
    }
  }
}

constexpr CommandRow kAreaRows[] = {
    {"BF", 2901, fit_drawing, After::kEndCheck, {"", "", "fit the drawing to the area"}},
    {"AF", 2902, scale_drawing, {kFactor, "scale the drawing by a factor"}},
    {"ZF", 2903, set_drawing_area, {kArea, "set the drawing area (cm)"}},
    {"UR", 2904, set_drawing_origin, {kOrigin, "set the origin of the drawing (cm)"}},
    {"OZB", 2905, list_area, After::kEndCheck, {"", "", "list the drawing area"}},
    {"HF", 2906, halve_area, After::kEndCheck, {"", "", "halve the drawing area"}},
    {"DF", 2907, double_area, After::kEndCheck, {"", "", "double the drawing area"}},
    {"XZF", 2908, exchange_area, After::kEndCheck, {"", "", "exchange with the kept area"}},
};

// The number in a row is handed to the handler as its second argument, which is how draw_picture
// gets its mode and turn_and_draw its `once`. RDRW names no After value because redraw returns it.
constexpr CommandRow kPlotRows[] = {
    {"STP", 3401, draw_picture, kStereo, {"", "", "draw a stereo pair"}, After::kEndCheck},
    {"GP", 3402, make_circle_points, {kCirclePoints, "make points on a circle"}},
    {"STPU",
     3403,
     draw_picture,
     kStereoSorted,
     {"", "", "draw a sorted stereo pair"},
     After::kEndCheck},
    {"EPU", 3404, draw_picture, kSingleSorted, {"", "", "draw the structure"}, After::kEndCheck},
    {"D", 3405, turn_and_draw, 0, {kRotationSteps, "turn and draw step by step"}},
    {"RDRW", 3406, redraw, {"", "", "draw again in the last plot mode"}},
    {"DRET", 3407, turn_and_draw, 1, {kRotationSteps, "one turn and draw"}},
};

}  // namespace

// True means that the call was carried out, as opposed to the "not done" of calls still pending. A
// fit that fails is reported through e.fail, not through this result.
bool fit_drawing_area(Engine& e) {
  best_fit(e);
  return true;
}

bool execute_plot(Engine& e, bool stereo_pair) {
  draw_picture(e, stereo_pair ? kStereoSorted : kSingleSorted);
  return true;
}

extern const ModuleRows kDrawingAreaModule{29, kAreaRows};
extern const ModuleRows kPlotCommandModule{34, kPlotRows};

}  // namespace latix
