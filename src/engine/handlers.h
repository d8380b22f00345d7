// Declarations of the module handlers routed by modules.cpp.
#pragma once

namespace latix {

class Engine;

// Writes " Command 'NAME' not available in this version." and ends the command silently.
void not_available(Engine& e);

void unit_name_handler(Engine& e);  // module 64: OFN
void lattice_type_handler(Engine& e);          // module 8: GTY
void structure_output_handler(Engine& e);      // module 13: OZ, OS
void cell_handler(Engine& e);                  // module 20: Z, TZ, TZUR, RZ, ZTAK, XZ ...
void symmetry_input_handler(Engine& e);        // module 21: SY
void symmetry_output_handler(Engine& e);       // module 22: OSY
void symmetry_completion_handler(Engine& e);   // module 28: GRTS, C, EDS
void atom_entry_handler(Engine& e);            // module 41: S, SE, ES
void symmetry_table_handler(Engine& e);        // module 61: ST, STA

}  // namespace latix
