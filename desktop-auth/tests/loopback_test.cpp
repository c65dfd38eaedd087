#include "loopback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "sign_in.h"

namespace vendrix::auth {
namespace {

using namespace std::chrono_literals;

// The first value limits how long the wait goes on without a callback; the timeout test shortens
// that one alone to 150 ms. At 5 s it stays well clear of the 50 and 100 ms sleeps below.
const LoopbackTimings kQuick{5'000ms, 300ms, 20ms};

// Takes the port in host byte order and answers a connected socket that the caller must close, or
// -1 with nothing left open.
int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends bytes on a fresh connection, closes its sending side and reads the whole answer.
std::string send_request(std::uint16_t port, std::string_view request) {
  // MSG_NOSIGNAL keeps a server that has already closed from ending the test with SIGPIPE. The
  // shutdown after it gives the server an end of input, so an empty request or a line without a
  // line feed is complete too.
  int fd = connect_to(port);
  // The marker cannot be mistaken for an HTTP answer, so a test can compare against it to show
  // that the port no longer accepts connections.
  if (fd < 0) return "(refused)";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[4096];
  // recv answers 0 once the server has closed, so the loop gathers the answer however it is split;
  // a connection kept open would hang it.
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return answer;
}

// Without a line break, find answers npos and substr keeps the whole text, so the "(refused)"
// marker comes through unchanged.
std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
// Needs an answer that has the blank line after its headers; the 4 steps over that line's two CR
// LF pairs.
std::string body_of(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

struct Waiting {
  std::uint16_t port;
  std::atomic<bool> cancel{false};
  // Must stay the last member: members are destroyed in reverse order, and the destructor of a
  // future from std::async blocks until the task ends. The thread is therefore finished before
  // `cancel`, which it uses by reference, goes away.
  std::future<Result<std::string>> result;
};

// Binds on the calling thread, so the port is known on return even if the waiting thread has not
// run yet. The check is an EXPECT because gtest's ASSERT macros need a function returning void.
std::unique_ptr<Waiting> start_wait(const LoopbackTimings& timings = kQuick) {
  auto bound = bind_loopback("Vendrix Schedule");
  EXPECT_TRUE(bound.ok());
  auto waiting = std::make_unique<Waiting>();
  // Read here because the lambda below moves the listener out of `bound`.
  waiting->port = bound.value()->port();
  // The heap object keeps its address when the unique_ptr is returned, so the raw pointer in the
  // lambda stays good. `mutable` lets the lambda move its captured listener on into the wait.
  waiting->result =
      std::async(std::launch::async, [listener = std::move(bound.value()), w = waiting.get(), timings]() mutable {
        return wait_for_redirect(std::move(listener), w->cancel, timings);
      });
  return waiting;
}

TEST(Loopback, BindsTheLoopbackAddressAndNamesTheCallback) {
  auto bound = bind_loopback("Vendrix Schedule");
  ASSERT_TRUE(bound.ok());
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Asks the kernel instead of the listener, so a socket bound to all interfaces would show up
  // here as 0.0.0.0.
  ASSERT_EQ(::getsockname(bound.value()->socket(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_NE(bound.value()->port(), 0);
  EXPECT_EQ(redirect_uri(*bound.value()),
            "http://127.0.0.1:" + std::to_string(bound.value()->port()) + "/oauth/callback");
}

struct RefusedCase {
  const char* request;
  const char* status;
  const char* body;
};

// One wait serves all the cases, so each later case also shows that the refusal before it left the
// listener running. A wrong path gets 404; a wrong method, a malformed line or no bytes at all
// gets 400.
TEST(Loopback, AnswersOtherRequestsAndWaitsOnUntilTheCallback) {
  auto waiting = start_wait();
  const RefusedCase cases[] = {
      {"GET /oauth/call HTTP/1.1\r\n", "HTTP/1.1 404 Not Found", "Not found."},
      {"GET /favicon.ico HTTP/1.1\r\n", "HTTP/1.1 404 Not Found", "Not found."},
      {"POST /oauth/callback HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", "Bad request."},
      {"GETS /oauth/callback HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", "Bad request."},
      {"GET\r\n", "HTTP/1.1 400 Bad Request", "Bad request."},
      {"GET oauth/callback HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", "Bad request."},
      {"\r\n", "HTTP/1.1 400 Bad Request", "Bad request."},
      {"", "HTTP/1.1 400 Bad Request", "Bad request."},
  };
  for (const RefusedCase& c : cases) {
    std::string answer = send_request(waiting->port, c.request);
    EXPECT_EQ(status_line(answer), c.status) << c.request;
    EXPECT_EQ(body_of(answer), c.body) << c.request;
    // The length counts the body alone: 10 for "Not found." and 12 for "Bad request.".
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(std::string_view(c.body).size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  }
  // A zero wait polls without blocking: `timeout` means the task is still running, as
  // launch::async rules out a deferred one.
  EXPECT_EQ(waiting->result.wait_for(0ms), std::future_status::timeout) << "a refused request ended the wait";

  // The lower-case method is deliberate: "get" is accepted where "GETS" was refused above.
  std::string answer = send_request(waiting->port, "get /oauth/callback?code=a&state=b HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  auto result = waiting->result.get();
  ASSERT_TRUE(result.ok()) << result.failure().text;
  EXPECT_EQ(result.value(), "http://127.0.0.1:" + std::to_string(waiting->port) + "/oauth/callback?code=a&state=b");
}

TEST(Loopback, TheAnswerPageNamesTheProductAndCarriesItsLength) {
  auto waiting = start_wait();
  std::string answer = send_request(waiting->port, "GET /oauth/callbackish?error=access_denied HTTP/1.1\r\n");
  const std::string page = answer_page("Vendrix Schedule");
  // Putting the placeholder in for itself leaves the page at its template length, so this pins the
  // text apart from any product name.
  EXPECT_EQ(answer_page("__PRODUCT__").size(), 1165u);
  EXPECT_EQ(body_of(answer), page);
  EXPECT_NE(answer.find("Content-Length: " + std::to_string(page.size()) + "\r\n"), std::string::npos);
  EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8\r\nContent-Length"), std::string::npos);
  EXPECT_NE(answer.find("Cache-Control: no-store\r\n"), std::string::npos);
  EXPECT_NE(page.find("You can close this tab and go back to Vendrix Schedule."), std::string::npos);
  EXPECT_EQ(page.find("__PRODUCT__"), std::string::npos);
  // The target only began with the callback path: it still counts, query and all.
  EXPECT_EQ(waiting->result.get().value(),
            "http://127.0.0.1:" + std::to_string(waiting->port) + "/oauth/callbackish?error=access_denied");
}

TEST(Loopback, ALineCutAtTheLimitIsRefusedNotHandedOn) {
  auto waiting = start_wait();
  // The prefix is 25 bytes and the ending 11, so this line is 36 bytes over kMaxRequestLine.
  // Handing on the cut line would pass a shortened code off as a real one.
  std::string line = "GET /oauth/callback?code=" + std::string(kMaxRequestLine, 'a') + " HTTP/1.1\r\n";
  EXPECT_EQ(status_line(send_request(waiting->port, line)), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(waiting->result.wait_for(0ms), std::future_status::timeout);
  // A line that fits, closed without a line feed, is read as it is.
  std::string fits = "GET /oauth/callback?code=" + std::string(kMaxRequestLine - 30, 'b');
  // 25 bytes of prefix and kMaxRequestLine - 30 of filler come to 5 under the limit.
  EXPECT_EQ(status_line(send_request(waiting->port, fits)), "HTTP/1.1 200 OK");
  // substr(4) drops "GET ", leaving the target that follows the host and port.
  EXPECT_EQ(waiting->result.get().value(), "http://127.0.0.1:" + std::to_string(waiting->port) + fits.substr(4));
}

TEST(Loopback, ASilentClientEndsTheWait) {
  auto waiting = start_wait();
  // Connects, sends nothing and stays open, so the server sees neither data nor an end of input.
  // Unlike a malformed request, this ends the wait with a failure.
  int silent = connect_to(waiting->port);
  auto result = waiting->result.get();
  ::close(silent);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, FailureCode::Failed);
  // rfind with position 0 is a starts-with test; the rest of the message is left unpinned.
  EXPECT_EQ(result.failure().text.rfind("Could not read the sign-in response: ", 0), 0u) << result.failure().text;
}

// 0xC3 opens a two-byte UTF-8 sequence, and 0x28 is not a valid second byte. The wait fails here
// instead of answering 400 and going on.
TEST(Loopback, BytesThatAreNotUtf8EndTheWait) {
  auto waiting = start_wait();
  (void)send_request(waiting->port, "GET /oauth/callback?x=\xC3\x28 HTTP/1.1\r\n");
  auto result = waiting->result.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().text, "Could not read the sign-in response: stream did not contain valid UTF-8");
}

TEST(Loopback, NoRequestBeforeTheDeadlineTimesOut) {
  auto waiting = start_wait({150ms, 300ms, 20ms});
  auto result = waiting->result.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, FailureCode::Failed);
  EXPECT_EQ(result.failure().text, "Sign-in timed out. Please try again.");
}

TEST(Loopback, ACancelEndsTheWaitAndClosesTheSocket) {
  auto waiting = start_wait();
  std::this_thread::sleep_for(50ms);
  waiting->cancel = true;
  // One second is far below the 5 s deadline, so being ready by then shows that the cancel ended
  // the wait, not the timeout.
  ASSERT_EQ(waiting->result.wait_for(1s), std::future_status::ready);
  auto result = waiting->result.get();
  EXPECT_EQ(result.failure().text, "SIGN_IN_CANCELLED");
  EXPECT_FALSE(waiting->cancel) << "the wait takes the request it acted on";
  EXPECT_EQ(send_request(waiting->port, "GET /oauth/callback HTTP/1.1\r\n"), "(refused)");
}

TEST(Loopback, ASecondRequestAfterTheAnswerFindsNoListener) {
  auto waiting = start_wait();
  EXPECT_EQ(status_line(send_request(waiting->port, "GET /oauth/callback?code=1 HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
  // Taking the result first makes sure the wait has returned; a second request sent earlier could
  // still reach the open socket.
  ASSERT_TRUE(waiting->result.get().ok());
  EXPECT_EQ(send_request(waiting->port, "GET /oauth/callback?code=2 HTTP/1.1\r\n"), "(refused)");
}

class SignIn : public testing::Test {
 protected:
  SignInListeners listeners{"Vendrix Schedule", kQuick};

  // The task uses the fixture's `listeners` from another thread. Each test keeps the future in a
  // local, whose destructor waits for the task, so the fixture outlives it.
  std::future<Result<std::string>> await_async() {
    return std::async(std::launch::async, [this] { return listeners.await_redirect(); });
  }
};

TEST_F(SignIn, AwaitWithoutAListenerFindsNoSignIn) {
  auto result = listeners.await_redirect();
  EXPECT_EQ(result.failure().code, FailureCode::NotFound);
  EXPECT_EQ(result.failure().text, "No sign-in is in progress.");
}

TEST_F(SignIn, ASecondStartClosesTheFirstListener) {
  auto first = listeners.start();
  auto second = listeners.start();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value().port, second.value().port);
  EXPECT_EQ(second.value().redirect_uri, "http://127.0.0.1:" + std::to_string(second.value().port) + "/oauth/callback");
  EXPECT_EQ(send_request(first.value().port, "GET /oauth/callback HTTP/1.1\r\n"), "(refused)");
  auto waiting = await_async();
  // The request may arrive before the other thread has reached its wait, so start() has to leave
  // the port already accepting connections.
  EXPECT_EQ(status_line(send_request(second.value().port, "GET /oauth/callback?code=c HTTP/1.1\r\n")),
            "HTTP/1.1 200 OK");
  EXPECT_TRUE(waiting.get().ok());
  EXPECT_EQ(listeners.await_redirect().failure().text, "No sign-in is in progress.") << "the wait took it";
}

TEST_F(SignIn, ACancelBeforeTheAwaitClosesTheListener) {
  auto started = listeners.start();
  listeners.cancel();
  EXPECT_FALSE(listeners.holds_listener());
  EXPECT_EQ(send_request(started.value().port, "GET /oauth/callback HTTP/1.1\r\n"), "(refused)");
  EXPECT_EQ(listeners.await_redirect().failure().text, "No sign-in is in progress.");
}

TEST_F(SignIn, ACancelDuringTheWaitEndsIt) {
  ASSERT_TRUE(listeners.start().ok());
  auto waiting = await_async();
  // Gives the other thread time to take the listener. A cancel that came first would close it, and
  // the await would then answer NotFound instead of Cancelled.
  std::this_thread::sleep_for(50ms);
  listeners.cancel();
  EXPECT_EQ(waiting.get().failure().code, FailureCode::Cancelled);
}

TEST_F(SignIn, ACancelLeftFromAnEarlierSignInDoesNotEndTheNextOne) {
  // The first sign-in's listener is gone (its wait ended) when its cancel comes.
  auto first = listeners.start();
  auto first_wait = await_async();
  (void)send_request(first.value().port, "GET /oauth/callback?code=1 HTTP/1.1\r\n");
  // The first wait must be over before the cancel, or the cancel would have a live sign-in to act
  // on and nothing stale would be tested.
  ASSERT_TRUE(first_wait.get().ok());
  listeners.cancel();

  auto second = listeners.start();
  auto second_wait = await_async();
  // Leaves the new wait time to act on a leftover flag before the check that it is still running.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(second_wait.wait_for(0ms), std::future_status::timeout) << "the stale cancel ended the new sign-in";
  (void)send_request(second.value().port, "GET /oauth/callback?code=2 HTTP/1.1\r\n");
  auto result = second_wait.get();
  ASSERT_TRUE(result.ok()) << result.failure().text;
  EXPECT_NE(result.value().find("code=2"), std::string::npos);
}

TEST_F(SignIn, TheCleanUpOfAnOldSignInNamingItsPortLeavesTheNewOneAlone) {
  auto old_one = listeners.start();
  auto old_wait = await_async();
  std::this_thread::sleep_for(50ms);
  // By now the wait has taken the listener, so a cancel by port must also match a sign-in that is
  // already being awaited.
  listeners.cancel(old_one.value().port);  // the user cancels
  EXPECT_EQ(old_wait.get().failure().code, FailureCode::Cancelled);

  auto new_one = listeners.start();        // a new sign-in starts at once
  // The old port no longer matches the current sign-in, so this call must change nothing, neither
  // the held listener nor the wait started next.
  listeners.cancel(old_one.value().port);  // the old one's clean-up arrives late
  EXPECT_TRUE(listeners.holds_listener());
  auto new_wait = await_async();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(new_wait.wait_for(0ms), std::future_status::timeout);
  listeners.cancel(new_one.value().port);
  EXPECT_EQ(new_wait.get().failure().code, FailureCode::Cancelled);
}

TEST_F(SignIn, ACancelBetweenTakingTheListenerAndWaitingStillStopsIt) {
  ASSERT_TRUE(listeners.start().ok());
  listeners.cancel();
  ASSERT_TRUE(listeners.start().ok());
  // Taken and cancelled before the loop's first turn: the flag waits for it.
  auto waiting = std::async(std::launch::async, [this] { return listeners.await_redirect(); });
  // There is no sleep before this on purpose: the cancel may land before the listener is taken,
  // which gives NotFound, or after it, which gives Cancelled.
  listeners.cancel();
  auto result = waiting.get();
  // Whichever came first, the cancel ends this sign-in.
  EXPECT_TRUE(result.failure().code == FailureCode::Cancelled || result.failure().code == FailureCode::NotFound);
}

}  // namespace
}  // namespace vendrix::auth
