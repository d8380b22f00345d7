// SCIF and SXS: the current structure as a CIF or SHELX file on the unit of files for other
// programs (unit 7). The file is written whole before it replaces an older one.
#include "commands/export_commands.h"

#include <string>
#include <vector>

#include "engine/engine.h"
#include "formats/cif_export.h"
#include "formats/shelx_export.h"

namespace latix {

namespace {

// Opens the unit afresh (asking for the file name), writes the lines, closes it and says what
// was written.
void write_export(Engine& e, const char* command, const std::vector<std::string>& lines,
                  size_t atoms) {
  const int unit = e.settings.unit_numbers.punch;
  if (e.unit_is_open(unit)) e.close_unit(unit);
  e.error = 0;
  e.open_unit_number(unit);
  if (e.error != 0 || !e.unit_is_open(unit)) return;
  const UnitFile* f = e.find_unit_file(unit);
  const std::string name = f ? f->name : std::string();
  const bool written = e.write_unit_file(unit, lines, false);
  if (e.unit_is_open(unit)) e.close_unit(unit);
  if (written)
    e.display(" " + std::string(command) + " - " + std::to_string(atoms) + " atoms written to " +
              name + ".");
}

}  // namespace

void write_cif_file(Engine& e) {
  const Structure& s = e.current();
  write_export(e, "SCIF", cif::cif_lines(s), cif::exported_atoms(s).size());
}

void write_shelx_file(Engine& e) {
  const Structure& s = e.current();
  write_export(e, "SXS", shelx_lines(s, e.settings.wavelength), cif::exported_atoms(s).size());
}

}  // namespace latix
