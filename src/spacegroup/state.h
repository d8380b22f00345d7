// Private state of the space-group handlers: the setting option of the symbol loader and the
// whole state of the space-group detection program. It lives for the whole run in the engine.
#pragma once

#include <array>
#include <string>

#include "model/numeric.h"
#include "spacegroup/analysis.h"

namespace latix {

class Engine;

inline constexpr int kRgsMaxOps = 192;

// One operation of the detection program's table with its analysis.
struct RgsOp {
  Mat3 w;
  Vec3 t{0, 0, 0};
  int type = 1;  // 0: analysis failed
  int flag = 0;  // 1: intrinsic translation present
  std::array<int, 3> axis{0, 0, 0};
  Vec3 location{0, 0, 0};
  Vec3 glide{0, 0, 0};
};

enum class SearchState { kNone, kSearching, kFound, kRetry, kFailed };

struct RgsState {
  bool initialised = false;
  // cell and metric
  std::array<float, 6> cell{10, 10, 10, 90, 90, 90};
  bool cell_given = false;
  Orthogonalisation metric;
  // operations; ops[0] is operation 1, the identity
  std::array<RgsOp, kRgsMaxOps> ops;
  int count = 1;
  // accumulated transformation and origin
  Mat3 p;
  Vec3 origin{0, 0, 0};
  // result
  int number = 0;
  std::string symbol = std::string(12, ' ');
  Vec3 result_shift{0, 0, 0};
  SearchState state = SearchState::kNone;
  // settings
  int more = 0;
  float tolv = 0.5f, tolp = 0.5f, tola = 4.0f;
  bool first_setting = false;
  int rpfl = 1;
  bool mono_permutation = false;
  bool origin_fixed = false;
  int given = 0;  // group given with RG/IDG/SPG; -1 while RG or MKG generates
  bool batch = false;
  int a_flag = 1;
  bool quiet = false;
  int error = 0;
  int attempts = 0;  // identifications of the current run
  bool batch_result = false;  // a batch run wrote the result file for the main program
};

struct SpaceGroupState {
  int setting_option = 0;  // HMSO
  RgsState rgs;
};

// The engine's space-group state, created on first use.
SpaceGroupState& spacegroup_state(Engine& e);

}  // namespace latix
