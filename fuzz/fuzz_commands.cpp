// libFuzzer target: the input is a list of command lines for the engine (at most 64 lines of
// 80 characters). The engine runs in a working folder of its own that is emptied after every
// input; while it runs, files can be written only below that folder (a write to an absolute
// path or through ".." is refused), graphic files are refused, and the end of the lines ends
// the run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "fuzz_folder.h"
#include "fuzz_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_fuzz_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size && lines.size() < 64; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (line.size() < 80) {
      line += c == '\0' ? ' ' : c;
    }
  }
  if (!line.empty() && lines.size() < 64) lines.push_back(line);
  {
    FuzzFrontEnd fe(lines);
    fe.end_with_end_of_input = true;
    latix::Engine engine(fe, latix::all_commands());
    g_guard = true;
    engine.run();
    g_guard = false;
  }
  empty_fuzz_folder();
  return 0;
}
