// GET and the program argument load a file by what it holds: commands run, a CIF or SHELX file
// goes to its reader, and any other file (a PDB file, a binary file ...) is refused before a
// line of it is read, so that its lines never run as commands.
#include "engine/load_by_kind.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "engine/engine.h"
#include "formats/file_kind.h"

namespace latix {

FileKind judge_file(const std::string& path, const CommandSet& commands) {
  return file_kind(path, commands.names_command);
}

bool reads_as_commands(Engine& e, int u, const std::string& name_before) {
  const UnitFile* file = e.find_unit_file(u);
  if (file == nullptr) return true;
  const std::string name = file->name;
  const FileKind kind = judge_file(name, e.commands);
  const bool reader = kind == FileKind::kCif || kind == FileKind::kShelx;
  if (!reader && !refused(kind)) return true;

  // The unit opened for the file is given back before anything is read from it.
  std::vector<int>& open = e.units.open;
  open.erase(std::remove(open.begin(), open.end(), u), open.end());
  if (!e.units.stack.empty() && e.units.stack.back() == u) e.units.stack.pop_back();
  e.detach_unit_file(u);
  e.units.current_name = name_before;
  if (refused(kind)) {
    e.display(refusal_line(name, kind));
    e.abort_silently();
    return false;
  }

  // The reader takes the file on the data-file unit; an earlier file there is finished with.
  const int data = e.settings.unit_numbers.data;
  const std::vector<int>& stack = e.units.stack;
  if (data == 6 || std::find(stack.begin(), stack.end(), data) != stack.end()) {
    e.display(fmt("(A,I5,A)", {"VAZERE0146 - Unit-No.", data, " not allowed."}));
    e.abort_silently();
    return false;
  }
  if (e.unit_is_open(data)) e.close_unit(data);
  if (!e.open_unit(data, Engine::OpenKind::kDataFile, name, true)) return false;
  e.inject_line(kind == FileKind::kCif ? "LCIF" : "SXL");
  return false;
}

}  // namespace latix
