// The sign-in family: the protected resource and authorization server
// documents (RFC 9728, RFC 8414), dynamic client registration (RFC 7591),
// the authorization page with PKCE S256 (RFC 7636) and the token endpoint,
// then the organization lookup of the API.
//
// Codes are single-use and short-lived; a code used twice also revokes what
// it bought (RFC 6749 §4.1.2). Redirect addresses on a loopback IP literal
// match on any port (RFC 8252 §7.3). Only digests of codes and tokens are
// stored.
#include <set>

#include "context.h"
#include "security.h"

namespace vendrix::standin {
namespace {

// The one scope there is. Registration, authorization and the discovery documents all use this
// constant.
constexpr std::string_view kScope = "schedule";

// Built at each request, so it shows the origin as it is then, not as it was when the routes were
// registered. The methods listed must stay in step with the checks below: S256 in check_authorize,
// the grant type in the token route and "none" in registration.
json metadata(Context& ctx) {
  return {{"issuer", ctx.origin},
          {"authorization_endpoint", ctx.origin + "/oauth/authorize"},
          {"token_endpoint", ctx.origin + "/oauth/token"},
          {"registration_endpoint", ctx.origin + "/oauth/register"},
          {"scopes_supported", {kScope}},
          {"response_types_supported", {"code"}},
          {"grant_types_supported", {"authorization_code"}},
          {"token_endpoint_auth_methods_supported", {"none"}},
          {"code_challenge_methods_supported", {"S256"}}};
}

// Pads both sides with spaces so that only whole words match: "schedule" is found in "read
// schedule" but not in "schedules". Only spaces separate words.
bool has_word(std::string_view words, std::string_view word) {
  return (" " + std::string(words) + " ").find(" " + std::string(word) + " ") != std::string::npos;
}

void register_discovery(httplib::Server& server, Context& ctx) {
  auto protected_resource = [&ctx](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200,
              {{"resource", ctx.resource()},
               {"authorization_servers", {ctx.origin}},
               {"scopes_supported", {kScope}},
               {"bearer_methods_supported", {"header"}}});
  };
  server.Get("/.well-known/oauth-protected-resource", protected_resource);
  // The resource is the origin plus "/mcp", and RFC 9728 puts a resource's path after the
  // well-known part. Clients may ask at either address and get the same document.
  server.Get("/.well-known/oauth-protected-resource/mcp", protected_resource);
  server.Get("/.well-known/oauth-authorization-server",
             [&ctx](const httplib::Request&, httplib::Response& res) { send_json(res, 200, metadata(ctx)); });
}

void register_registration(httplib::Server& server, Context& ctx) {
  server.Post("/oauth/register", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req);
    if (!body || !body->is_object()) return send_oauth_error(res, 400, "invalid_client_metadata", "Send JSON.");
    // value() returns a copy, which the const reference keeps alive. An absent key gives null,
    // which the array test below refuses.
    const json& uris = body->value("redirect_uris", json());
    if (!uris.is_array() || uris.empty()) {
      return send_oauth_error(res, 400, "invalid_redirect_uri", "Give at least one redirect URI.");
    }
    // One bad address refuses the whole registration, and nothing is stored.
    for (const json& uri : uris) {
      if (!uri.is_string() || !is_native_redirect(uri.get<std::string>())) {
        return send_oauth_error(res, 400, "invalid_redirect_uri",
                                "A native client redirects to http on a "
                                "loopback address or to its own scheme.");
      }
    }
    // Leaving the method out counts as "none", so only a client asking for another one is turned
    // away.
    if (body->value("token_endpoint_auth_method", "none") != "none") {
      return send_oauth_error(res, 400, "invalid_client_metadata", "Only public clients (auth method none).");
    }
    std::string asked = body->value("scope", std::string(kScope));
    // Words other than the known scope are dropped: "read schedule" is granted "schedule". Asking
    // for "read" alone still registers, with an empty scope, but check_authorize then refuses that
    // client with invalid_scope.
    std::string granted = has_word(asked, kScope) ? std::string(kScope) : "";
    std::string client_id = "vx-client-" + random_token(12);
    std::int64_t issued = ctx.now_s();
    // The addresses are stored as JSON text, which check_authorize parses again. Values follow the
    // column order of the clients table.
    ctx.db.run("INSERT INTO clients VALUES (?, ?, ?, ?, ?)",
               {client_id, body->value("client_name", ""), uris.dump(), granted, issued});
    json answer = {{"client_id", client_id},
                   {"client_id_issued_at", issued},
                   {"client_name", body->value("client_name", "")},
                   {"redirect_uris", uris},
                   {"grant_types", {"authorization_code"}},
                   {"response_types", {"code"}},
                   {"token_endpoint_auth_method", "none"},
                   {"scope", granted}};
    send_json(res, 201, answer);
  });
}

