// A local stand-in of the Vendrix cloud service, for development and tests
// only: the sign-in (OAuth 2 with PKCE), the workspace API, the public
// schedule API, feedback, analytics and the service's pages, as the program's
// clients expect them, on 127.0.0.1 only. Its answers to conversions and
// analyses are samples; it is not the service.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vendrix::standin {

struct Options {
  std::string database = ":memory:";
  std::uint16_t port = 0;  // 0: the system picks
  // Test mode: the control endpoint /__control exists (queued answers,
  // recorded requests, the clock, the person check's next outcome).
  bool control = false;
  // How long uploads, analyses and optimizations stay "still working" (202).
  std::chrono::milliseconds work_delay{2000};
  std::int64_t upload_limit_bytes = 50LL * 1024 * 1024;
  std::int64_t code_lifetime_ms = 60'000;
  std::int64_t token_lifetime_s = 8 * 3600;
};

class Standin {
 public:
  explicit Standin(Options options);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; answers the port.
  // Throws when the port cannot be bound.
  std::uint16_t start();
  // Ends serving and waits for the thread.
  void stop();

  std::string origin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vendrix::standin
