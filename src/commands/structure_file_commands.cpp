// Module 37: the structure-file writer (PUT, PUTC, PUKC, SRGS, QK and the section commands).
#include <cstdio>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "drawing/plot_file_lines.h"
#include "engine/engine.h"
#include "engine/session_file.h"

namespace latix {

namespace {

// Writes structures as lines of commands to the unit e.model.file_unit, which QAE selects. PUT,
// PUTC and PUKC build their lines in memory first and hand them over in one call, SRGS does the
// same on the punch unit, and the Q commands add single sections or lines to the file unit. QRW
// and QBS move the end of the output back. Commands that list codes refresh the positions before
// they read them.
constexpr Params kCommandLine{"19AE", "Command(s)?$"};
constexpr Params kFileUnit{"IE", "No?$"};
constexpr Params kLineCount{"IE", "Number?$"};
constexpr Params kEntries{"2JR", "from,to (Nos in code list)?$"};

void write_lines(Engine& e, int unit, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) e.output_line(unit, line);
}

// Closes the unit when open and opens it again through the unit routine (which asks for the
// file name). False when the command must stop.
bool reopen(Engine& e, int unit) {
  // An open unit is closed first, since opening is what brings up the question for a file name.
  if (e.unit_is_open(unit)) e.close_unit(unit);
  // Cleared so that the test below sees the outcome of this opening and not an older error.
  e.error = 0;
  e.open_unit_number(unit);
  return e.error == 0 && e.unit_is_open(unit);
}

void close(Engine& e, int unit) {
  if (e.unit_is_open(unit)) e.close_unit(unit);
}

// PUT, PUTC (new_file 1). A file that replaces another is written whole before it takes the old
// one's place; a failed write leaves the old file as it was and the structures unsaved.
void put_structures(Engine& e, int32_t new_file) {
  const int unit = e.model.file_unit;
  if (new_file != 0 || !e.unit_is_open(unit)) {
    // PUTC asks for a new file each time. PUT gets here when its unit is closed and goes on if
    // opening leaves no error.
    if (!(new_file != 0 ? reopen(e, unit) : (e.open_unit_number(unit), e.error == 0))) return;
  }
  // PUT appends, PUTC does not, and the two end their output with different closing commands.
  const bool written = e.write_unit_file(
      unit, structure_file(e, new_file != 0 ? "CLSE ; DLG" : "EAE 5 ; DLG"), new_file == 0);
  // PUTC closes its file whether or not the write succeeded; PUT leaves the unit open, so that the
  // next PUT adds to the same file.
  if (new_file != 0) close(e, unit);
  if (written) e.mark_saved();
}

void write_space_group_input(Engine& e) {
  const int unit = e.settings.unit_numbers.punch;
  // This output goes to the punch unit, so the structure file on the file unit stays open and
  // unchanged.
  if (!reopen(e, unit)) return;
  const Structure& s = e.current();
  const Cell& c = s.cell;
  // The cell stands in the first line, the symmetry operations follow one to a line, and EOF ends
  // the input.
  std::vector<std::string> lines{
      fmt("(A,3F10.5,3F10.4,A)", {"Z", c.a, c.b, c.c, c.alpha, c.beta, c.gamma, "; ES 1 192"})};
  for (std::string& line : operation_lines(s)) lines.push_back(std::move(line));
  lines.emplace_back("EOF");
  e.write_unit_file(unit, lines, false);
  close(e, unit);
}

void write_cartesian_file(Engine& e) {
  const int unit = e.model.file_unit;
  if (!reopen(e, unit)) return;
  std::vector<std::string> lines;
  for (int k = 0; k < 2; ++k) {
    Structure& s = e.structures[static_cast<size_t>(k)];
    // The second structure is left out when it has neither operations nor atoms; the first gets
    // its heading even when empty.
    if (k == 1 && s.op_count == 0 && s.atom_count == 0) break;
    lines.emplace_back(k == 0 ? "NDLG" : "NS;");
    lines.emplace_back("NPCK");
    // code_positions runs parallel to codes and has to be brought up to date before it is indexed.
    refresh_positions(s);
    // The first code of the set is 1-based and may be below 1. A value of 3 starts at index 2, and
    // the line then shows i + 1, the entry number 3 again.
    for (size_t i = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1); i < s.codes.size();
         ++i) {
      const int32_t code = s.codes[i];
      // The atom number is forced into the table, so that an odd code cannot index outside it.
      const int32_t atom = std::clamp(code_atom(code), 1, kMaxAtoms);
      const Atom& a = s.atom(atom);
      const Vec3 v = view_frame(s, s.code_positions[i]);
      lines.push_back("AKRT (" + format_int(static_cast<int32_t>(i + 1), 4) + ") " + name_field(a) +
                      fmt("(3F10.5,F10.4,I5)", {v[0], v[1], v[2], a.r, a.colour}));
    }
  }
  lines.emplace_back("CLSE ; DLG");
  e.write_unit_file(unit, lines, false);
  close(e, unit);
}

