// vendrix-cloud-standin: the development and test stand-in of the cloud
// service. Prints "listening on <origin>" once it serves, and stops on
// SIGINT or SIGTERM.
//
//   vendrix-cloud-standin [--port N] [--database PATH|:memory:] [--control]
//                         [--work-delay-ms N]
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "standin.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vendrix-cloud-standin [--port N] [--database "
               "PATH|:memory:] [--control] "
               "[--work-delay-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vendrix::standin::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      options.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    } else if (arg == "--database" && has_value) {
      options.database = argv[++i];
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--work-delay-ms" && has_value) {
      options.work_delay = std::chrono::milliseconds(std::atol(argv[++i]));
    } else {
      return usage();
    }
  }
  // The signals that end the stand-in are taken by this thread alone, with
  // sigwait, so that stopping the server never runs inside a signal handler.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    vendrix::standin::Standin standin(options);
    standin.start();
    std::printf("listening on %s%s\n", standin.origin().c_str(), options.control ? " (control endpoint on)" : "");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
    standin.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vendrix-cloud-standin: %s\n", e.what());
    return 1;
  }
  return 0;
}
