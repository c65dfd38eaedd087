/*
 * Fills the command table with the sign-in commands, in two groups. Credential handlers that take
 * arguments read them through ArgReader and stop with its error when one is bad; answer_of and
 * token_answer then turn the store's result into a failure, null or JSON. The listener handlers
 * all work on the one listeners object in the app's state, so a cancel reaches the sign-in that an
 * earlier start opened and an await may still be waiting on.
 */
#include "auth/auth_commands.h"

#include <exception>

#include "lib/app_config.h"
#include "lib/shell_state.h"
#include "secure_store.h"

namespace vendrix::shell {
namespace {

using auth::Result;

// Every credential call here passes this same name, so what one command stores the others look up
// under the same service.
const std::string_view kService = config::kIdentifier;

// A successful result without a value answers null, so the caller can tell "nothing there" from a
// failure.
Answer answer_of(const Result<std::optional<std::string>>& result) {
  if (!result.ok()) return Answer::failed(result.failure());
  return result.value() ? Answer::json(*result.value()) : Answer::null();
}

Answer token_answer(const Result<std::optional<auth::StoredToken>>& result) {
  if (!result.ok()) return Answer::failed(result.failure());
  if (!result.value()) return Answer::null();
  // The written token is parsed again so that it goes out as a JSON value, not as a string holding
  // JSON text.
  return Answer::json(nlohmann::json::parse(auth::write_token_json(*result.value())));
}

// The token argument, read from the arguments as sent so that a member
// given twice is refused rather than quietly chosen.
std::optional<auth::StoredToken> token_argument(ArgReader& args, const Request& request) {
  // save_token dereferences the token once args.failed() is false, so each empty return here
  // relies on a failure recorded in args.
  if (!args.value("token")) return std::nullopt;
  // The parsed arguments hold one value per name, so only the text as sent can still show a member
  // given twice; the dump serves requests without that text.
  std::string text = request.args_text.empty() ? request.args.dump() : request.args_text;
  auth::TokenArgument read = auth::read_token_member(text, "token");
  if (!read.token) args.fail("token", read.cause);
  return read.token;
}

// A cancel may name the port of the sign-in it belongs to; one that names
// another port is a late clean-up of an earlier sign-in and is ignored.
std::optional<std::uint16_t> port_argument(const Request& request) {
  if (!request.args.is_object()) return std::nullopt;
  auto found = request.args.find("port");
  // A port sent as the string "8080" or as 8080.5 is not an integer and counts as not named.
  if (found == request.args.end() || !found->is_number_integer()) return std::nullopt;
  auto port = found->get<std::int64_t>();
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

void register_credential_commands(CommandTable& table) {
  table.add_ui("get_active_org", [](App&, const Request&) { return answer_of(auth::read_active_org(kService)); });
  table.add_ui("set_active_org", [](App&, const Request& request) {
    ArgReader args(request);
    auto org_id = args.string("orgId");
    if (args.failed()) return args.error();
    return answer_of(auth::remember_active_org(kService, *org_id));
  });
  table.add_ui("clear_active_org", [](App&, const Request&) { return answer_of(auth::forget_active_org(kService)); });
  table.add_ui("load_token", [](App&, const Request& request) {
    ArgReader args(request);
    auto org_id = args.string("orgId");
    if (args.failed()) return args.error();
    return token_answer(auth::read_stored_token(kService, *org_id));
  });
  table.add_ui("save_token", [](App&, const Request& request) {
    ArgReader args(request);
    auto token = token_argument(args, request);
    if (args.failed()) return args.error();
    return answer_of(auth::store_token(kService, *token));
  });
  table.add_ui("clear_token", [](App&, const Request& request) {
    ArgReader args(request);
    auto org_id = args.string("orgId");
    if (args.failed()) return args.error();
    return answer_of(auth::delete_stored_token(kService, *org_id));
  });
}

void register_listener_commands(CommandTable& table) {
  table.add_task("start_oauth_listener", [](App& app, const Request&) {
    auto started = app.state().auth.listeners.start();
    if (!started.ok()) return Answer::error(started.failure().text);
    nlohmann::json info;
    info["redirectUri"] = started.value().redirect_uri;
    // The port lets a later cancel_oauth_listener name this very sign-in.
    info["port"] = started.value().port;
    return Answer::json(std::move(info));
  });
  table.add_task("await_oauth_redirect", [](App& app, const Request&) {
    try {
      auto redirect = app.state().auth.listeners.await_redirect();
      return redirect.ok() ? Answer::json(redirect.value()) : Answer::error(redirect.failure().text);
    } catch (const std::exception& e) {
      // An exception that ends the wait still becomes an answer for the caller.
      return Answer::error(std::string("Sign-in was interrupted: ") + e.what());
    }
  });
  table.add_task("cancel_oauth_listener", [](App& app, const Request& request) {
    app.state().auth.listeners.cancel(port_argument(request));
    return Answer::null();
  });
}

}  // namespace

void register_auth_commands(CommandTable& table) {
  register_credential_commands(table);
  register_listener_commands(table);
}

}  // namespace vendrix::shell
