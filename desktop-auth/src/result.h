// The one result shape of the sign-in listener and the credential store: a
// value, or a failure with a code callers can test and the sentence the page
// is shown.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vendrix::auth {

// Why an operation failed. Callers branch on the code; the text is for people.
enum class FailureCode {
  StoreUnavailable,  // the platform store could not be opened
  StoreRefused,      // the platform store refused the read, write or removal
  ListenerFailed,    // the loopback socket could not be opened, armed or read
  NoSignIn,          // no sign-in is waiting for its redirect
  Cancelled,         // the user cancelled the sign-in
  TimedOut,          // the browser never came back
};

struct Failure {
  FailureCode code;
  std::string text;
};

// Operations that answer nothing on success answer this.
struct Done {};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: a value converts
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: so does a failure

  bool ok() const { return std::holds_alternative<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const Failure& failure() const { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace vendrix::auth
