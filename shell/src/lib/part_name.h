// The name of one part of a body or an answer that crosses the channel as
// several requests: "<id> <index> <count>", the id chosen by the page
// (letters, digits and "-", at most 64), the index counted from 0.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::shell {

struct PartName {
  std::string id;
  std::size_t index = 0;
  std::size_t count = 0;
};

// Nothing unless the header reads so, with 2 <= count <= most_parts and
// index < count.
std::optional<PartName> read_part_name(std::string_view header, std::size_t most_parts);

}  // namespace vendrix::shell
