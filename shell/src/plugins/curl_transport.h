// The Linux HTTP transport: one exchange on libcurl, with connect and idle
// timeouts and cancellation checked while it waits.
#pragma once

#include <string>

#include "plugins/http_client.h"

namespace vendrix::shell {

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(HttpTimeouts timeouts = {}, std::string user_agent = "");
  HttpOutcome send(const HttpRequest& request, const CancelFlag& cancelled) override;

 private:
  HttpTimeouts timeouts_;
  std::string user_agent_;
};

}  // namespace vendrix::shell
