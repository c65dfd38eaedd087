/*
 * Runs a sign-in in two steps: start binds a listener and parks it with a fresh attempt, then
 * await_redirect takes the listener, shares the attempt and blocks on them. cancel can be called
 * from another thread at either stage.
 */
#include "sign_in.h"

namespace vendrix::auth {

Result<OAuthListenerInfo> SignInListeners::start() {
  auto bound = bind_loopback(product_);
  if (!bound.ok()) {
    return Failure{FailureCode::Failed, "Could not start the sign-in listener: " + bound.failure().text};
  }
  std::unique_ptr<LoopbackListener> listener = std::move(bound.value());
  // Built before listener is moved away below.
  OAuthListenerInfo info{redirect_uri(*listener), listener->port()};
  auto attempt = std::make_shared<Attempt>();
  attempt->port = info.port;
  std::unique_ptr<LoopbackListener> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::move(listener_);
    listener_ = std::move(listener);
    newest_ = std::move(attempt);
  }
  return info;  // `replaced`, if any, closes here, outside the lock
}

Result<std::string> SignInListeners::await_redirect() {
  std::unique_ptr<LoopbackListener> listener;
  std::shared_ptr<Attempt> attempt;
  {
    std::lock_guard lock(mutex_);
    listener = std::move(listener_);
    // Sharing the attempt keeps its flag alive for the whole wait, even if start replaces newest_
    // meanwhile.
    attempt = newest_;
  }
  if (!listener || !attempt) return Failure{FailureCode::NotFound, "No sign-in is in progress."};
  return wait_for_redirect(std::move(listener), attempt->cancel_requested, timings_);
}

void SignInListeners::cancel(std::optional<std::uint16_t> port) {
  // Declared before the lock so that it is destroyed after it: the socket closes with mutex_
  // released.
  std::unique_ptr<LoopbackListener> dropped;
  std::lock_guard lock(mutex_);
  if (!newest_ || (port && *port != newest_->port)) return;
  newest_->cancel_requested.exchange(true);
  dropped = std::move(listener_);
}

bool SignInListeners::holds_listener() const {
  std::lock_guard lock(mutex_);
  return listener_ != nullptr;
}

}  // namespace vendrix::auth
