// Command-layer entries of the cell and symmetry commands that other handlers call directly
// (without prompting): they take their values as arguments and write and report as the
// commands do.
#pragma once

#include <string>
#include <string_view>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

struct ReaderState;

class Engine;

// After the cell of the current structure changed: the view is recomputed and the position
// caches of both structures are invalidated.
void cell_changed(Engine& e);
// Z: reads the cell constants of the current structure.
void enter_cell_constants(Engine& e);

// The basis transformation of TZ (centring: TZC) with the matrix t (columns = new basis vectors
// in old fractional coordinates). False when it was refused.
bool transform_basis(Engine& e, const Mat3& t, bool centring);

// Appends one operation given in symbolic form to the current structure (as SY does).
bool append_symmetry_text(Engine& e, std::string_view text);
// Takes a symmetry text typed straight after a command (characters of the symbolic form up to
// the first other character) and moves the reader past it; false when none follows.
bool take_inline_symmetry_text(ReaderState& r, std::string& text);

// The symbolic listing line of operation k ("  2)  -X, -Y, 1/2+Z", or the twelve numbers and
// the error code when it has no symbolic form). A symbolic form replaces the stored operation
// by its snapped values.
std::string symmetry_listing_line(SymOp& op, int k);

}  // namespace latix

#include "model/atom_code.h"
#include "model/atom_entry.h"
#include "model/generator.h"

namespace latix {

// Resolves a typed code as the decoder does; on failure writes the decoder's message
// ("ZVDEK0061 - Illegal atom number:" or "ZVDEK0088 - Illegal code (no. of symmetry):") and ends
// the command.
bool decode_code(Engine& e, int32_t typed, ResolvedCode& out);

// Work area of the code decoder: five slots of a code and a fractional position, the parts of
// the last code decoded, and its Cartesian and view-frame coordinates.
struct DecoderSlots {
  std::array<int32_t, 5> code{};
  std::array<Vec3, 5> position{};
  int32_t atom = 1;
  std::array<int32_t, 3> digit{5, 5, 5};
  int32_t op = 1;
  Vec3 cartesian{0, 0, 0};
  Vec3 view{0, 0, 0};
};

// The decoder on the work area `d` of its caller, slot j = 1..5, with a mode that is a sum
// of flags applied in this order: 32 takes the code of code-list entry `list_index`, 16 resolves
// the code in slot j as typed; 8 puts its position into slot j; 4 gives the view-frame and 2 the
// Cartesian coordinates; 1 writes the parts back into slot j as a code. On failure the result is
// the identity copy of atom 1, the message is written and the command ends (false).
enum DecodeFlags : int {
  kDecodeEncode = 1,
  kDecodeCartesian = 2,
  kDecodeView = 4,
  kDecodePosition = 8,
  kDecodeTyped = 16,
  kDecodeListEntry = 32
};
bool decode(Engine& e, DecoderSlots& d, int mode, int slot, int32_t list_index = 0);

// The OC line of code-list entry i (1-based) of the current structure.
void display_code_entry(Engine& e, int32_t i);

// Code n (from 1) of the group of codes; 0 when it holds fewer.
int32_t group_code(const Engine& e, int n);

// Output and interrupt hooks of the generator for the engine's display.
GeneratorHooks generator_hooks(Engine& e);
// Hands a generator error to the engine (tag ADD); true when the run ended without one.
bool report_generation(Engine& e, const GenerateResult& r);
// A generator request with the GLP and AO settings of the engine.
GenerateRequest generator_request(const Engine& e);

// Sphere generation around a fractional point for atoms from..to (distances dmin..dmax).
GenerateRequest sphere_request(const Engine& e, const Structure& s, const Vec3& centre,
                               int32_t from, int32_t to, float dmin, float dmax);

// Pair table lookup of the maximum bonding distance for two names.
float bond_distance(const Engine& e, const Text4& a, const Text4& b);

// The shortest centre-neighbour distance of the last distance table (1000 when none).
float table_shortest_distance(Engine& e, int32_t c1, int32_t c2, int32_t n1, int32_t n2, float dmax,
                              float dmin);

}  // namespace latix
