/*
 * Receives the browser's sign-in redirect on a local port. bind_loopback opens the listening
 * socket, redirect_uri gives the address to send the browser to, and wait_for_redirect then serves
 * connections one at a time. Each request line is read, tested as UTF-8 and judged: a malformed or
 * unrelated request is answered and the wait goes on, while the callback gets the answer page and
 * its full address is returned. A cancel, the deadline or a socket error ends the wait with a
 * Failure. The wait owns the listener, so the port is released however it ends.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace vendrix::auth {
namespace {

// Takes the error number as an argument, so a caller can save errno before a cleanup call
// overwrites it.
std::string system_cause(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Closes gently: what the peer sent beyond the request line and is already
// here is read away first, since closing on unread bytes resets the
// connection and the browser might lose the answer.
class Connection {
 public:
  // Takes ownership of the descriptor; the destructor closes it.
  explicit Connection(int fd) : fd_(fd) {}
  // Ends the sending side first, so the peer sees the answer is complete, then drains and closes.
  // It runs on every way out of a turn of the accept loop, `continue` included.
  ~Connection() {
    ::shutdown(fd_, SHUT_WR);
    char sink[4096];
    // MSG_DONTWAIT stops the drain as soon as nothing is waiting. The cap of 256 rounds of 4096
    // bytes, 1 MiB, keeps a peer that goes on sending from holding the loop.
    for (int rounds = 0; rounds < 256 && ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0; ++rounds) {
    }
    ::close(fd_);
  }
  // A copy would close the same descriptor twice, and by then the number might belong to another
  // file.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool is_loopback_peer(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

// Decodes each sequence to its code point and checks the value as well as the byte pattern. Empty
// text is valid.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; a stray continuation byte such as 0x80
    // gives 0 and is refused, as is a sequence cut off by the end of the text.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves just the payload bits of the lead byte. For C3 A9 the mask is 0x1F, giving
    // 3; the next byte adds 0x29, and the code is 0xE9.
    std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length. C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, so it is refused.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The first line of the request: at most kMaxRequestLine bytes, up to and
// including the first line feed; a peer that closes early gives what it sent.
struct LineRead {
  std::string line;
  bool cut = false;  // the limit was reached before a line feed
  // Set only when a read fails; a peer that closes early is not an error.
  std::optional<std::string> error;
};

// Bytes after the line feed in the last piece are dropped, and headers still in the socket are
// left for the Connection destructor to drain.
LineRead read_request_line(int fd) {
  LineRead read;
  char buffer[1024];
  while (read.line.size() < kMaxRequestLine) {
    // Never asks for more than the limit still allows, so the line cannot outgrow kMaxRequestLine.
    std::size_t room = std::min(sizeof buffer, kMaxRequestLine - read.line.size());
    ssize_t got = ::recv(fd, buffer, room, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // With a receive timeout set on a blocking socket, these two codes mean the time ran out.
      read.error = errno == EAGAIN || errno == EWOULDBLOCK
                       ? "no request arrived in time (os error " + std::to_string(errno) + ")"
                       : system_cause(errno);
      return read;
    }
    // The peer closed. The line may be partial or empty, and judge refuses an empty one.
    if (got == 0) return read;
    std::string_view piece(buffer, static_cast<std::size_t>(got));
    if (auto feed = piece.find('\n'); feed != std::string_view::npos) {
      read.line.append(piece.substr(0, feed + 1));
      return read;
    }
    read.line.append(piece);
  }
  // Reached only with a full line and no line feed; a feed in the very last allowed byte returns
  // above and is not a cut.
  read.cut = true;
  return read;
}

// Spelled out rather than left to isspace, which depends on the locale and is undefined for
// negative char values.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The method and target of a request line, split at white space.
struct RequestLine {
  std::string_view method;
  // Missing when the line holds fewer than two words. Both views point into the text given to
  // split_line, which must outlive them.
  std::optional<std::string_view> target;
};

RequestLine split_line(std::string_view line) {
  // Each call takes one word off the front of `line`, so the order of calls matters: "GET /x
  // HTTP/1.1" yields GET, then /x. The version is never looked at.
  auto next_word = [&line]() -> std::optional<std::string_view> {
    std::size_t start = 0;
    while (start < line.size() && is_ascii_space(line[start])) ++start;
    if (start == line.size()) return std::nullopt;
    std::size_t end = start;
    while (end < line.size() && !is_ascii_space(line[end])) ++end;
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
  };
  RequestLine request;
  request.method = next_word().value_or("");
  request.target = next_word();
  return request;
}

// Setting bit 0x20 folds ASCII capitals to small letters, so "get" passes too. The size test comes
// first and guards the indexing.
bool is_get(std::string_view method) {
  return method.size() == 3 && (method[0] | 0x20) == 'g' && (method[1] | 0x20) == 'e' && (method[2] | 0x20) == 't';
}

// What one connection's request line decides.
enum class Verdict { Callback, BadRequest, NotFound };

// Fills `target` only once the line is well formed. The view points into read.line, so `read` must
// stay alive while it is used.
Verdict judge(const LineRead& read, std::string_view& target) {
  // A line cut at the limit would hand on a shortened address as if it were
  // the browser's: refuse it, as any other malformed request.
  if (read.cut) return Verdict::BadRequest;
  RequestLine request = split_line(read.line);
  if (!is_get(request.method) || !request.target || request.target->empty() || request.target->front() != '/') {
    return Verdict::BadRequest;
  }
  target = *request.target;
  // Compares the start only, since the target carries its query string along; a target shorter
  // than the path simply fails to match.
  return target.substr(0, kCallbackPath.size()) == kCallbackPath ? Verdict::Callback : Verdict::NotFound;
}

Failure listener_failed(std::string_view what, int error) {
  return {FailureCode::Failed, std::string(what) + system_cause(error)};
}

bool set_blocking(int fd, bool blocking) {
  // The current flags are read first so that changing one bit leaves the others as they were.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool set_read_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  // Splits the time in two fields: 1500 ms becomes 1 s and 500000 µs. A total of zero would mean
  // no timeout at all.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// The __PRODUCT__ mark must match kMark in answer_page, which puts the product's name in its
// place.
constexpr std::string_view kPageTemplate = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Signed in to Vendrix</title>
<style>
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
  font-family: 'Plus Jakarta Sans', -apple-system, BlinkMacSystemFont, 'Segoe UI', system-ui, sans-serif;
  background: #f8fafc; color: #0f172a; }
.card { text-align: center; padding: 40px 48px; background: #fff; border: 1px solid #e2e8f0;
  border-radius: 16px; box-shadow: 0 1px 3px rgba(15,23,42,.08); }
.dot { width: 44px; height: 44px; border-radius: 12px; background: #2563EB; margin: 0 auto 20px;
  display: flex; align-items: center; justify-content: center; }
h1 { font-size: 18px; margin: 0 0 8px; font-weight: 600; }
p { font-size: 14px; margin: 0; color: #64748b; }
</style>
</head>
<body>
  <div class="card">
    <div class="dot">
      <svg width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="3"
stroke-linecap="round" stroke-linejoin="round"><polyline points="20 6 9 17 4 12"/></svg>
    </div>
    <h1>You're signed in</h1>
    <p>You can close this tab and go back to __PRODUCT__.</p>
  </div>
</body>
</html>
)";

}  // namespace

LoopbackListener::~LoopbackListener() { ::close(socket_); }

Result<std::unique_ptr<LoopbackListener>> bind_loopback(std::string_view product) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{FailureCode::Failed, system_cause(errno)};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved before close, which may change errno.
    int error = errno;
    ::close(fd);
    return Failure{FailureCode::Failed, system_cause(error)};
  }
  // From here on the listener owns the descriptor, and its destructor closes it.
  return std::make_unique<LoopbackListener>(fd, ntohs(address.sin_port), std::string(product));
}

// Uses the same path constant that judge tests for, so the address handed out is one the wait will
// accept.
std::string redirect_uri(const LoopbackListener& listener) {
  return "http://127.0.0.1:" + std::to_string(listener.port()) + std::string(kCallbackPath);
}

std::string answer_page(std::string_view product) {
  std::string page(kPageTemplate);
  constexpr std::string_view kMark = "__PRODUCT__";
  // The search resumes after the inserted name, so a name that itself contained the mark could not
  // cause an endless loop.
  for (auto at = page.find(kMark); at != std::string::npos; at = page.find(kMark, at + product.size())) {
    page.replace(at, kMark.size(), product);
  }
  return page;
}

// Statuses other than 200 and 400 get the reason "Not Found". Content-Length counts bytes, not
// characters, so it holds for UTF-8 text.
void write_response(int connection, int status, std::string_view body) {
  std::string_view reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Not Found";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  answer += body;
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // send may take only part of the answer, hence the offset. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the process.
    ssize_t wrote = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    // Gives up quietly: a browser that left early does not undo a redirect already received.
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

Result<std::string> wait_for_redirect(std::unique_ptr<LoopbackListener> listener, std::atomic<bool>& cancel_requested,
                                      const LoopbackTimings& timings) {
  const int socket = listener->socket();
  // Accepting must not block, or the loop could not notice a cancel or the deadline while no one
  // connects.
  if (!set_blocking(socket, false)) return listener_failed("Could not arm the sign-in listener: ", errno);
  const auto deadline = std::chrono::steady_clock::now() + timings.deadline;
  const std::string page = answer_page(listener->product());

  for (;;) {
    // Reading the flag also clears it, so one cancel ends one wait. A cancel raised before the
    // wait began ends it on the first turn.
    if (cancel_requested.exchange(false)) return Failure{FailureCode::Cancelled, std::string(kSignInCancelled)};
    auto now = std::chrono::steady_clock::now();
    // The deadline is fixed before the loop, so requests that are answered and passed over do not
    // extend it.
    if (now >= deadline) return Failure{FailureCode::Failed, "Sign-in timed out. Please try again."};

    sockaddr_storage peer{};
    socklen_t peer_length = sizeof peer;
    int accepted = ::accept4(socket, reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC);
    if (accepted < 0) {
      int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        // Wakes at once for a connection, and at least every poll interval
        // to see a cancel or the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The extra millisecond makes up for truncation: with 0.4 ms left the cast gives 0, and
        // poll would return at once and spin. Its result is not needed, as the next turn tries
        // accept again.
        pollfd waiting{socket, POLLIN, 0};
        ::poll(&waiting, 1, static_cast<int>(std::min(timings.poll, left).count()) + 1);
        continue;
      }
      // A peer that gave up before we took its connection is not our failure.
      if (error == EINTR || error == ECONNABORTED) continue;
      return listener_failed("Sign-in listener failed: ", error);
    }
    // Takes over the descriptor before anything can leave this turn, so each path below closes it.
    Connection connection(accepted);
    if (!is_loopback_peer(peer)) continue;
    // The receive timeout works only on a blocking socket, so both settings are needed before the
    // first read.
    if (!set_blocking(connection.fd(), true) || !set_read_timeout(connection.fd(), timings.read_timeout)) {
      return listener_failed("Sign-in listener failed: ", errno);
    }

    LineRead read = read_request_line(connection.fd());
    // A failed or timed-out read ends the whole wait, unlike a malformed line, which is answered
    // with 400.
    if (read.error) {
      return Failure{FailureCode::Failed, "Could not read the sign-in response: " + *read.error};
    }
    if (!is_valid_utf8(read.line)) {
      return Failure{FailureCode::Failed, "Could not read the sign-in response: stream did not contain valid UTF-8"};
    }
    std::string_view target;
    switch (judge(read, target)) {
      case Verdict::BadRequest:
        write_response(connection.fd(), 400, "Bad request.");
        // Inside the switch, `continue` goes on to the next turn of the accept loop.
        continue;
      case Verdict::NotFound:
        write_response(connection.fd(), 404, "Not found.");
        continue;
      case Verdict::Callback:
        write_response(connection.fd(), 200, page);
        // Builds the full address as a new string, because `target` points into `read`, which is
        // gone once this returns.
        return "http://127.0.0.1:" + std::to_string(listener->port()) + std::string(target);
    }
  }
}

}  // namespace vendrix::auth