// Sends the browser back to the client with the given query pairs.
void redirect_back(httplib::Response& res, const std::string& redirect_uri, const FormPairs& pairs) {
  // Keeps a query the address already has: "/cb" goes on with "?", "/cb?x=1" with "&".
  std::string target = redirect_uri + (redirect_uri.find('?') == std::string::npos ? "?" : "&");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    target += (i == 0 ? "" : "&") + url_encode(pairs[i].first) + "=" + url_encode(pairs[i].second);
  }
  // The address may carry an authorization code, so the answer must not be cached.
  res.set_header("Cache-Control", "no-store");
  res.set_redirect(target, 302);
}

// The values of a request that passed check_authorize. The redirect address is the one asked for,
// port included, not the registered one it matched.
struct AuthorizeRequest {
  std::string client_id, redirect_uri, scope, state, challenge, resource;
};

// Checks an authorization request. Until the client and its redirect address
// are known good, failures are shown here and never sent anywhere.
std::optional<AuthorizeRequest> check_authorize(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  // Parsed from the raw target, not httplib's parameters, so that a malformed query gives none and
  // form_value can report repeats.
  auto pairs = parse_form(req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1));
  bool repeated = false;
  // Every lookup shares the one flag, so a single test afterwards covers the names read before it.
  auto value = [&](std::string_view name) { return form_value(pairs.value_or(FormPairs{}), name, &repeated); };
  AuthorizeRequest request;
  request.client_id = value("client_id").value_or("");
  request.redirect_uri = value("redirect_uri").value_or("");
  auto client = ctx.db.one("SELECT redirect_uris, scope FROM clients WHERE client_id = ?", {request.client_id});
  bool redirect_known = false;
  if (client) {
    for (const json& uri : json::parse(client->text("redirect_uris"))) {
      // One match among the registered addresses is enough.
      redirect_known = redirect_known || redirect_matches(uri.get<std::string>(), request.redirect_uri);
    }
  }
  if (!pairs || !client || !redirect_known) {
    send_page(res, 400, "This sign-in link is not valid",
              "<p>The app that sent you here is unknown, or it asked to come "
              "back to an address it did not "
              "register. Start the sign-in again from the app.</p>");
    return std::nullopt;
  }
  request.state = value("state").value_or("");
  request.challenge = value("code_challenge").value_or("");
  request.resource = value("resource").value_or("");
  // Without a scope in the request, the one granted at registration applies.
  request.scope = value("scope").value_or(client->text("scope"));
  // From here on the redirect address is known, so failures go back to the client. The first check
  // that fails decides the error sent.
  FormPairs failure;
  if (repeated) {
    failure = {{"error", "invalid_request"}, {"error_description", "A parameter was given twice."}};
  } else if (value("response_type") != "code") {
    failure = {{"error", "unsupported_response_type"}, {"error_description", "Only the code flow."}};
  } else if (value("code_challenge_method") != "S256" || request.challenge.size() != 43) {
    // An S256 challenge is a 32-byte digest in base64url without padding, which takes 43
    // characters; one of another length could never match a verifier.
    failure = {{"error", "invalid_request"}, {"error_description", "PKCE with S256 is required."}};
  } else if (!request.resource.empty() && request.resource != ctx.resource()) {
    // The resource is optional: an absent one passes and is stored as an empty string.
    failure = {{"error", "invalid_target"}, {"error_description", "Unknown resource."}};
  } else if (!has_word(request.scope, kScope) || !has_word(client->text("scope"), kScope)) {
    // Both the request and the client's registration must hold the scope.
    failure = {{"error", "invalid_scope"}, {"error_description", "This client may not ask for that scope."}};
  }
  if (!failure.empty()) {
    // Returned unchanged so the client can tie the answer to its request; left out when none was
    // sent.
    if (!request.state.empty()) failure.emplace_back("state", request.state);
    redirect_back(res, request.redirect_uri, failure);
    return std::nullopt;
  }
  // Narrows the grant: "schedule other" passes the check but goes on as "schedule".
  request.scope = std::string(kScope);
  return request;
}

