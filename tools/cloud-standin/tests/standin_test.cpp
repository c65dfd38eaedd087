#include "standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "plugins/curl_transport.h"
#include "security.h"

namespace vendrix::standin {
namespace {

using nlohmann::json;
using shell::HttpRequest;
using shell::HttpResponse;

// Both ends of the PKCE proof use this one value: authorize_query sends its challenge and exchange
// sends the text itself. PKCE wants 43 to 128 characters from the URL-safe set; this has 52, and
// since it goes into form bodies unescaped, a replacement must keep to that set too.
const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-verifier";

// Requests with the shell's own HTTP client, which follows no redirect itself.
class Client {
 public:
  explicit Client(std::string origin) : origin_(std::move(origin)) {}

  // Adds no Content-Type of its own, so a caller that sends a body directly must pass one in
  // headers if the endpoint needs it.
  HttpResponse send(std::string method, const std::string& path, std::string body = "",
                    shell::HttpHeaders headers = {}) {
    // A path that starts with "http" is taken as a whole address; anything else is put behind the
    // origin, so "/api/projects" needs its leading slash.
    HttpRequest request{std::move(method), path.rfind("http", 0) == 0 ? path : origin_ + path, std::move(headers),
                        shell::Bytes(body.begin(), body.end())};
    // Nothing sets this flag, so no request is cancelled from here.
    shell::CancelFlag cancelled{false};
    auto outcome = transport_.send(request, cancelled);
    // A transport failure is recorded without ending the test, and the caller gets a default
    // HttpResponse. The checks that follow may then fail as well; this first message holds the
    // cause.
    if (!outcome.ok()) ADD_FAILURE() << outcome.text();
    return outcome.ok() ? outcome.value() : HttpResponse{};
  }
  HttpResponse get(const std::string& path, shell::HttpHeaders headers = {}) {
    return send("GET", path, "", std::move(headers));
  }
  HttpResponse post_json(const std::string& path, const json& body, shell::HttpHeaders headers = {}) {
    // The list was taken by value, so the added header does not reach the caller's copy. Tests can
    // pass the same auth list to many calls.
    headers.emplace_back("Content-Type", "application/json");
    return send("POST", path, body.dump(), std::move(headers));
  }
  HttpResponse post_form(const std::string& path, const std::string& body) {
    return send("POST", path, body, {{"Content-Type", "application/x-www-form-urlencoded"}});
  }

 private:
  std::string origin_;
  shell::CurlTransport transport_;
};

std::string body_of(const HttpResponse& response) { return std::string(response.body.begin(), response.body.end()); }
// With exceptions switched off, a body that is not JSON gives a discarded value here. Looking up a
// key in that value does throw, while a key missing from a proper object reads as null and simply
// fails the comparison.
json json_of(const HttpResponse& response) { return json::parse(body_of(response), nullptr, false); }
// Header names are matched without regard to case and the first match wins. A header that is
// absent and one that is empty both give "", which is how the tests check that no Location was
// sent.
std::string header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
  }
  return "";
}
std::string query_value(const std::string& address, const std::string& name) {
  // Without a '?' find gives npos, and npos + 1 wraps to 0, so the whole text is parsed as a form.
  // An empty Location thus leads to "" in the end, as do a query that cannot be parsed and a name
  // that is not there.
  auto pairs = parse_form(address.substr(address.find('?') + 1)).value_or(FormPairs{});
  return form_value(pairs, name).value_or("");
}

class StandinTest : public testing::Test {
 protected:
  void SetUp() override {
    Options options;
    // Needed for the /__control/ calls that move the clock, queue answers and list recorded
    // requests; the restart test shows that they answer 404 without it.
    options.control = true;
    options.work_delay = std::chrono::milliseconds(0);
    // Small enough for the refusal test to exceed with 5000 bytes. The sample plan and its
    // multipart wrapping have to stay below it.
    options.upload_limit_bytes = 4096;
    standin = std::make_unique<Standin>(options);
    standin->start();
    // The client copies the origin once, so it is made after the server has started.
    client = std::make_unique<Client>(standin->origin());
  }

