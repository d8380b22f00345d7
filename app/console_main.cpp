// latix-console [file]: the engine with a terminal front end.
#include <cstdio>
#include <string>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/console/console_frontend.h"

int main(int argc, char** argv) {
  latix::ConsoleFrontEnd front_end(stdin, stdout);
  latix::ConsoleFrontEnd::install_interrupt_handler();
  latix::Engine engine(front_end, latix::all_commands(),
                       argc > 1 ? std::string(argv[1]).substr(0, 80) : std::string());
  front_end.set_unsaved_check([&engine] { return engine.changed_since_saved(); });
  // With prompting off the reader writes no question; a person at a terminal still sees it.
  engine.read_observer = [&engine, &front_end](std::string_view, std::string_view prompt) {
    if (!engine.reader.dialog && engine.reader.in_unit == 5) front_end.silent_prompt(prompt);
  };
  return engine.run();
}
