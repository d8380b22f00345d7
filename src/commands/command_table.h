// The command table: every command row of every module, in code order (the order HELP lists
// them), built once from the modules' rows.
#pragma once

#include <string_view>
#include <vector>

#include "core/command_rows.h"
#include "engine/command_set.h"

namespace latix {

inline constexpr int kCommandCount = 579;

// All rows, ascending by code; rows sharing a code keep their module's order.
const std::vector<const CommandRow*>& command_rows();

// Looks up a blank-padded or trimmed name (already upper-cased); nullptr when unknown.
const CommandRow* find_command(std::string_view name);

// The modules whose rows make the table, ascending by module number.
std::span<const ModuleRows* const> command_modules();

// The table and the passes of all modules, as every engine of the program is given them.
const CommandSet& all_commands();

}  // namespace latix