  // Only the port varies between callers. Most tests register the default 1111 and then redirect
  // to another port, relying on the server to ignore the port of a loopback address when it
  // compares the two.
  std::string register_client(int port = 1111) {
    auto answer = client->post_json(
        "/oauth/register", {{"client_name", "Vendrix Schedule (Windows)"},
                            {"redirect_uris", {"http://127.0.0.1:" + std::to_string(port) + "/oauth/callback"}},
                            {"token_endpoint_auth_method", "none"},
                            {"grant_types", {"authorization_code"}},
                            {"response_types", {"code"}},
                            {"scope", "schedule"}});
    // EXPECT is used because the ASSERT macros need a function that returns void. If registration
    // fails, turning the missing client_id into a string throws, and that ends the test.
    EXPECT_EQ(answer.status, 201) << body_of(answer);
    return json_of(answer)["client_id"];
  }

  // Builds the path and query only; send puts the origin in front. The redirect and resource are
  // escaped because they contain ':' and '/'. The state is fixed at "st-1" so that tests can look
  // for it in the address that comes back.
  std::string authorize_query(const std::string& client_id, const std::string& redirect) {
    return "/oauth/authorize?response_type=code&client_id=" + client_id + "&redirect_uri=" + url_encode(redirect) +
           "&scope=schedule&state=st-1&code_challenge=" + pkce_challenge(kVerifier) +
           "&code_challenge_method=S256&resource=" + url_encode(standin->origin() + "/mcp");
  }

  // Runs the browser's part: the consent page, then "Allow" for the first
  // account. Answers the address the browser is sent back to.
  std::string consent(const std::string& client_id, const std::string& redirect,
                      const std::string& decision = "allow") {
    auto page = client->get(authorize_query(client_id, redirect));
    EXPECT_EQ(page.status, 200) << body_of(page);
    std::smatch found;
    // The match results point into this string, so it has to be a named variable that lives as
    // long as they are read. If nothing matched, found[1] is empty and the form is posted with an
    // empty consent value.
    std::string html = body_of(page);
    EXPECT_TRUE(std::regex_search(html, found, std::regex("name=\"consent\" value=\"([^\"]+)\"")));
    auto back =
        client->post_form("/oauth/authorize", "consent=" + found[1].str() + "&account=user-dana&decision=" + decision);
    // The redirect can be seen as a 302 because the client does not follow it; no listener has to
    // exist at the loopback address.
    EXPECT_EQ(back.status, 302);
    return header(back, "Location");
  }

  // The redirect must equal the one given to consent, port included, although the registered port
  // may differ. Tests of refused exchanges pass one wrong argument and leave the others right.
  HttpResponse exchange(const std::string& client_id, const std::string& code, const std::string& redirect,
                        const std::string& verifier = kVerifier) {
    return client->post_form("/oauth/token", "grant_type=authorization_code&code=" + url_encode(code) +
                                                 "&redirect_uri=" + url_encode(redirect) + "&client_id=" + client_id +
                                                 "&code_verifier=" + verifier +
                                                 "&resource=" + url_encode(standin->origin() + "/mcp"));
  }

  // Gives a token for the user-dana account with the schedule scope, for tests that need access
  // but do not examine the sign-in itself.
  std::string sign_in() {
    std::string id = register_client();
    const std::string redirect = "http://127.0.0.1:2222/oauth/callback";
    auto token = exchange(id, query_value(consent(id, redirect), "code"), redirect);
    return json_of(token)["access_token"];
  }

  shell::HttpHeaders bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  std::unique_ptr<Standin> standin;
  std::unique_ptr<Client> client;
};

TEST_F(StandinTest, DiscoveryNamesEndpointsOnTheResourceOrigin) {
  auto resource = json_of(client->get("/.well-known/oauth-protected-resource"));
  EXPECT_EQ(resource["authorization_servers"][0], standin->origin());
  EXPECT_EQ(resource["resource"], standin->origin() + "/mcp");
  auto server = json_of(client->get("/.well-known/oauth-authorization-server"));
  for (const char* key : {"issuer", "authorization_endpoint", "token_endpoint", "registration_endpoint"}) {
    // rfind with position 0 looks only at the start of the text, so this is a "starts with" test:
    // 0 when the endpoint begins with the origin, npos otherwise.
    EXPECT_EQ(server[key].get<std::string>().rfind(standin->origin(), 0), 0u) << key;
  }
  // The whole value is compared, so offering a second method beside S256 would fail here.
  EXPECT_EQ(server["code_challenge_methods_supported"], json({"S256"}));
}

