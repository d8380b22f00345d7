// Texts written into command lines so that the reader takes them back as they were.
#pragma once

#include <string>
#include <string_view>

namespace latix {

// Text in apostrophes, an apostrophe inside doubled.
std::string quote_text(std::string_view text);

}  // namespace latix
