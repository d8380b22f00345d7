// Finding molecules (FM, FMA): from a first atom, the copies of the atoms within bonding
// distance are added to the code list entry by entry, residue by residue. The commands, the
// box search (FZ) and the follow-ups live in src/commands/molecule_finder_commands.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/generator.h"
#include "model/structure.h"

namespace latix {

// The first two characters of the types of atoms n1..n2 in order of first appearance (at most
// 12; hydrogen only when it takes part), and whether the types are interleaved.
struct TypeList {
  std::vector<std::string> types;
  bool interleaved = false;
};
TypeList type_list(const Structure& s, int32_t n1, int32_t n2, bool with_h);

// One search of FM, FMA or FZ: its entries in the code list and its atoms.
struct MoleculeRun {
  int32_t start = 1;  // first entry of the run (1-based)
  int32_t residues = 0;
  bool polymeric = false;
  int32_t first = 0, n1 = 0, n2 = 0;  // atom range
  TypeList types;
  int32_t mask = 0;  // the follow-ups to run
};

// What the residue search works with: the pair table of bonding distances, the generator's
// settings (GLP, AO) and hooks, and the search limit (FMMC; below 1 counts as 1).
struct ResidueSearch {
  const ModelState& model;
  GenerateRequest settings;
  GeneratorHooks hooks;
  int32_t limit = 150;
};

// How the residue search ended.
struct ResidueGrowth {
  enum Status {
    kDone,
    kNoStart,         // atoms n1..n2 are all hydrogen: nothing to start from
    kLimited,         // the search limit stopped it (the entries found stay)
    kCodesFull,       // the code list is full
    kGeneratorError,  // `generator` holds the error
  } status = kDone;
  GenerateResult generator;
  bool residue_missing = false;  // kDone: fewer residues than the one asked for were found
};

// The residue search of FM and FMA on s from entry run.start on, over atoms run.n1..run.n2
// (hydrogen atoms only as ends unless `with_h`). With res_no > 0 the search stops after that
// many residues and only residue res_no stays (unless fewer were found).
ResidueGrowth grow_residues(Structure& s, MoleculeRun& run, int32_t res_no, bool with_h,
                            const ResidueSearch& search);

}  // namespace latix
