#include "files/opened.h"

namespace vendrix::shell {

// Hand-over of files is not built yet: nothing is collected or opened.

std::vector<std::string> collect_command_line_files(const std::vector<std::string>& /*args*/,
                                                    const std::optional<std::string>& /*cwd*/) {
  return {};
}

std::vector<std::string> collect_second_instance_files(const std::vector<std::string>& /*args*/,
                                                       const std::string& /*cwd*/) {
  return {};
}

void handle_opened_paths(App& /*app*/, const std::vector<std::string>& /*paths*/) {}

}  // namespace vendrix::shell
