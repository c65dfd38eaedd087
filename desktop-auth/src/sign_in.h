// The sign-in listener a sign-in holds between its start and the browser's
// return: `start_oauth_listener`, `await_oauth_redirect` and
// `cancel_oauth_listener` act on one of these.
//
// Each start begins a new attempt with a cancel flag of its own. A cancel
// reaches the newest attempt only, and a cancel that names a port reaches it
// only when the port is that attempt's, so neither a cancel left over from an
// earlier sign-in nor the clean-up of a cancelled one can end a newer one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "loopback.h"
#include "result.h"

namespace vendrix::auth {

struct OAuthListenerInfo {
  std::string redirect_uri;
  std::uint16_t port = 0;
};

class SignInListeners {
 public:
  explicit SignInListeners(std::string product, LoopbackTimings timings = {})
      : product_(std::move(product)), timings_(timings) {}

  // Opens a new listener; a listener still held from an earlier start is closed.
  Result<OAuthListenerInfo> start();

  // Takes the listener and waits for the redirect (blocking; the lock is not
  // held meanwhile). Without a listener: "No sign-in is in progress.".
  Result<std::string> await_redirect();

  // Cancels the newest attempt (with a port: only when it is that attempt's):
  // a waiting redirect ends with "SIGN_IN_CANCELLED", a listener not yet
  // taken is closed.
  void cancel(std::optional<std::uint16_t> port = std::nullopt);

  // Whether a listener is held and not yet taken by a wait.
  bool holds_listener() const;

 private:
  struct Attempt {
    std::uint16_t port = 0;
    std::atomic<bool> cancel_requested{false};
  };

  const std::string product_;
  const LoopbackTimings timings_;
  mutable std::mutex mutex_;  // held only to put, take or drop, never across a wait
  std::unique_ptr<LoopbackListener> listener_;
  std::shared_ptr<Attempt> newest_;
};

}  // namespace vendrix::auth
