/*
 * Finds a command's code by name through a hash index that the first lookup builds from
 * kCommandTable and later lookups share.
 */
#include "engine/command_table.h"

#include <cstring>
#include <unordered_map>

namespace latix {

namespace {

std::unordered_map<std::string_view, int32_t> make_index() {
  std::unordered_map<std::string_view, int32_t> index;
  index.reserve(kCommandCount * 2);
  // emplace keeps an entry already present, so a name listed twice would answer with its earlier
  // code.
  for (const CommandEntry& c : kCommandTable) index.emplace(c.name, c.code);
  return index;
}

}  // namespace

std::optional<int32_t> find_command(std::string_view name) {
  static const std::unordered_map<std::string_view, int32_t> index = make_index();
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

}  // namespace latix
