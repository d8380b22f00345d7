/*
 * Doubles inner apostrophes and adds outer ones: it's becomes 'it''s'.
 */
#include "model/quoting.h"

namespace latix {

std::string quote_text(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

}  // namespace latix
