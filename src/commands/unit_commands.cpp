// Module 64: the name of the current file (the units themselves are the engine's,
// src/engine/units.cpp).
#include "commands/module_rows.h"
#include "engine/engine.h"

namespace latix {

namespace {

void ofn(Engine& e) {
  e.show_current_name();
}
constexpr CommandRow kUnitNameRows[] = {
    {"OFN", 6401, ofn, {"", "", "show the name of the current file"}}};

}  // namespace

extern const ModuleRows kUnitNameModule{64, kUnitNameRows};

}  // namespace latix
