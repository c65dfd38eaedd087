/*
 * Carries out one HTTP exchange by driving a libcurl easy handle through a multi handle, which
 * leaves the calling thread in control between short waits. send() sets up the handle, then
 * alternates perform and poll; during perform, libcurl calls the callbacks, which fill the local
 * Exchange and refresh its activity time. The loop compares that time with the idle limit and
 * looks at the cancel flag. The state of a transfer lives on send()'s stack, and the object's own
 * members are just read.
 */
#include "plugins/curl_transport.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace vendrix::shell {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at its cancel flag and idle clock.
constexpr int kPollMilliseconds = 25;

// Global set-up must come before the first easy handle; call_once makes constructors on several
// threads wait for one shared run.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Lives as long as one send(); the callbacks reach it through their user pointer. last_activity
// starts at construction, so the idle limit also covers a server that accepts the connection and
// stays silent.
struct Exchange {
  HttpResponse response;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  std::size_t length = size * count;
  exchange.response.body.insert(exchange.response.body.end(), data, data + length);
  exchange.last_activity = Clock::now();
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  std::size_t length = size * count;
  exchange.last_activity = Clock::now();
  std::string_view line(data, length);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line (after "100 Continue", say) starts the headers afresh.
    exchange.response.headers.clear();
    auto first_space = line.find(' ');
    auto second_space = first_space == std::string_view::npos ? first_space : line.find(' ', first_space + 1);
    // "HTTP/1.1 404 Not Found" has spaces at 8 and 12, so the text from 13 on, "Not Found", is
    // kept. With no second space the text is empty.
    exchange.response.status_text =
        second_space == std::string_view::npos ? std::string() : trimmed(line.substr(second_space + 1));
    return length;
  }
  // Splitting at the first colon keeps later ones in the value: "X-Time: 10:30" gives "10:30". The
  // blank line that ends the headers has no colon and is passed over.
  auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    exchange.response.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return length;
}

// Any movement of bytes, either way, restarts the idle clock.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (down != exchange.last_down || up != exchange.last_up) {
    exchange.last_down = down;
    exchange.last_up = up;
    exchange.last_activity = Clock::now();
  }
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool has_header(const HttpHeaders& headers, std::string_view lower_name) {
  for (const auto& [name, value] : headers) {
    if (name.size() != lower_name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == lower_name[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

CurlTransport::CurlTransport(HttpTimeouts timeouts, std::string user_agent)
    : timeouts_(timeouts), user_agent_(std::move(user_agent)) {
  init_curl_once();
}

HttpOutcome CurlTransport::send(const HttpRequest& request, const CancelFlag& cancelled) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return Failure{FailureCode::Failed, "The HTTP client could not start."};
  CURL* handle = easy.get();
  Exchange exchange;
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);  // every hop passes the scope first
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
  // The progress callback is off by default; clearing this switch turns it on. Uploads depend on
  // it for the idle clock, because on_body and on_header see received data alone.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto add_header = [&headers](const std::string& line) {
    // Append returns the head of the list, or null on failure with the old list intact. For a list
    // that already exists the head is the same pointer, so release() must come before reset(),
    // which would otherwise free the list it is about to hold.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown != nullptr) {
      (void)headers.release();
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) {
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    add_header(value.empty() ? name + ";" : name + ": " + value);
  }
  // No headers of curl's own choosing: no form content type the page did not
  // ask for, and no "Expect: 100-continue" round trip.
  if (!has_header(request.headers, "content-type")) add_header("Content-Type:");
  add_header("Expect:");
  if (!user_agent_.empty() && !has_header(request.headers, "user-agent")) add_header("User-Agent: " + user_agent_);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  if (request.method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // POSTFIELDS gives the request a body and CUSTOMREQUEST keeps the verb. A DELETE without a
    // body skips this, while an empty POST sends a zero-length body.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
      // The explicit size lets the body contain NUL bytes. libcurl does not copy the data, so
      // request must stay alive until the transfer ends.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS,
                       request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
  }

  curl_multi_add_handle(multi.get(), handle);
  std::optional<Failure> stopped;
  for (int running = 1; running != 0;) {
    if (CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
      stopped = Failure{FailureCode::Failed,
                        "The request to " + origin_for_message(request.url) + " failed: " + curl_multi_strerror(code)};
      break;
    }
    if (running == 0) break;
    // Returns early when a socket is ready, so the 25 ms are an upper limit on this wait, not a
    // fixed delay before the checks below.
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    if (cancelled.load()) {
      stopped = Failure{FailureCode::Cancelled, std::string(kRequestCancelled)};
      break;
    }
    if (Clock::now() - exchange.last_activity > timeouts_.idle) {
      stopped = Failure{FailureCode::Failed, "The request to " + origin_for_message(request.url) +
                                                 " timed out: the server sent nothing for " +
                                                 std::to_string(timeouts_.idle.count()) + " ms."};
      break;
    }
  }

  CURLcode result = CURLE_OK;
  if (!stopped) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
    }
  }
  // Done on the stopped path too, because both handles are about to be cleaned up and the easy
  // handle must leave the multi handle first.
  curl_multi_remove_handle(multi.get(), handle);
  if (stopped) return *stopped;

  // The connect limit is the one timeout set on the handle, so this code means connecting took too
  // long; the idle limit ends the request through stopped instead.
  if (result == CURLE_OPERATION_TIMEDOUT) {
    return Failure{FailureCode::Failed,
                   "The request to " + origin_for_message(request.url) + " timed out while connecting."};
  }
  if (result != CURLE_OK) {
    std::string cause = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(result));
    return Failure{FailureCode::Failed, "The request to " + origin_for_message(request.url) + " failed: " + cause,
                   cause};
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  exchange.response.status = static_cast<int>(status);
  return std::move(exchange.response);
}

}  // namespace vendrix::shell
