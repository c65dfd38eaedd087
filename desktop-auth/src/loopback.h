// The loopback listener that receives the browser's redirect at the end of a
// sign-in (OAuth for native applications, RFC 8252 §7.3): a socket on
// 127.0.0.1 at a port the system picks, one request line read per
// connection, a small page for the browser, and the address it asked for.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "result.h"

namespace vendrix::auth {

struct LoopbackTimings {
  // The browser must come back within this.
  std::chrono::milliseconds deadline{300'000};
  // A connection that sends no request line within this ends the wait.
  std::chrono::milliseconds read_timeout{10'000};
  // How often a wait with no connection looks at its cancel flag.
  std::chrono::milliseconds poll{200};
};

inline constexpr std::size_t kMaxRequestLine = 8192;
inline constexpr std::string_view kCallbackPath = "/oauth/callback";
inline constexpr std::string_view kSignInCancelled = "SIGN_IN_CANCELLED";

// A listening socket on 127.0.0.1; closed when the listener goes.
class LoopbackListener {
 public:
  LoopbackListener(int socket, std::uint16_t port, std::string product)
      : socket_(socket), port_(port), product_(std::move(product)) {}
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int socket() const { return socket_; }
  std::uint16_t port() const { return port_; }
  // The name the answer page tells the user to go back to.
  const std::string& product() const { return product_; }

 private:
  int socket_;
  std::uint16_t port_;
  std::string product_;
};

// Binds 127.0.0.1 at a port of the system's choice. The failure text is the
// system's cause alone; the caller says what failed.
Result<std::unique_ptr<LoopbackListener>> bind_loopback(std::string_view product);

// "http://127.0.0.1:<port>/oauth/callback".
std::string redirect_uri(const LoopbackListener& listener);

// Serves connections until one asks for the callback path, and answers
// "http://127.0.0.1:<port>" + the request target exactly as sent. Ends early
// (and closes the listener) on a set cancel flag, the deadline, a silent
// connection or a socket failure, each with its own failure. Other requests
// are answered 400 or 404 and the wait goes on. Blocking.
Result<std::string> wait_for_redirect(std::unique_ptr<LoopbackListener> listener, std::atomic<bool>& cancel_requested,
                                      const LoopbackTimings& timings = {});

// The page the browser shows once the redirect arrived, naming product.
std::string answer_page(std::string_view product);

// One whole HTTP/1.1 answer with a text/html body; failures are ignored
// (the browser may have gone).
void write_response(int connection, int status, std::string_view body);

}  // namespace vendrix::auth
