// Named calls between modules. A command that needs the work of another module calls it here,
// by name and with typed arguments, never by module number. Modules that are not built yet
// answer through the same names (src/commands/pending_calls.cpp) and return false ("not done"),
// so their call sites stay as they are when the module lands.
#pragma once

#include <cstdint>
#include <optional>

#include "core/command_rows.h"

namespace latix {

class Engine;

// ---- set-up passes of one structure (after the per-structure reset) ----
void set_up_polyhedra(Engine& e);         // polyhedron rules
void set_up_plot_lists(Engine& e);        // exclusion list, line styles
void set_up_structure_search(Engine& e);  // search of symmetry in atom positions
void set_up_direction_list(Engine& e);
void set_up_program_inputs(Engine& e);  // writers of input files for other programs
void set_up_geometry(Engine& e);        // bond, volume and idealisation tables

// ---- drawing ----
// The best fit of the drawing area to the current structure and view (BF; H with a negative
// height, G, GG).
bool fit_drawing_area(Engine& e);
// A picture: the sorted stereo pair (GG, and G after STPU) or the single sorted picture.
bool execute_plot(Engine& e, bool stereo_pair);
// Runs the plot executor (EXPU, EXP). False when the command must stop.
bool expand_plot_lists(Engine& e);
// The colour c1 becomes c2 in the plot lists, the drawing rules and the polyhedra (XC).
bool exchange_colour(Engine& e, int32_t c1, int32_t c2);

// ---- group of codes, measurements ----
// Code n of the group of codes (0 when it holds fewer), after which the first code is dropped
// (the molecule geometry tools walk the group so).
int32_t take_group_code(Engine& e, int n);
// The last distance (L, AL, MDM): the default of distance prompts.
float last_distance(const Engine& e);
// The value that macros compare (set by L and AL).
float macro_comparison_value(const Engine& e);

// ---- best plane, comparison ----
// The best plane through the codes of the group of codes (weights: the atoms' radii), with the
// view turned onto it (EFTG without prompting). False when the fit failed (the error is set).
bool fit_plane_to_group(Engine& e);
// The origin displacement of the last comparison solution goes into the structures' origin
// records (the comparison's third sub-command). False when no comparison has left a solution.
bool apply_comparison_origin(Engine& e);

// ---- planes ----
// The vertices of the convex body bounded by planes e1..e2 around the code p, appended as new
// atoms (GESP without prompting). False when the search failed or was refused (the error is set).
bool find_vertices(Engine& e, int32_t p, int32_t e1, int32_t e2, float tol);

// ---- space groups ----
// The determination sub-program (RGS) with its option: 1 interactive, 2 batch.
void run_determination(Engine& e, int option);

// ---- listings ----
// The U listing of the structure-output module (IU runs it).
bool list_u(Engine& e);

// ---- polyhedra ----
// SF, OSF, QSF (entries -1, -2, -3 of the polyhedron module): nullopt when the module is not
// built, otherwise whether the command's end is to be checked.
std::optional<bool> polyhedron_entry(Engine& e, int entry);
// What SF reads first: the number of the style.
inline constexpr Params kPolyhedronStyleNumber{
    "IR", "No, cr,sr, cs,ss, cf,nf, dist, v1,v2,v3, w,nz,ns?$"};

// ---- record file ----
// LCFF with option 0, Y and SCFF; and the next record of a pending load (after an error).
bool load_record_file(Engine& e);
bool next_record(Engine& e);
bool save_record(Engine& e);
bool continue_record_load(Engine& e);

// ---- CIF reader ----
// A generated line of the CIF reader failed: the reading goes on with its V (true), unless too
// many have failed.
bool continue_import(Engine& e);

}  // namespace latix
