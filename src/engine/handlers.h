// Declarations of the module handlers routed by modules.cpp.
#pragma once

namespace latix {

class Engine;

// Writes " Command 'NAME' not available in this version." and ends the command silently.
void not_available(Engine& e);

void unit_name_handler(Engine& e);  // module 64: OFN
void view_handler(Engine& e);       // module 11: K, KUP (the view)
void point_handler(Engine& e);      // module 9: PT (the point register)
void plot_list_handler(Engine& e);  // module 7: ATF (atom style blocks)
void lattice_type_handler(Engine& e);          // module 8: GTY
void structure_output_handler(Engine& e);      // module 13: OZ, OS
void cell_handler(Engine& e);                  // module 20: Z, TZ, TZUR, RZ, ZTAK, XZ ...
void symmetry_input_handler(Engine& e);        // module 21: SY
void symmetry_output_handler(Engine& e);       // module 22: OSY
void symmetry_completion_handler(Engine& e);   // module 28: GRTS, C, EDS
void atom_entry_handler(Engine& e);            // module 41: S, SE, ES
void symmetry_table_handler(Engine& e);        // module 61: ST, STA
void spacegroup_symbol_handler(Engine& e);     // module 31: HMS, RG, TRSY, HMSO
void extended_symbol_handler(Engine& e);       // module 69: EHMS
void init_handler(Engine& e);                  // module 73: INIT
void determination_handler(Engine& e);         // module 75: RGS
void code_list_handler(Engine& e);             // module 3: ACI, SCI, EN, ACIM ...
void generation_handler(Engine& e);            // module 4: ATB, AKB, AKS, AU ...
void sorting_handler(Engine& e);               // module 24: SRTT, SRT, SRTC ...
void structure_file_handler(Engine& e);        // module 37: PUT, PUTC, QK, QT ...
void distance_table_handler(Engine& e);        // module 39: ATAB, WTAB
void bond_pair_handler(Engine& e);             // module 68: OFMD, FMDP, FMDR, FMDD

}  // namespace latix
