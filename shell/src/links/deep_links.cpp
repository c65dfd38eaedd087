/*
 * Keeps the newest link of the registered schemes and passes later ones on. Start-up arguments and
 * a second launch go through the same lone-link test, but only a second launch calls the
 * listeners; a start-up link has to be read through current(). One mutex guards the current link
 * and the listener list.
 */
#include "links/deep_links.h"

#include <nlohmann/json.hpp>

#include "lib/url.h"

namespace vendrix::shell {

DeepLinks::DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

bool DeepLinks::is_link(std::string_view text) const {
  auto url = parse_url(text);
  if (!url) return false;
  for (const std::string& scheme : schemes_) {
    // parse_url lower-cases the scheme and this comparison is exact, so an entry of schemes_ must
    // be lower-case to match.
    if (url->scheme == scheme) return true;
  }
  return false;
}

std::optional<std::string> DeepLinks::lone_link(const std::vector<std::string>& args) const {
  if (args.size() != 2 || !is_link(args[1])) return std::nullopt;
  return args[1];
}

void DeepLinks::take_start_arguments(const std::vector<std::string>& args) {
  auto link = lone_link(args);
  if (!link) return;
  std::lock_guard lock(mutex_);
  current_ = std::vector<std::string>{*link};
}

std::optional<std::vector<std::string>> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void DeepLinks::handle_second_launch(const std::vector<std::string>& args) {
  auto link = lone_link(args);
  if (!link) return;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    current_ = std::vector<std::string>{*link};
    listeners = listeners_;
  }
  // Listeners run without the lock: they may ask for the current link.
  std::string payload = nlohmann::json::array({*link}).dump();
  for (const Listener& listener : listeners) listener(payload);
}

void DeepLinks::listen(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

}  // namespace vendrix::shell
