// The one shape of every shell operation that may fail: its value, or a
// failure with a code callers branch on and the text the page is answered
// with. `Result<>` is the shape of an operation that answers nothing but may
// fail. The channel's own answer (command_table.h) is built from it at the
// command's edge.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vendrix::shell {

enum class FailureCode {
  // The path or address lies outside what the page may touch.
  NotGranted,
  // Nothing is there (the system's "no such file").
  NotFound,
  // The system refused; a read-only file system counts too, so callers that
  // fall back to another place on a refusal do so there as well.
  PermissionDenied,
  // What was asked for or found cannot be used: a path, key, record or
  // address of the wrong shape, or a choice without a local path.
  Invalid,
  // Stopped before it finished, at the user's or the page's request.
  Cancelled,
  // Any other failure of the system, the network or a platform service.
  Failed,
};

struct Failure {
  FailureCode code = FailureCode::Failed;
  // What the page is answered with: one sentence, the cause after ": ".
  std::string text;
  // The system's own words alone, for callers that word a text of their own.
  std::string cause = {};
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }

  // The value; only when ok.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when not ok.
  const Failure& failure() const& { return std::get<1>(state_); }
  Failure&& failure() && { return std::get<1>(std::move(state_)); }
  FailureCode code() const { return failure().code; }
  const std::string& text() const { return failure().text; }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // done
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }

  // The failure; only when not ok.
  const Failure& failure() const& { return *failure_; }
  Failure&& failure() && { return *std::move(failure_); }
  FailureCode code() const { return failure_->code; }
  const std::string& text() const { return failure_->text; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace vendrix::shell