void write_command_line(Engine& e) {
  std::array<Text4, 19> words;
  words.fill(text4(""));
  if (!read_or_stop(e, kCommandLine, words)) return;
  std::string line;
  // The words hold four characters each, so the line has at most 76; they are joined with nothing
  // between them.
  for (const Text4& w : words) line += to_string(w);
  e.output_line(e.model.file_unit, line);
}

void set_file_unit(Engine& e) {
  // The answer is read into a copy, so a refused number leaves the present unit in force.
  int32_t u = e.model.file_unit;
  if (!read_or_stop(e, kFileUnit, u)) return;
  if (u < 1 || u > 99) {
    e.displayf("(A,I5,A)", {"VAZERE0146 - Unit-No.", u, " not allowed."});
    e.abort_silently();
    return;
  }
  e.model.file_unit = u;
}

// QRW: the output unit starts again from its first line.
void rewind_output(Engine& e) {
  e.rewind_unit(e.model.file_unit);
}

// QBS: the last lines written to the output unit are taken back.
void step_back_in_file(Engine& e) {
  int32_t count = 1;
  if (!read_or_stop(e, kLineCount, count)) return;
  UnitFile* f = e.find_unit_file(e.model.file_unit);
  // Acts on a file opened for writing; in other cases, and for a count below 1, the command ends
  // without a change.
  if (!f || f->mode != UnitFile::Mode::kWrite || !f->fp || count <= 0) return;
  // Lines may still be in the write buffer. Without the flush the second handle below would not
  // see them.
  std::fflush(f->fp);
  std::vector<std::string> lines;
  if (std::FILE* in = std::fopen(f->name.c_str(), "r")) {
    std::string line;
    // c is an int because fgetc returns EOF outside the range of characters; in a char it could be
    // mistaken for a byte of the file.
    for (int c; (c = std::fgetc(in)) != EOF;) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    // A last line without a newline counts as a line too.
    if (!line.empty()) lines.push_back(line);
    std::fclose(in);
  }
  // Of 10 lines a count of 3 keeps the first 7; a count of 10 or more keeps none.
  lines.resize(lines.size() > static_cast<size_t>(count) ? lines.size() - static_cast<size_t>(count)
                                                         : 0);
  std::fclose(f->fp);
  // The file is emptied and the kept lines are written again, which leaves the writing position
  // behind the last of them for the output that follows.
  f->fp = std::fopen(f->name.c_str(), "w");
  if (!f->fp) return;
  for (const std::string& line : lines) {
    std::fputs(line.c_str(), f->fp);
    std::fputc('\n', f->fp);
  }
}

void write_code_coordinates(Engine& e) {
  Structure& s = e.current();
  int32_t typed_from = s.first_code_of_set, typed_to = static_cast<int32_t>(s.codes.size());
  if (!read_or_stop(e, kEntries, typed_from, typed_to)) return;
  // The typed range is cut to the list: 0,99 with 12 codes writes entries 1 to 12. A range wholly
  // outside writes nothing and gives no message.
  const int32_t from = std::max(typed_from, 1);
  const int32_t to = std::min(typed_to, static_cast<int32_t>(s.codes.size()));
  refresh_positions(s);
  for (int32_t i = from; i <= to; ++i) {
    const int32_t code = s.codes[static_cast<size_t>(i - 1)];
    const Atom& a = s.atom(std::clamp(code_atom(code), 1, kMaxAtoms));
    const Vec3 p = view_frame(s, s.code_positions[static_cast<size_t>(i - 1)]);
    e.output_line(e.model.file_unit,
                  fmt("(3F15.6,A,A)", {p[0], p[1], p[2], "    ", atom_label(a)}));
  }
}

}  // namespace

