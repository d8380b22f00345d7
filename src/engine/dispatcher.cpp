// The command loop: prompt, read a command name, find its row, run its handler, continue as
// the row says, report errors.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace latix {

// Units 5 and 6 are left alone. Only a close can move the input here, and only when close_unit
// names a unit to read from next.
void Engine::unit_switch(int u, bool close) {
  if (u == 5 || u == 6) return;
  int next = 0;
  if (close) {
    next = close_unit(u);
  } else {
    open_unit_number(u);
  }
  if (error != 0) return;
  if (next != 0) {
    // Both copies must change: kRead1 reloads settings from options, so a unit set in settings
    // alone would be lost there.
    settings.unit_numbers.input = next;
    options.input_unit = next;
    reader_options(options);
  }
}

void Engine::leave_command_files() {
  // Closes the nested inputs from the innermost outwards; the bottom entry of the stack stays.
  while (units.stack.size() > 1) {
    int u = units.stack.back();
    units.stack.pop_back();
    close_unit_file(u);
  }
  input_changed(settings.unit_numbers.input, 5);
  options.input_unit = 5;
  discard_line();
}

// A state machine: kE checks the rest of the line, kNext sorts by error (negative is a silent
// abort, positive is reported), kReset clears up. Returns true for a restart and false once
// end_program has run.
bool Engine::command_loop() {
  enum class L { kRead1, kRead2, kRead3, kE, kNext, kReset, kExit };
  L at = L::kRead1;
  while (true) {
    switch (at) {
      case L::kRead1:
        settings.unit_numbers.input = options.input_unit;
        settings.unit_numbers.display = options.display_unit;
        reader.echo_unit = options.echo_unit;
        pending_record_load = -1;
        reader_options(options);
        [[fallthrough]];
      // An empty line goes back to kRead3, past this refill, so only blank lines in a row use up
      // the budget.
      case L::kRead2: blank_budget = 100; [[fallthrough]];
      case L::kRead3: {
        if (settings.unit_numbers.input != 5 && poll_interrupt() == kInterruptCode) {
          // poll_interrupt has set error to -1; left standing, it would send the next command to
          // kReset.
          error = 0;
          leave_command_files();
          display(" Interrupted.");
          at = L::kRead1;
          break;
        }
        std::string prompt = std::to_string(cur) + ">$";
        Word name = Word::of_text("    ");
        int n = read(name, "AR", prompt);
        // Blank and comment lines of a command file are skipped without using up the budget.
        if (reader.in_unit == 5 && --blank_budget <= 0) {
          // From a budget of 100, 99 reads in a row pass and the hundredth ends the program.
          for (int i = 0; i < 20; ++i) display(" LXMAIN2370 - Too much blank lines.");
          at = L::kExit;
          break;
        }
        if (n < 0) {
          unit_switch(settings.unit_numbers.input, true);
          at = L::kNext;
          break;
        }
        if (n == 0) {
          at = L::kRead3;
          break;
        }
        command_name = upper(name.as_text4());
        const CommandRow* row = commands.find(std::string_view(command_name.data(), 4));
        if (!row) {
          show_error_marker();
          display(" No such command '" + to_string(command_name) + "'.");
          at = L::kReset;
          break;
        }
        command_code = row->code;
        ++commands_run;
        After after = row->after;
        // A flow handler chooses the continuation itself; otherwise the row's fixed one holds.
        if (row->flow) {
          after = row->flow(*this);
        } else if (row->run) {
          row->run(*this);
        } else if (row->run_with) {
          row->run_with(*this, row->arg);
        } else {
          commands.not_available(*this);
        }
        switch (after) {
          case After::kEndCheck: at = L::kE; break;
          case After::kNext: at = L::kNext; break;
          case After::kReadOptions: at = error == 0 ? L::kRead1 : L::kNext; break;
          case After::kExit: at = L::kExit; break;
          case After::kRestart: return true;
        }
        break;
      }
      case L::kE:
        if (error < 0) {
          at = L::kReset;
          break;
        }
        if (error == 0) end_of_command();
        at = L::kNext;
        break;
      case L::kNext:
        if (error < 0) {
          at = L::kReset;
        } else if (error == 0) {
          at = L::kRead2;
        } else {
          report_error();
          // report_error zeroes error unless its budget has run out, so a value still positive
          // here means exit.
          at = error > 0 ? L::kExit : L::kReset;
        }
        break;
      case L::kReset:
        error = 0;
        // A pending load or import reads on after an error; only when neither does are the line
        // and the macro levels dropped.
        if (pending_record_load > 0 && commands.continue_record_load(*this)) {
          at = L::kNext;
          break;
        }
        if (commands.continue_import(*this)) {
          at = L::kRead2;
          break;
        }
        discard_line();
        macro_depth = 0;
        macro_level = 0;
        at = L::kRead2;
        break;
      case L::kExit: end_program(); return false;
    }
  }
}

}  // namespace latix
