// Files of other programs that the program loads by their extension: CIF files through LCIF,
// SHELX instruction files through SXL.
#pragma once

#include <string>
#include <string_view>

namespace latix {

// The command line that loads a file of another program: "LCIF 'name'" for *.cif, "SXL 'name'"
// for *.ins and *.res (any case); empty for every other name. The name is read as the name of
// the data-file unit, which must not be open yet.
std::string import_command_line(std::string_view file_name);

}  // namespace latix
