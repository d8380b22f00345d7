// What a module file needs to list its commands: the row types. A module defines
//   constexpr CommandRow kRows[] = {{"NAME", code, handler}, ...};
//   extern const ModuleRows kSomeModule{module, kRows};
// and src/engine/modules.cpp lists kSomeModule.
#pragma once

#include "engine/command_rows.h"
