// The person check: `solve_captcha` shows the service's bridge page in a
// window of its own and answers how the check ended. The page reports its
// outcome only by navigating to the program's own scheme
// ("vendrix-schedule://captcha?token=…"); the window stops that navigation
// and reads the outcome from it, so the address never reaches the system.
//
// The window's web view has no command channel and no script of ours, and
// only the allowed bridge page may be opened: the public site over https, or
// (development builds only) a page on the loopback host over plain http.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_table.h"
#include "lib/url.h"

namespace vendrix::shell {

struct CaptchaOutcome {
  enum class Kind { Token, Cancelled, Failed };
  Kind kind = Kind::Cancelled;
  std::string text;  // the token, or the failure's reason

  static CaptchaOutcome token(std::string value) { return {Kind::Token, std::move(value)}; }
  static CaptchaOutcome cancelled() { return {Kind::Cancelled, {}}; }
  static CaptchaOutcome failed(std::string reason) { return {Kind::Failed, std::move(reason)}; }
  bool operator==(const CaptchaOutcome&) const = default;
};

// {"outcome":"token","token":…}, {"outcome":"cancelled"}, {"outcome":"failed","reason":…}.
nlohmann::ordered_json captcha_outcome_json(const CaptchaOutcome& outcome);

enum class BuildKind { Release, Development };

// https on exactly allowed_host; in a development build also http on
// "localhost" or "127.0.0.1", any port. Nothing else.
bool is_allowed_bridge_url(const Url& url, std::string_view allowed_host, BuildKind build);

// The outcome a navigation to the program's scheme carries; none for any
// other address. The first deciding query pair wins: a non-empty token, an
// error ("cancelled" is a cancel, anything else a failure with that reason);
// no deciding pair is the failure "malformed_return".
std::optional<CaptchaOutcome> parse_bridge_return(std::string_view address);

// Outcomes from the window's hooks to the waiting command: several senders,
// one receiver, first message wins. A receive with every sender gone and no
// message answers none.
class OutcomeChannel : public std::enable_shared_from_this<OutcomeChannel> {
 public:
  // A hook's handle on the channel; releasing the last one wakes the receiver.
  class Sender {
   public:
    explicit Sender(std::shared_ptr<OutcomeChannel> channel);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    void send(CaptchaOutcome outcome) const;

   private:
    std::shared_ptr<OutcomeChannel> channel_;
  };

  std::unique_ptr<Sender> sender();
  // Blocks until the first outcome, or until every sender is gone.
  std::optional<CaptchaOutcome> receive();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<CaptchaOutcome> first_;
  int senders_ = 0;
};

// The windows of the person check, on the platform's toolkit. Both calls run
// on the UI thread.
class CaptchaWindows {
 public:
  virtual ~CaptchaWindows() = default;
  // Asks the open "captcha" window, if any, to close; its destruction tells
  // the check that waits on it that it was cancelled.
  virtual void close_current() = 0;
  // Opens the "captcha" window on address. Its navigation hook and its
  // destruction send through their own senders of channel. Answers the
  // cause when the window cannot be made.
  virtual std::optional<std::string> open(const std::string& address,
                                          const std::shared_ptr<OutcomeChannel>& channel) = 0;
  // Closes the window opened with channel, if it is still there (never a
  // later check's window).
  virtual void close(const std::shared_ptr<OutcomeChannel>& channel) = 0;
};

class App;

// The body of `solve_captcha` (a task command: it blocks its worker thread
// until the check ends).
Answer solve_captcha(App& app, const std::string& bridge_url, std::string_view allowed_host, BuildKind build);

void register_captcha_commands(CommandTable& table);

}  // namespace vendrix::shell
