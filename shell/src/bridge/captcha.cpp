/*
 * Runs the person check from a worker thread and answers its outcome as JSON. solve_captcha checks
 * the bridge address, has the UI thread open the window, and then blocks on an OutcomeChannel
 * until a sender delivers an outcome or the last sender is gone. parse_bridge_return is the piece
 * that turns a navigation to the program's scheme into such an outcome. The first outcome and the
 * sender count sit behind the channel's one mutex.
 */
#include "bridge/captcha.h"

#include <cctype>
#include <future>

#include "files/paths.h"  // percent_decode
#include "lib/app_config.h"
#include "lib/build_settings.h"
#include "lib/shell_state.h"

namespace vendrix::shell {
namespace {

// Lowers only the letters A to Z of text, so prefix must already be in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// A query value decoded as a form does: "+" is a space, then percent escapes.
std::optional<std::string> form_decode(std::string_view text) {
  // Plus signs go first, so an escaped one survives: "a+b%2Bc" becomes "a b+c".
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  return percent_decode(spaced);
}

// Pairs are tried from left to right: in "x=1&token=&error=cancelled" the unknown x and the empty
// token are passed over, and the error decides for a cancel.
CaptchaOutcome outcome_of_query(std::string_view query) {
  while (!query.empty()) {
    std::size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    // The last pair has no "&" after it; npos + 1 would wrap to 0 and leave the query as it was,
    // so the loop would never end.
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    std::size_t equals = pair.find('=');
    auto name = form_decode(pair.substr(0, equals));
    auto value = form_decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    // A pair that does not decode is skipped, and a later one may still decide.
    if (!name || !value) continue;
    if (*name == "token" && !value->empty()) return CaptchaOutcome::token(std::move(*value));
    if (*name == "error") {
      return *value == "cancelled" ? CaptchaOutcome::cancelled() : CaptchaOutcome::failed(std::move(*value));
    }
  }
  return CaptchaOutcome::failed("malformed_return");
}

// Why text is not an absolute URL, in the words of a URL parser.
std::string not_a_url_cause(std::string_view text) {
  std::size_t colon = text.find(':');
  bool has_scheme =
      colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
      text.substr(0, colon).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
          std::string_view::npos;
  return has_scheme ? "invalid URL" : "relative URL without a base";
}

}  // namespace

nlohmann::ordered_json captcha_outcome_json(const CaptchaOutcome& outcome) {
  // The ordered type keeps members as inserted, so "outcome" comes first.
  nlohmann::ordered_json json;
  switch (outcome.kind) {
    case CaptchaOutcome::Kind::Token:
      json["outcome"] = "token";
      json["token"] = outcome.text;
      break;
    case CaptchaOutcome::Kind::Cancelled:
      json["outcome"] = "cancelled";
      break;
    case CaptchaOutcome::Kind::Failed:
      json["outcome"] = "failed";
      json["reason"] = outcome.text;
      break;
  }
  return json;
}

bool is_allowed_bridge_url(const Url& url, std::string_view allowed_host, BuildKind build) {
  if (!url.has_authority) return false;
  // The https case ends here, so the loopback names below count for plain http only. The host must
  // match whole: a subdomain of allowed_host is refused.
  if (url.scheme == "https") return url.host == allowed_host;
  // A page over plain http can be changed on its way; only a development
  // build shows one, and only from this machine.
  return build == BuildKind::Development && url.scheme == "http" &&
         (url.host == "localhost" || url.host == "127.0.0.1");
}

std::optional<CaptchaOutcome> parse_bridge_return(std::string_view address) {
  // The colon belongs to the prefix, so a longer scheme that merely begins with the same letters
  // is not taken for ours.
  std::string prefix = std::string(config::kDeepLinkScheme) + ":";
  if (!starts_with_ignoring_case(address, prefix)) return std::nullopt;
  auto url = parse_url(address);
  // An address of our scheme that does not read is still ours: it must not
  // reach the system, and it decides nothing but a failure.
  if (!url || !url->query) return CaptchaOutcome::failed("malformed_return");
  return outcome_of_query(*url->query);
}

OutcomeChannel::Sender::Sender(std::shared_ptr<OutcomeChannel> channel) : channel_(std::move(channel)) {
  std::lock_guard lock(channel_->mutex_);
  ++channel_->senders_;
}

// receive() also waits for the count to reach 0, so the drop has to be announced. channel_ is
// released only after this body, which keeps the mutex and the condition alive through the notify.
OutcomeChannel::Sender::~Sender() {
  {
    std::lock_guard lock(channel_->mutex_);
    --channel_->senders_;
  }
  channel_->changed_.notify_all();
}

// If a token arrives and the closing window then sends a cancel, the token stands.
void OutcomeChannel::Sender::send(CaptchaOutcome outcome) const {
  {
    std::lock_guard lock(channel_->mutex_);
    if (channel_->first_) return;  // the first message decided; later ones are never read
    channel_->first_ = std::move(outcome);
  }
  channel_->changed_.notify_all();
}

std::unique_ptr<OutcomeChannel::Sender> OutcomeChannel::sender() {
  // shared_from_this needs a channel already owned by a shared_ptr, as solve_captcha makes it;
  // each sender then shares that ownership.
  return std::make_unique<Sender>(shared_from_this());
}

std::optional<CaptchaOutcome> OutcomeChannel::receive() {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping and after each wake, so an outcome sent before this
  // call is not missed. An outcome also wins when no sender is left.
  changed_.wait(lock, [this] { return first_.has_value() || senders_ == 0; });
  return first_;
}

// Must not run on the UI thread: it waits for work posted there, which could then never run.
Answer solve_captcha(App& app, const std::string& bridge_url, std::string_view allowed_host, BuildKind build) {
  auto url = parse_url(bridge_url);
  if (!url) return Answer::error("The captcha bridge address is not a URL: " + not_a_url_cause(bridge_url));
  if (!is_allowed_bridge_url(*url, allowed_host, build)) {
    return Answer::error("The captcha bridge must be an " + std::string(allowed_host) + " page.");
  }
  CaptchaWindows* windows = app.captcha_windows();
  if (windows == nullptr) return Answer::error("The captcha window could not open: this program shows no windows");

  auto channel = std::make_shared<OutcomeChannel>();
  // A std::function must be copyable and a promise is not, so the posted function holds it through
  // a shared_ptr.
  auto opening = std::make_shared<std::promise<std::optional<std::string>>>();
  auto opened = opening->get_future();
  app.post_to_ui([windows, channel, opening, address = url->to_string()] {
    // An earlier check's window is asked to close before the new one opens, which ends that check
    // as cancelled.
    windows->close_current();
    opening->set_value(windows->open(address, channel));
  });
  // Waiting here matters for receive() too: the window's senders exist once open has returned,
  // whereas a channel still without senders would answer at once and read as a cancel.
  if (auto failed = opened.get()) return Answer::error("The captcha window could not open: " + *failed);

  // No message and no sender left: the window went without a word.
  CaptchaOutcome outcome = channel->receive().value_or(CaptchaOutcome::cancelled());
  // Closes by channel, not by "current", because another check may have opened its own window
  // before this runs.
  app.post_to_ui([windows, channel] { windows->close(channel); });
  return Answer::json(captcha_outcome_json(outcome));
}

void register_captcha_commands(CommandTable& table) {
  table.add_task("solve_captcha", [](App& app, const Request& request) {
    ArgReader args(request);
    auto bridge_url = args.string("bridgeUrl");
    if (args.failed()) return args.error();
    // Parsed at the first call and shared by later ones; workers arriving together wait for that
    // one initialisation.
    static const std::string allowed_host = parse_url(settings::kPublicSiteOrigin).value_or(Url{}).host;
    try {
      return solve_captcha(app, *bridge_url, allowed_host,
                           settings::kDevelopmentBuild ? BuildKind::Development : BuildKind::Release);
    } catch (const std::exception& e) {
      return Answer::error(std::string("The captcha wait was interrupted: ") + e.what());
    }
  });
}

}  // namespace vendrix::shell
