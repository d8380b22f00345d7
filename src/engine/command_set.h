// What the engine asks of the commands above it: the command table and the few passes that
// belong to the command modules. The commands hand one set to every engine they run in
// (all_commands(), src/commands/command_table.h); a test may hand a smaller one.
#pragma once

#include <string_view>

#include "core/command_rows.h"

namespace latix {

class Engine;

struct CommandSet {
  // Looks up a blank-padded or trimmed name (already upper-cased); nullptr when unknown.
  const CommandRow* (*find)(std::string_view name) = nullptr;
  // The same question answered yes or no (a file's kind is judged by the names it starts with).
  bool (*names_command)(std::string_view word) = nullptr;
  // What a command whose handler is not built answers.
  void (*not_available)(Engine& e) = nullptr;
  // The set-up passes of the modules that keep per-structure tables, run after the
  // per-structure reset.
  void (*set_up_structure)(Engine& e) = nullptr;
  // After an error: the next record of a pending record-file load is taken (true), or the
  // CIF reading goes on with its next generated line (true).
  bool (*continue_record_load)(Engine& e) = nullptr;
  bool (*continue_import)(Engine& e) = nullptr;
};

}  // namespace latix