TEST_F(StandinTest, ASignInRedirectsToAnyLoopbackPortAndItsTokenFindsTheWorkspace) {
  // Registered with port 1111 while the redirect below uses 54321. Host and path agree, so the
  // sign-in has to go through.
  std::string id = register_client(1111);
  const std::string redirect = "http://127.0.0.1:54321/oauth/callback";  // the listener's port of this
                                                                         // run
  std::string back = consent(id, redirect);
  // Also fixes the order of the query: the code comes first, directly after the unchanged redirect
  // address.
  EXPECT_EQ(back.rfind(redirect + "?code=", 0), 0u) << back;
  EXPECT_EQ(query_value(back, "state"), "st-1");

  auto token = exchange(id, query_value(back, "code"), redirect);
  ASSERT_EQ(token.status, 200) << body_of(token);
  EXPECT_EQ(header(token, "Cache-Control"), "no-store");
  json answer = json_of(token);
  EXPECT_EQ(answer["token_type"], "Bearer");
  EXPECT_EQ(answer["scope"], "schedule");
  EXPECT_GT(answer["expires_in"].get<int>(), 0);

  auto org = client->get("/api/organizations/current", bearer(answer["access_token"]));
  ASSERT_EQ(org.status, 200) << body_of(org);
  EXPECT_EQ(json_of(org)["id"], "org-northwind");
  EXPECT_EQ(json_of(org)["name"], "Northwind Build");
  EXPECT_EQ(json_of(org)["currentUser"]["email"], "dana@northwind.test");
}

