// Handlers shared by the command modules.
#pragma once

namespace latix {

class Engine;

// Writes " Command 'NAME' not available in this version." and ends the command silently.
void not_available(Engine& e);

void spacegroup_symbol_handler(Engine& e);  // HMS, RG, TRSY, HMSO
void extended_symbol_handler(Engine& e);    // EHMS
void init_handler(Engine& e);               // INIT
void determination_handler(Engine& e);      // RGS

}  // namespace latix