// The GET route stores the checked request and shows the page; the POST route takes that stored
// request back by its consent token. The form carries only the token, the account and the
// decision, so the client, redirect address and challenge cannot change in between.
void register_authorization(httplib::Server& server, Context& ctx) {
  server.Get("/oauth/authorize", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto request = check_authorize(ctx, req, res);
    if (!request) return;
    std::string consent = random_token(24);
    // The request_id column holds the token's digest, while the page carries the token itself. The
    // page stays valid for 10 * 60'000 ms, which is ten minutes.
    ctx.db.run("INSERT INTO consents VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {sha256_hex(consent), request->client_id, request->redirect_uri, request->scope, request->state,
                request->challenge, request->resource, ctx.now_ms() + 10 * 60'000});
    std::string accounts;
    bool first = true;
    for (const Row& user : ctx.db.query("SELECT u.id, u.email, o.name AS org FROM users u JOIN orgs o ON "
                                        "o.id = u.org_id ORDER BY u.email")) {
      // The first account is preselected, so pressing Allow at once still sends one. Stored values
      // are escaped because they become part of the markup.
      accounts += "<label><input type=\"radio\" name=\"account\" value=\"" + html_escape(user.text("id")) + "\"" +
                  (first ? " checked" : "") + "> " + html_escape(user.text("email")) + " &middot; " +
                  html_escape(user.text("org")) + "</label>";
      first = false;
    }
    send_page(res, 200, "Sign in to Vendrix",
              "<p>Vendrix Schedule asks to reach your workspace.</p><form "
              "method=\"post\" "
              "action=\"/oauth/authorize\"><input type=\"hidden\" "
              "name=\"consent\" value=\"" +
                  consent + "\">" + accounts +
                  "<p><button class=\"primary\" name=\"decision\" "
                  "value=\"allow\" autofocus>Allow</button>"
                  "<button name=\"decision\" "
                  "value=\"deny\">Deny</button></p></form>");
  });

  server.Post("/oauth/authorize", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto pairs = parse_form(req.body).value_or(FormPairs{});
    std::string consent_hash = sha256_hex(form_value(pairs, "consent").value_or(""));
    std::optional<Row> consent;
    // Reading and deleting in one transaction means that of two posts of the same page only one
    // finds the consent. It is gone whatever the decision, even when it turns out to have expired.
    ctx.db.transaction([&] {
      consent = ctx.db.one("SELECT * FROM consents WHERE request_id = ?", {consent_hash});
      ctx.db.run("DELETE FROM consents WHERE request_id = ?", {consent_hash});  // one answer per page
    });
    // The final millisecond already counts as expired. An error page is shown because an unknown
    // consent gives no address to return to.
    if (!consent || consent->integer("expires_at") <= ctx.now_ms()) {
      return send_page(res, 400, "This sign-in page has expired", "<p>Start the sign-in again from the app.</p>");
    }
    FormPairs back;
    auto user = ctx.db.one("SELECT id, org_id FROM users WHERE id = ?", {form_value(pairs, "account").value_or("")});
    // Anything but an exact "allow" is a refusal, and so is an account that does not exist.
    if (form_value(pairs, "decision") != "allow" || !user) {
      back = {{"error", "access_denied"}, {"error_description", "The sign-in was declined."}};
    } else {
      std::string code = random_token(32);
      // Keeps the redirect address, challenge and resource with the code so the token route can
      // compare them. The used column is left to its default of 0, and expires_at is in
      // milliseconds.
      ctx.db.run(
          "INSERT INTO codes (code_hash, client_id, redirect_uri, "
          "code_challenge, resource, scope, user_id, "
          "org_id, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {sha256_hex(code), consent->text("client_id"), consent->text("redirect_uri"), consent->text("code_challenge"),
           consent->text("resource"), consent->text("scope"), user->text("id"), user->text("org_id"),
           ctx.now_ms() + ctx.options.code_lifetime_ms});
      // The code itself goes only into the redirect; the table has its digest.
      back = {{"code", code}};
    }
    if (!consent->text("state").empty()) back.emplace_back("state", consent->text("state"));
    redirect_back(res, consent->text("redirect_uri"), back);
  });
}

