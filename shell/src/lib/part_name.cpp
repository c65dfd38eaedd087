/*
 * Reads a part header into a PartName by splitting it at the first two spaces, and answers nothing
 * when a piece or the bounds do not fit.
 */
#include "lib/part_name.h"

#include <algorithm>
#include <charconv>

namespace vendrix::shell {
namespace {

bool is_part_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// from_chars takes no sign or leading space for an unsigned type and reports overflow, and the end
// check refuses trailing text: "7" gives 7, while "+7", " 7" and "7x" give nothing.
std::optional<std::size_t> number(std::string_view text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PartName> read_part_name(std::string_view header, std::size_t most_parts) {
  const std::size_t first = header.find(' ');
  // A third space stays in the count text, where number refuses it.
  const std::size_t second = first == std::string_view::npos ? first : header.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  PartName name;
  name.id = std::string(header.substr(0, first));
  const auto index = number(header.substr(first + 1, second - first - 1));
  const auto count = number(header.substr(second + 1));
  if (!is_part_id(name.id) || !index || !count) return std::nullopt;
  name.index = *index;
  name.count = *count;
  if (name.count < 2 || name.count > most_parts || name.index >= name.count) return std::nullopt;
  return name;
}

}  // namespace vendrix::shell
