// Command-layer entries of the chemistry modules that other handlers run directly (without
// prompting): they take their values as arguments, change the current structure and the view,
// and set the engine's error as the commands do.
#pragma once

#include <cstdint>

namespace latix {

class Engine;

// GNZL run by another command (n1 = n2 = 2 for FZ). False when refused (error set).
bool outline_cell(Engine& e, int32_t n1, int32_t n2);

// MINO run by another command: the three parameters become the saved ones, then the search
// runs. False when it ended with an error (set).
bool minimum_overlap(Engine& e, float step, int32_t rings, float dist);

}  // namespace latix
