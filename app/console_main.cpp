// latix-console [file]: the engine with a terminal front end.
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "frontend/console/console_frontend.h"

int main(int argc, char** argv) {
  latix::ConsoleFrontEnd front_end(stdin, stdout);
  latix::ConsoleFrontEnd::install_interrupt_handler();
  latix::Engine engine(front_end, argc > 1 ? std::string(argv[1]).substr(0, 80) : std::string());
  return engine.run();
}
