// Module 41: atom and structure entry. S, SE and ES work on the operation list.
#include "engine/engine.h"
#include "engine/handlers.h"
#include "model/model_commands.h"

namespace latix {

namespace {

// S: one operation as twelve numbers t1, s11, s12, s13, t2, ... s33.
void append_numeric_operation(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 12> v;
  SymOp identity;
  for (size_t i = 0; i < 12; ++i) v[i] = Word::of_real(identity.v[i]);
  int n = e.read(v, "12FE", "t1,s11,s12,s13, t2,...,s33?$");
  if (n < 0) {
    e.abort_silently();
    return;
  }
  // A short answer is refused before the count grows, so the operation list stays as it was.
  if (n < 12) {
    e.fail(Routine::FNIN, 216, kMsgParams);
    return;
  }
  if (s.op_count >= kMaxSymOps) {
    e.fail(Routine::FNIN, 226, kMsgSymFull);
    return;
  }
  // Slots count from 1, so the raised count is also the number of the new slot.
  SymOp& op = s.op(++s.op_count);
  for (size_t i = 0; i < 12; ++i) op.v[i] = v[i].as_real();
}

void set_operation_count(Engine& e) {
  Structure& s = e.current();
  int32_t n = s.op_count;
  if (e.read_int(n, "IE", "No?$") < 0) {
    e.abort_silently();
    return;
  }
  // Only the count moves. Raising it brings into use whatever the added slots hold.
  s.op_count = n < 0 ? 0 : (n > kMaxSymOps ? kMaxSymOps : n);
  s.clear_space_group();
}

void delete_operations(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  int n = e.read(v, "2IE", "from<,to>?$");
  if (n < 0) {
    e.abort_silently();
    return;
  }
  int from = v[0].as_int();
  int to = n >= 2 ? v[1].as_int() : from;
  // Clipping comes before the check, so 3,99 with 8 operations deletes 3 to 8, while a start
  // beyond the count is refused.
  if (to > s.op_count) to = s.op_count;
  if (n < 1 || from > to || from < 1 || from > s.op_count) {
    e.fail(Routine::FNIN, 259, kMsgParams);
    return;
  }
  int removed = to - from + 1;
  // Ascending order reads each slot before it is overwritten. Deleting 3 to 5 of 8 moves 6, 7, 8
  // to 3, 4, 5 and leaves a count of 5.
  for (int k = to + 1; k <= s.op_count; ++k) s.op(k - removed) = s.op(k);
  s.op_count -= removed;
  s.clear_space_group();
}

}  // namespace

void atom_entry_handler(Engine& e) {
  switch (e.subcommand) {
    case 11: append_numeric_operation(e); break;
    case 12: set_operation_count(e); break;
    case 13: delete_operations(e); break;
    default: command_not_available(e); break;
  }
}

}  // namespace latix
