#include "frontend/console/console_frontend.h"

#include <unistd.h>

#include <csignal>

namespace latix {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void on_sigint(int) {
  g_interrupt = 1;
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), echo_(!::isatty(::fileno(in))), interactive_(::isatty(::fileno(out))) {
  if (!interactive_) std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
}

ConsoleFrontEnd::~ConsoleFrontEnd() {
  std::fflush(out_);
}

void ConsoleFrontEnd::install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

int ConsoleFrontEnd::poll() {
  if (g_interrupt) {
    g_interrupt = 0;
    return kInterruptCode;
  }
  return 0;
}

void ConsoleFrontEnd::graphics(PrimitiveCall& primitive) {
  // Pictures are not shown on a terminal; pointer input is answered with a cancel.
  if (primitive.kind == Primitive::kPointerInput) {
    primitive.payload = PointerAnswer{0, 0, kPointerCancel};
  }
}

void ConsoleFrontEnd::write_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  if (interactive_) std::fflush(out_);
}

int ConsoleFrontEnd::read_line(std::string& line) {
  std::fflush(out_);
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  g_interrupt = 0;  // an interrupt typed at the prompt has nothing to stop
  if (!any) return kReadEndOfInput;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 80) line.resize(80);
  if (echo_ && !line.empty()) write_line(line);
  return kReadLine;
}

}  // namespace latix
