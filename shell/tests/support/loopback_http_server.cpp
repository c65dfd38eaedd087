/*
 * Answers HTTP requests on loopback with whatever the test's handler returns, and separately keeps
 * a port on which connecting hangs. The acceptor thread hands each accepted connection to a thread
 * of its own, which reads one request, records it, calls the handler and sends the reply or goes
 * silent. The mutex guards the recorded requests and also pairs with the condition variable that
 * releases silent connections at shutdown. The destructor must stop and join these threads before
 * it closes the listener.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace vendrix::shell::test {
namespace {

// Binds to port 0, so the kernel picks a free port and getsockname reads it back; tests running
// side by side do not collide on a fixed number. The caller owns the returned descriptor.
int listen_on_loopback(int backlog, std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("listen");
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has hung
// up into an error return; without it SIGPIPE could end the test process. The rest is then dropped
// quietly.
void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Reads one request; false when the peer closed or sent garbage first.
bool read_request(int fd, ReceivedRequest& request) {
  std::string data;
  char buffer[8192];
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  std::string head = data.substr(0, head_end);
  // A read can run past the blank line, so what follows it is already the start of the body.
  std::string rest = data.substr(head_end + 4);
  std::size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  std::size_t first = request_line.find(' ');
  std::size_t second = request_line.find(' ', first + 1);
  request.method = request_line.substr(0, first);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
  // "/a".
  request.target = request_line.substr(first + 1, second - first - 1);
  std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(value.begin());
      // Lower-casing lets lookups ignore the client's spelling; a repeated header keeps its last
      // value.
      request.headers[lowered(line.substr(0, colon))] = value;
    }
    at = end + 2;
  }
  // Without a Content-Length the body is taken as empty.
  std::size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) length = std::stoul(it->second);
  while (rest.size() < length) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    rest.append(buffer, static_cast<std::size_t>(n));
  }
  request.body = rest.substr(0, length);
  return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = listen_on_loopback(16, port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // Setting the flag under the mutex keeps a connection from checking it, missing the notify and
    // then sleeping for ever.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // The acceptor goes first: once it has ended, nothing adds to connections_ while the loop below
  // walks it.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 20 ms timeout lets the loop look at stopping_ again even when no client comes.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] { serve(connection); });
  }
}

void LoopbackHttpServer::serve(int connection) {
  ReceivedRequest request;
  if (read_request(connection, request)) {
    Reply reply;
    {
      // Recorded before the handler runs, so a request that gets silence still shows in
      // requests(). The lock is released first, so a slow handler does not hold up other
      // connections; handlers may therefore run at the same time.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    reply = handler_(request);
    if (!reply.silent) {
      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
      for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
      head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
      // With a 10-byte body and a limit of 4, the header promises 10 bytes but 4 are sent. The
      // default limit, SIZE_MAX, never stalls.
      bool stall = reply.stall_after_body_bytes < reply.body.size();
      send_all(connection, head + reply.body.substr(0, stall ? reply.stall_after_body_bytes : reply.body.size()));
      if (!stall) {
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
        return;
      }
    }
    // Silent: hold the connection open until the server stops.
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
  }
  ::close(connection);
}

UnreachablePort::UnreachablePort() {
  listener_ = listen_on_loopback(0, port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // Connect until the kernel stops completing handshakes for this listener.
  for (int i = 0; i < 16; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Kept open until the destructor, so the connections go on filling the queue.
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
    // A non-blocking connect normally returns before the handshake ends; the socket turning
    // writable within 100 ms means the attempt is over, and a timeout means it is stuck.
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, 100) == 0) break;  // this one hangs: the queue is full
  }
}

UnreachablePort::~UnreachablePort() {
  for (int fd : fillers_) ::close(fd);
  ::close(listener_);
}

std::string UnreachablePort::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace vendrix::shell::test
