// What a module file needs to list its commands: the row types. A module defines
//   constexpr CommandRow kRows[] = {{"NAME", code, handler}, ...};
//   extern const ModuleRows kSomeModule{module, kRows};
// and src/commands/modules.cpp lists kSomeModule.
#pragma once

#include "core/command_rows.h"
