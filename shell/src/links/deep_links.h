// The deep-link plug-in: the links of the program's own URL scheme that start
// the program or reach it through a second launch. It keeps the current link
// and tells its listeners of new ones; what a link means is the listeners'
// business (project links, the person-check return).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::shell {

class DeepLinks {
 public:
  // Listeners receive the new links as the text of a JSON list of URLs.
  using Listener = std::function<void(const std::string& payload)>;

  explicit DeepLinks(std::vector<std::string> schemes);

  // Reads the program's own arguments at start-up: a link counts only when it
  // is the single argument after the program.
  void take_start_arguments(const std::vector<std::string>& args);

  // The current links (the start-up link until a later one replaces it); none
  // when the program has seen no link.
  std::optional<std::vector<std::string>> current() const;

  // A second launch's arguments: a lone link becomes the current link and is
  // passed to every listener at once, on the calling thread.
  void handle_second_launch(const std::vector<std::string>& args);

  void listen(Listener listener);

  // Whether text is an absolute URL of one of the registered schemes.
  bool is_link(std::string_view text) const;

 private:
  // The lone link among args (after the program), if any.
  std::optional<std::string> lone_link(const std::vector<std::string>& args) const;

  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
  std::vector<Listener> listeners_;
};

}  // namespace vendrix::shell