// Trades a code for a token. The code is marked used before most of its checks, so a failed
// attempt spends it too, and the client must start the sign-in again.
void register_token(httplib::Server& server, Context& ctx) {
  server.Post("/oauth/token", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto pairs = parse_form(req.body);
    bool repeated = false;
    auto value = [&](std::string_view name) { return form_value(pairs.value_or(FormPairs{}), name, &repeated); };
    auto grant = value("grant_type"), code = value("code"), redirect = value("redirect_uri"),
         client_id = value("client_id"), verifier = value("code_verifier"), resource = value("resource");
    // The grant type is not tested here: an absent one falls through to the next check and is
    // answered as unsupported. The resource may be left out.
    if (!pairs || repeated || !code || !redirect || !client_id || !verifier) {
      return send_oauth_error(res, 400, "invalid_request", "A parameter is missing, repeated or malformed.");
    }
    if (grant != "authorization_code") {
      return send_oauth_error(res, 400, "unsupported_grant_type", "Only authorization_code.");
    }
    if (!ctx.db.one("SELECT 1 FROM clients WHERE client_id = ?", {*client_id})) {
      return send_oauth_error(res, 401, "invalid_client", "Unknown client.");
    }
    const std::string code_hash = sha256_hex(*code);
    std::optional<Row> found;
    ctx.db.transaction([&] {
      // Read before the update, so found shows the earlier state: used is 0 on the first exchange
      // and 1 on a second. In one transaction, two simultaneous exchanges cannot both see 0.
      found = ctx.db.one("SELECT * FROM codes WHERE code_hash = ?", {code_hash});
      if (found) ctx.db.run("UPDATE codes SET used = 1 WHERE code_hash = ?", {code_hash});
    });
    // An unknown code and another client's code get the same answer, so the caller does not learn
    // that the code exists.
    if (!found || found->text("client_id") != *client_id) {
      return send_oauth_error(res, 400, "invalid_grant", "The code is not valid.");
    }
    if (found->integer("used") != 0) {
      // Tokens carry the digest of the code that bought them, which is how they are found here.
      ctx.db.run("UPDATE tokens SET revoked = 1 WHERE code_hash = ?", {code_hash});
      return send_oauth_error(res, 400, "invalid_grant", "The code was already used.");
    }
    if (found->integer("expires_at") <= ctx.now_ms()) {
      return send_oauth_error(res, 400, "invalid_grant", "The code has expired.");
    }
    // An exact comparison, port included, unlike the looser loopback match made at authorization.
    if (found->text("redirect_uri") != *redirect) {
      return send_oauth_error(res, 400, "invalid_grant", "The redirect URI differs from the authorization request.");
    }
    // The verifier's form is checked first; then its challenge is computed again and compared with
    // the one stored at authorization.
    if (!is_pkce_verifier(*verifier) || !equal_secrets(pkce_challenge(*verifier), found->text("code_challenge"))) {
      return send_oauth_error(res, 400, "invalid_grant", "The code verifier does not match.");
    }
    // Compared only when both requests named a resource; leaving it out on either side is
    // accepted.
    if (resource && *resource != found->text("resource") && !found->text("resource").empty()) {
      return send_oauth_error(res, 400, "invalid_target", "The resource differs from the authorization request.");
    }
    std::string token = random_token(32);
    // Here expires_at is in seconds, while codes and consents use milliseconds: a lifetime of 3600
    // is one hour. Readers of the two tables must use the matching clock.
    ctx.db.run(
        "INSERT INTO tokens (token_hash, client_id, user_id, org_id, "
        "scope, expires_at, code_hash) VALUES "
        "(?, ?, ?, ?, ?, ?, ?)",
        {sha256_hex(token), *client_id, found->text("user_id"), found->text("org_id"), found->text("scope"),
         ctx.now_s() + ctx.options.token_lifetime_s, code_hash});
    res.set_header("Cache-Control", "no-store");
    res.set_header("Pragma", "no-cache");
    send_json(res, 200,
              {{"access_token", token},
               {"token_type", "Bearer"},
               {"expires_in", ctx.options.token_lifetime_s},
               {"scope", found->text("scope")}});
  });
}

void register_organization(httplib::Server& server, Context& ctx) {
  server.Get("/api/organizations/current", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto caller = require_caller(ctx, req, res);
    // require_caller has already sent the 401 or 403, so nothing more may be written.
    if (!caller) return;
    auto org = ctx.db.one("SELECT id, name FROM orgs WHERE id = ?", {caller->org_id});
    send_json(res, 200,
              {{"id", org->text("id")},
               {"name", org->text("name")},
               {"currentUser", {{"id", caller->user_id}, {"email", caller->email}, {"name", caller->name}}}});
  });
}

}  // namespace

// The handlers keep a reference to ctx, so it must outlive the server. Their paths do not overlap,
// so the order of these calls does not matter.
void register_oauth_routes(httplib::Server& server, Context& ctx) {
  register_discovery(server, ctx);
  register_registration(server, ctx);
  register_authorization(server, ctx);
  register_token(server, ctx);
  register_organization(server, ctx);
}

}  // namespace vendrix::standin
