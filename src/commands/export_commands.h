// The writers of files for other programs: SCIF (CIF, module 81) and SXS (SHELX, module 56).
// Their rows are beside the readers'; both write to the unit of files for other programs.
#pragma once

namespace latix {

class Engine;

void write_cif_file(Engine& e);
void write_shelx_file(Engine& e);

}  // namespace latix
