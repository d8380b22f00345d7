// libFuzzer target of the record file: the input is a record file, which a program loads entry
// by entry with LCFF. Loading turns records into command lines, so the target also checks that
// no record ran a command of its own: the second structure, its title set before the load,
// keeps it, the first stays current, and the program reaches the line after the loads (unless
// it ended for too many errors, as the error limit ends any run). The engine writes only below
// its folder (LATIX_FUZZ_DIR or a new one in /tmp), as in the command target.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  {
    std::ofstream f("in.cff", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  FuzzFrontEnd fe({"ndlg", "ns 2", "t 'kept'", "ns 1", "open 1 in.cff", "lcff", "lcff", "lcff",
                   "oa", "otf", "os", "echo 'alive'"});
  fe.end_with_end_of_input = true;
  {
    latix::Engine engine(fe, latix::all_commands());
    g_guard = true;
    engine.run();
    g_guard = false;
    auto said = [&fe](std::string_view line) {
      return std::find(fe.output.begin(), fe.output.end(), line) != fe.output.end();
    };
    if (!said("ZVERR0119 - Too many errors. Exit.") &&
        (!said("alive") || engine.cur != 1 || engine.structures[1].title.rfind("kept", 0) != 0))
      std::abort();  // a record ran a command
  }
  empty_fuzz_folder();
  return 0;
}
