// libFuzzer target of the foreign-file readers: the input is a file. The judgement of its kind,
// the CIF tokenizer and the block plans read it directly; then a program reads it with LCIF and, as
// an instruction file, with SXL. The program works in a folder of its own (LATIX_FUZZ_DIR or a new
// one in /tmp).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "formats/cif_import.h"
#include "formats/cif_tokenizer.h"
#include "formats/file_kind.h"
#include "formats/shelx_reader.h"
#include "frontend/script/script_frontend.h"
#include "fuzz_folder.h"

namespace {

class FuzzFrontEnd : public latix::ScriptFrontEnd {
 public:
  using ScriptFrontEnd::ScriptFrontEnd;
  int graphic_file(std::string_view, int) override { return 1; }
};

void run(const std::vector<std::string>& lines) {
  FuzzFrontEnd fe(lines);
  fe.end_with_end_of_input = true;
  latix::Engine engine(fe, latix::all_commands());
  engine.run();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_fuzz_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  latix::file_kind_of(text.substr(0, latix::kFileKindHead),
                      [](std::string_view word) { return latix::find_command(word) != nullptr; });
  std::vector<latix::cif::Block> blocks;
  if (!latix::cif::parse(text, blocks))
    for (const latix::cif::Block& b : blocks) {
      latix::cif::BlockPlan p = latix::cif::plan_block(b);
      for (const std::string& l : p.atoms)
        if (l.size() > latix::cif::kCommandColumns) std::abort();
    }
  int binary = 0;
  latix::shelx::split_lines(text, binary);
  {
    std::ofstream f("in.cif", std::ios::binary);
    f << text;
  }
  run({"open 1 in.cif", "lcif", "oa"});
  run({"open 1 in.cif", "sxl", "oa"});
  std::error_code ec;
  std::filesystem::remove("in.cif", ec);
  return 0;
}
