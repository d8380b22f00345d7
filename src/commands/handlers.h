// What every command module may answer when a command is not built.
#pragma once

namespace latix {

class Engine;

// Writes " Command 'NAME' not available in this version." and ends the command silently.
void not_available(Engine& e);

}  // namespace latix