namespace {

// The section commands write one section of the current structure to the file unit.
template <std::vector<std::string> (*Section)(const Structure&)>
void write_section(Engine& e) {
  // The section function is a template argument, which turns each plain section into a handler
  // without a wrapper of its own.
  write_lines(e, e.model.file_unit, Section(e.current()));
}
void write_atoms(Engine& e) {
  write_lines(e, e.model.file_unit, atom_section(e.current(), e.settings.tfl != 0));
  // The style blocks cover both structures, so they are written with one of them only; writing the
  // atoms of both in turn then gives the blocks once.
  if (e.cur == 1)
    write_lines(e, e.model.file_unit,
                style_block_section(e.structures, e.structure_drawings, e.style_blocks));
}
void write_drawing_area(Engine& e) {
  write_lines(e, e.model.file_unit, drawing_area_section(e));
}
void write_cell(Engine& e) {
  // The section is built from the current cell and that of the other structure together.
  write_lines(e, e.model.file_unit, cell_section(e.current(), e.other()));
}
void write_view_centre(Engine& e) {
  write_lines(e, e.model.file_unit, view_centre_section(e.current(), e.settings.glp_tol));
}
void write_orientation(Engine& e) {
  write_lines(e, e.model.file_unit, orientation_section(e.model.orientation));
}
void write_displacements(Engine& e) {
  write_lines(e, e.model.file_unit, displacement_section(e.current(), e.settings.spst));
}
void write_plot_rules(Engine& e) {
  write_lines(e, e.model.file_unit, plot_rule_lines(e.current_drawing().group_list));
}

// The row of a command that opens a file carries the file-name question of the unit as its prompt:
// unit 12 for the structure file, 7 for SRGS.
constexpr CommandRow kRows[] = {
    {"QK", 3701, write_command_line, {kCommandLine, "write a command line to the structure file"}},
    {"QPK", 3702, write_plot_rules, {"", "", "write the drawing rules"}},
    {"QORT", 3703, write_orientation, {"", "", "write the view orientation"}},
    {"QC", 3704, write_section<code_section>, {"", "", "write the code list"}},
    {"QT", 3705, write_section<title_section>, {"", "", "write the title"}},
    {"QZB", 3706, write_drawing_area, {"", "", "write the drawing area"}},
    {"QRW", 3707, rewind_output, {"", "", "rewind the structure-file unit"}},
    {"QA", 3708, write_atoms, {"", "", "write the atoms"}},
    {"QSY", 3709, write_section<symmetry_section>, {"", "", "write the symmetry"}},
    {"QAE", 3710, set_file_unit, {kFileUnit, "set the structure-file unit"}},
    {"QBS", 3711, step_back_in_file, {kLineCount, "step back in the structure file"}},
    {"QFK",
     3712,
     write_code_coordinates,
     {kEntries, "write the view coordinates of code-list entries"}},
    {"QZ", 3713, write_cell, {"", "", "write the cell"}},
    {"QUP", 3714, write_view_centre, {"", "", "write the view centre"}},
    {"QTF", 3715, write_displacements, {"", "", "write the displacement parameters"}},
    {"PUT",
     3720,
     put_structures,
     0,
     {kUnitName<12>, "append both structures to the structure file"}},
    {"PUTC",
     3721,
     put_structures,
     1,
     {kUnitName<12>, "write both structures to a new structure file"}},
    {"SRGS",
     3722,
     write_space_group_input,
     {kUnitName<7>, "write the symmetry for the space-group determination"}},
    {"PUKC", 3723, write_cartesian_file, {kUnitName<12>, "write a file of Cartesian coordinates"}},
};

}  // namespace

extern const ModuleRows kStructureFileModule{37, kRows};

}  // namespace latix
