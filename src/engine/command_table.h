// The command table: 575 names, each with its code (module * 100 + sub-command).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace latix {

inline constexpr int kCommandCount = 575;

struct CommandEntry {
  const char* name;  // upper case, at most 4 characters
  int32_t code;
};

extern const std::array<CommandEntry, kCommandCount> kCommandTable;

// Looks up a blank-padded or trimmed name (already upper-cased). O(1) average.
std::optional<int32_t> find_command(std::string_view name);

}  // namespace latix