TEST_F(StandinTest, TheTokenEndpointRefusesWhatPkceAndTheCodeRulesForbid) {
  std::string id = register_client();
  const std::string redirect = "http://127.0.0.1:2222/oauth/callback";
  // One row for each way to spoil an exchange. The function receives a fresh, valid code and makes
  // a single thing wrong, and the answer must carry the given status and OAuth error.
  struct Case {
    const char* name;
    std::function<HttpResponse(const std::string& code)> exchange_with;
    int status;
    const char* error;
  };
  // A client that exists but does not own the code gets 400 invalid_grant, while an id that was
  // never registered gets 401 invalid_client. The lambdas capture by reference, which holds
  // because they run before id and redirect go out of scope.
  const Case cases[] = {
      {"wrong verifier", [&](const std::string& code) { return exchange(id, code, redirect, kVerifier + "x"); }, 400,
       "invalid_grant"},
      {"short verifier", [&](const std::string& code) { return exchange(id, code, redirect, "short"); }, 400,
       "invalid_grant"},
      {"another loopback port",
       [&](const std::string& code) { return exchange(id, code, "http://127.0.0.1:3333/oauth/callback"); }, 400,
       "invalid_grant"},
      {"another client", [&](const std::string& code) { return exchange(register_client(), code, redirect); }, 400,
       "invalid_grant"},
      {"unknown client", [&](const std::string& code) { return exchange("vx-client-unknown", code, redirect); }, 401,
       "invalid_client"},
      {"expired code",
       [&](const std::string& code) {
         // Moves the server's clock 61 seconds ahead, past the life of the code, without any real
         // waiting. The clock is not set back, so a row added after this one would run at the
         // later time.
         client->post_json("/__control/clock", {{"advanceMs", 61'000}});
         return exchange(id, code, redirect);
       },
       400, "invalid_grant"},
  };
  for (const Case& c : cases) {
    // Each case gets its own consent and code, so a refusal cannot come from a code that an
    // earlier case has used up.
    auto answer = c.exchange_with(query_value(consent(id, redirect), "code"));
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << body_of(answer);
    EXPECT_EQ(json_of(answer)["error"], c.error) << c.name;
  }
}

TEST_F(StandinTest, ACodeUsedTwiceFailsAndRevokesItsToken) {
  std::string id = register_client();
  const std::string redirect = "http://127.0.0.1:2222/oauth/callback";
  std::string code = query_value(consent(id, redirect), "code");
  auto first = exchange(id, code, redirect);
  ASSERT_EQ(first.status, 200);
  // The second use has two effects: it is refused itself, and the token from the first use stops
  // working, which the 401 below shows.
  auto again = exchange(id, code, redirect);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(json_of(again)["error"], "invalid_grant");
  EXPECT_EQ(client->get("/api/organizations/current", bearer(json_of(first)["access_token"])).status, 401);
}

TEST_F(StandinTest, AForeignRedirectIsNeverFollowed) {
  std::string id = register_client();
  // When the redirect does not match the registration, the error must stay on the server's own
  // page. The answer is a plain 400 with no Location, since sending the browser on would hand it
  // to an address the client never registered.
  auto foreign = client->get(authorize_query(id, "http://evil.example/oauth/callback"));
  EXPECT_EQ(foreign.status, 400);
  EXPECT_EQ(header(foreign, "Location"), "");
  // Only the port is free to vary. The path is compared, so /elsewhere fails against the
  // registered /oauth/callback.
  auto other_path = client->get(authorize_query(id, "http://127.0.0.1:2222/elsewhere"));
  EXPECT_EQ(other_path.status, 400);
  auto unknown = client->get(authorize_query("vx-client-unknown", "http://127.0.0.1:2222/oauth/callback"));
  EXPECT_EQ(unknown.status, 400);

  // The second address has a host that merely begins with "localhost", so a check of the beginning
  // alone would let it through. The others are a remote https host and a scheme that is not http.
  for (const char* uri : {"https://app.example/cb", "http://localhost.evil.example/cb", "javascript:alert(1)"}) {
    auto refused =
        client->post_json("/oauth/register", {{"redirect_uris", {uri}}, {"token_endpoint_auth_method", "none"}});
    EXPECT_EQ(refused.status, 400) << uri;
    EXPECT_EQ(json_of(refused)["error"], "invalid_redirect_uri") << uri;
  }
}

TEST_F(StandinTest, AKnownClientWithABadRequestHearsBackWithItsState) {
  std::string id = register_client();
  std::string query = authorize_query(id, "http://127.0.0.1:2222/oauth/callback");
  // Here client and redirect are both valid and only the challenge method is wrong. The error may
  // therefore travel back by redirect, with the state the client needs to match it to its request.
  auto plain = client->get(std::regex_replace(query, std::regex("S256"), "plain"));
  EXPECT_EQ(plain.status, 302);
  EXPECT_EQ(query_value(header(plain, "Location"), "error"), "invalid_request");
  EXPECT_EQ(query_value(header(plain, "Location"), "state"), "st-1");
  // A refusal by the person takes the same way back, with an error and no code.
  std::string denied = consent(id, "http://127.0.0.1:2222/oauth/callback", "deny");
  EXPECT_EQ(query_value(denied, "error"), "access_denied");
  EXPECT_EQ(query_value(denied, "code"), "");
}

TEST_F(StandinTest, WorkspaceRequestsNeedATokenWithTheScope) {
  EXPECT_EQ(client->get("/api/projects").status, 401);
  EXPECT_EQ(client->get("/api/projects", bearer("made-up")).status, 401);
  auto answer = client->get("/api/projects", bearer(sign_in()));
  EXPECT_EQ(answer.status, 200);
  // A new workspace answers with an empty array. A null or missing data field would not compare
  // equal.
  EXPECT_EQ(json_of(answer)["data"], json::array());
}

// Builds a body with a single file part. With boundary "b0und" the part opens with "--b0und" and
// the body closes with "--b0und--"; the line break before the closing mark belongs to the mark,
// not to the content. The request's Content-Type has to name the same boundary, and the content
// must not contain it.
std::string multipart(const std::string& boundary, const std::string& name, const std::string& content) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

// Holds three Task elements, but the one with UID 0 stands for the project itself. That is why the
// tests expect two tasks, Dig and then Pour, with Pour linked to Dig as its predecessor.
const std::string kPlanXml =
    "<Project "
    "xmlns=\"http://schemas.microsoft.com/project\"><Name>Depot</Name><Tasks>"
    "<Task><UID>0</UID><Name>Depot</Name></Task>"
    "<Task><UID>1</UID><Name>Dig</Name><OutlineLevel>1</OutlineLevel></Task>"
    "<Task><UID>2</UID><Name>Pour</Name><OutlineLevel>1</OutlineLevel>"
    "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>1</Type></"
    "PredecessorLink></Task>"
    "</Tasks></Project>";

TEST_F(StandinTest, APublishedPlanOpensPushesWithRevisionsAndKeepsBaselines) {
  auto auth = bearer(sign_in());
  // Publishing takes two calls: the upload answers a jobId, and importing that job answers the
  // projectId used from here on. Only the bearer header is taken from auth, because this body is
  // multipart and not JSON.
  auto upload = client->send("POST", "/api/migrations/upload", multipart("b0und", "depot.xml", kPlanXml),
                             {auth[0], {"Content-Type", "multipart/form-data; boundary=b0und"}});
  ASSERT_EQ(upload.status, 200) << body_of(upload);
  auto imported = client->post_json("/api/migrations/" + json_of(upload)["jobId"].get<std::string>() + "/import",
                                    json::object(), auth);
  ASSERT_EQ(imported.status, 200) << body_of(imported);
  std::string project = json_of(imported)["projectId"];
  EXPECT_EQ(json_of(imported)["created"], 2);

  auto list = json_of(client->get("/api/projects?appContainers=hide&sortBy=name&sortDir=asc", auth));
  EXPECT_EQ(list["data"][0]["name"], "Depot");
  EXPECT_EQ(list["data"][0]["_count"]["tasks"], 2);

  json snapshot = json_of(client->get("/api/projects/" + project + "/schedule-snapshot", auth));
  ASSERT_EQ(snapshot["tasks"].size(), 2u);
  EXPECT_EQ(snapshot["tasks"][0]["uid"], "1");
  EXPECT_EQ(snapshot["tasks"][0]["updateRevision"], 1);
  std::string dig = snapshot["tasks"][0]["taskId"];

  // The update names the revision it was based on, 1 as in the snapshot, and the server compares
  // that with the task's current one. The extra pair of braces around the update and around the
  // field makes each a list of one object; without it they would be plain objects.
  json rename = {{"updates",
                  {{{"taskId", dig},
                    {"uid", "1"},
                    {"name", "Excavate"},
                    {"expectedUpdateRevision", 1},
                    {"fields", {{{"field", "name"}, {"before", "Dig"}, {"after", "Excavate"}}}}}}}};
  // A dry run counts the changes but must not store them. The real call after it sends the same
  // set, still expecting revision 1, and could not succeed if the rehearsal had raised the
  // revision.
  auto rehearsal =
      json_of(client->post_json("/api/projects/" + project + "/schedule-changes",
                                {{"changes", rename}, {"capturedAt", snapshot["capturedAt"]}, {"dryRun", true}}, auth));
  EXPECT_EQ(rehearsal["mode"], "full");
  EXPECT_EQ(rehearsal["counts"]["updates"], 1);
  EXPECT_EQ(rehearsal["counts"]["fields"], 0);
  auto applied = json_of(
      client->post_json("/api/projects/" + project + "/schedule-changes",
                        {{"changes", rename}, {"capturedAt", snapshot["capturedAt"]}, {"dryRun", false}}, auth));
  EXPECT_EQ(applied["applied"], true);
  EXPECT_EQ(applied["updated"], 1);
  // Reads the plan back through the XML export, which shows that the new name was stored and not
  // just acknowledged.
  std::string xml = body_of(client->get("/api/projects/" + project + "/mspdi", auth));
  EXPECT_NE(xml.find("<Name>Excavate</Name>"), std::string::npos) << xml;

  // The same set again names the revision it had before: a conflict now.
  auto stale =
      client->post_json("/api/projects/" + project + "/schedule-changes",
                        {{"changes", rename}, {"capturedAt", snapshot["capturedAt"]}, {"dryRun", false}}, auth);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(json_of(stale)["conflicts"][0]["kind"], "changed");

  auto baseline = client->post_json("/api/baselines", {{"projectId", project}, {"name", "Signed off"}}, auth);
  ASSERT_EQ(baseline.status, 201);
  auto baseline_xml = client->get("/api/baselines/" + json_of(baseline)["id"].get<std::string>() + "/mspdi", auth);
  EXPECT_EQ(header(baseline_xml, "X-Vendrix-Baseline-Links"), "recorded");
  // This endpoint answers a bare array, unlike /api/projects, which puts its list under "data".
  EXPECT_EQ(json_of(client->get("/api/baselines?projectId=" + project, auth))[0]["takenBy"]["name"], "Dana Reyes");
}

TEST_F(StandinTest, ThePersonCheckBuysOneUploadAndWorkPendsWithRetryAfter) {
  auto solved = client->post_form("/captcha-bridge", "person=yes&decision=continue");
  std::smatch found;
  std::string page = body_of(solved);
  // The page hands the token over in a link with the application's own scheme. The pattern accepts
  // just letters, digits, '-' and '_', so the token needs no unescaping.
  ASSERT_TRUE(std::regex_search(page, found, std::regex("vendrix-schedule://captcha\\?token=([A-Za-z0-9_-]+)")));
  std::string captcha = found[1];

  // Trades the captcha token for an upload token. The first is spent by this, so the same call
  // again gets captcha_failed.
  auto init = client->post_json("/api/public/schedule/init", {{"captchaToken", captcha}});
  ASSERT_EQ(init.status, 200);
  EXPECT_EQ(json_of(client->post_json("/api/public/schedule/init", {{"captchaToken", captcha}}))["error"],
            "captcha_failed");
  std::string upload_token = json_of(init)["uploadToken"];

  // Queued before the upload because the analysis id is not known yet; the '*' at the end stands
  // for it. The answer is used twice, so polls one and two get 202 and the third reaches the real
  // endpoint.
  client->post_json("/__control/queue", {{"path", "/api/public/schedule/teaser/*"},
                                         {"status", 202},
                                         {"headers", {{"Retry-After", "2"}}},
                                         {"body", {{"status", "processing"}}},
                                         {"times", 2}});
  auto upload = client->send("POST", "/api/public/schedule/desktop/upload?filename=depot.xml", kPlanXml,
                             {{"Authorization", "Bearer " + upload_token},
                              {"Content-Type", "application/octet-stream"},
                              {"X-Vendrix-Install-Id", "desk-1"}});
  ASSERT_EQ(upload.status, 200) << body_of(upload);
  json conversion = json_of(upload);
  EXPECT_EQ(conversion["status"], "created");
  // Index 1 is Pour because the UID 0 entry is left out: Dig is 0 and Pour is 1.
  EXPECT_EQ(conversion["project"]["tasks"][1]["name"], "Pour");
  EXPECT_EQ(conversion["source"], "Project XML");
  std::string analysis = conversion["analysisId"];

  // The number of rounds has to equal "times" in the queued answer. With fewer, the request after
  // the loop would still get 202.
  for (int i = 0; i < 2; ++i) {
    auto pending = client->get("/api/public/schedule/teaser/" + analysis);
    EXPECT_EQ(pending.status, 202);
    EXPECT_EQ(header(pending, "Retry-After"), "2");
  }
  auto teaser = client->get("/api/public/schedule/teaser/" + analysis);
  ASSERT_EQ(teaser.status, 200);
  EXPECT_EQ(json_of(teaser)["teaser"]["taskCount"], 2);

  // The upload token was spent; the same bytes again are an analysis the
  // service has.
  EXPECT_EQ(
      client
          ->send("POST", "/api/public/schedule/desktop/upload", kPlanXml, {{"Authorization", "Bearer " + upload_token}})
          .status,
      401);
  auto recorded = json_of(client->get("/__control/requests?path=/api/public/schedule/desktop/upload"));
  // Both uploads are listed, the refused one too. The first had ?filename= in its address and the
  // second did not, so the path filter disregards the query.
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0]["headers"]["x-vendrix-install-id"], "desk-1");
  // The record keeps a SHA-256 digest in place of the bearer token, so a test can tell which token
  // was sent without the log holding it. Header names are recorded in lower case.
  EXPECT_EQ(recorded[0]["headers"]["authorization"], "Bearer sha256:" + sha256_hex(upload_token));
  EXPECT_EQ(recorded[0]["body"], kPlanXml);
}

TEST_F(StandinTest, RefusalsCarryTheCodesTheClientsReadAndQueuedAnswersComeFirst) {
  // The body is over the 4096-byte limit and the token is unknown as well. The 401 shows that the
  // token is judged first.
  auto big = client->send("POST", "/api/public/schedule/desktop/upload", std::string(5000, 'x'),
                          {{"Authorization", "Bearer none"}});
  EXPECT_EQ(big.status, 401);
  EXPECT_EQ(json_of(client->get("/api/public/schedule/teaser/ana-missing"))["error"], "analysis_not_found");
  EXPECT_EQ(json_of(client->post_json("/api/public/resource-leveler/from-handoff", {{"handoffToken", "x"}}))["error"],
            "invalid_or_consumed_handoff");
  EXPECT_EQ(json_of(client->get("/api/public/ai-gantt/optimize-job/opt-missing"))["error"], "job_not_found");

  client->post_json("/__control/queue",
                    {{"method", "POST"},
                     {"path", "/oauth/register"},
                     {"status", 201},
                     {"body", {{"client_id", "vx-client-old"}}}});  // an older service: no scope in the answer
  auto old_style = client->post_json("/oauth/register", {{"redirect_uris", {"http://127.0.0.1:1/cb"}}});
  // Compares the exact text, so the queued body must arrive as given, with no field such as scope
  // added to it.
  EXPECT_EQ(body_of(old_style), R"({"client_id":"vx-client-old"})");
  EXPECT_EQ(client->post_json("/oauth/register", {{"redirect_uris", {"http://127.0.0.1:1/cb"}}}).status, 201);
}

// Does without the fixture because it needs a database file, two servers in turn and the control
// endpoints switched off.
TEST(StandinRestart, PublishedProjectsSharesAndBaselinesSurviveARestart) {
  // The random part of the name keeps runs at the same time from sharing a database.
  auto path = std::filesystem::temp_directory_path() / ("standin-" + random_token(6) + ".sqlite");
  Options options;
  options.database = path.string();
  // Declared outside the block because the token and project id from the first server are used
  // against the second.
  std::string token, project;
  {
    Standin first(options);
    first.start();
    Client client(first.origin());
    // A token through the whole flow, as the tests above.
    auto reg = json::parse(body_of(client.post_json(
        "/oauth/register", {{"redirect_uris", {"http://127.0.0.1:9/oauth/callback"}}, {"scope", "schedule"}})));
    std::string id = reg["client_id"];
    // Sends neither state nor resource, unlike authorize_query, so this also covers a sign-in
    // without those two parameters.
    std::string page = body_of(client.get("/oauth/authorize?response_type=code&client_id=" + id +
                                          "&redirect_uri=" + url_encode("http://127.0.0.1:9/oauth/callback") +
                                          "&scope=schedule&code_challenge=" + pkce_challenge(kVerifier) +
                                          "&code_challenge_method=S256"));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, std::regex("name=\"consent\" value=\"([^\"]+)\"")));
    std::string back =
        header(client.post_form("/oauth/authorize", "consent=" + found[1].str() + "&account=user-sam&decision=allow"),
               "Location");
    token = json::parse(body_of(
        client.post_form("/oauth/token", "grant_type=authorization_code&code=" + url_encode(query_value(back, "code")) +
                                             "&redirect_uri=" + url_encode("http://127.0.0.1:9/oauth/callback") +
                                             "&client_id=" + id + "&code_verifier=" + kVerifier)))["access_token"];
    auto made = json::parse(body_of(client.post_json("/api/templates/tpl-event/instantiate",
                                                     {{"name", "Summer party"}, {"startDate", "2026-06-01"}},
                                                     {{"Authorization", "Bearer " + token}})));
    project = made["id"];
    client.post_json("/api/baselines", {{"projectId", project}, {"name", "B1"}},
                     {{"Authorization", "Bearer " + token}});
    // The first server is stopped, and destroyed at the end of the block, before the second one
    // opens the same file.
    first.stop();
  }
  Standin second(options);
  second.start();
  Client client(second.origin());
  // Without --control there is no control endpoint at all.
  EXPECT_EQ(client.post_json("/__control/queue", {{"path", "/api/projects"}, {"status", 500}}).status, 404);
  // The token was issued by the first server. That it still works shows that sign-ins are stored
  // in the database along with the projects.
  auto list = json::parse(body_of(client.get("/api/projects", {{"Authorization", "Bearer " + token}})));
  // Exactly one project: the restart neither loses it nor adds a second.
  ASSERT_EQ(list["data"].size(), 1u);
  EXPECT_EQ(list["data"][0]["name"], "Summer party");
  auto baselines =
      json::parse(body_of(client.get("/api/baselines?projectId=" + project, {{"Authorization", "Bearer " + token}})));
  EXPECT_EQ(baselines[0]["name"], "B1");
  // Stopped before the file is removed, so the server is no longer working on it.
  second.stop();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vendrix::standin
