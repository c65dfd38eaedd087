// The service's pages that the program opens: the person-check bridge page
// (in the program's own window), the full health report, and the web app's
// project, import, share and login pages (in the user's browser).
#include "context.h"
#include "security.h"

namespace vendrix::standin {
namespace {

// The bridge hands its outcome only to the program's own return address.
constexpr std::string_view kCaptchaReturn = "vendrix-schedule://captcha";

// A page that sends the window on to address at once, with a link for the
// case where it does not.
void send_onward(httplib::Response& res, const std::string& address) {
  // This escaped copy is for the two HTML attributes below; the header on the next line takes the
  // address as it is.
  std::string escaped = html_escape(address);
  // The 0 is a delay in seconds. Callers percent-encode the variable part of the address, which
  // keeps a token or reason from breaking the header or the query.
  res.set_header("Refresh", "0; url=" + address);
  send_page(res, 200, "Returning to Vendrix Schedule",
            "<meta http-equiv=\"refresh\" content=\"0; url=" + escaped + "\"><p><a href=\"" + escaped +
                "\">Return to Vendrix Schedule</a></p>");
}

// Turns an outcome word into the return address. "token" mints a real one-time token, "cancelled"
// becomes error=cancelled, "failed:busy" becomes error=busy, and an unknown word becomes
// error=captcha_failed.
std::string outcome_address(Context& ctx, const std::string& outcome) {
  if (outcome == "token") {
    std::string token = random_token(32);
    // The table gets the digest only, so the token itself exists just in the returned address. The
    // kind must stay 'captcha', because the upload init route redeems it under that word; it
    // lapses after 5 * 60'000 ms, five minutes.
    ctx.db.run(
        "INSERT INTO one_time (kind, token_hash, subject, expires_at) "
        "VALUES ('captcha', ?, '', ?)",
        {sha256_hex(token), ctx.now_ms() + 5 * 60'000});
    return std::string(kCaptchaReturn) + "?token=" + url_encode(token);
  }
  if (outcome == "cancelled") return std::string(kCaptchaReturn) + "?error=cancelled";
  // The 7 is the length of "failed:", so the two must change together.
  std::string reason = outcome.rfind("failed:", 0) == 0 ? outcome.substr(7) : "captcha_failed";
  return std::string(kCaptchaReturn) + "?error=" + url_encode(reason);
}

// The handlers hold ctx by reference and run long after this returns, so ctx must outlive the
// server.
void register_bridge(httplib::Server& server, Context& ctx) {
  server.Get("/captcha-bridge", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("return") != kCaptchaReturn) {
      return send_page(res, 400, "This check cannot return there",
                       "<p>The person check only returns to Vendrix Schedule.</p>");
    }
    std::optional<std::string> decided;
    {
      std::lock_guard lock(ctx.control.mutex);
      // The swap takes the queued outcome and clears it in one step, so it decides a single page
      // view and the next one shows the form. The inner block ends the lock before the database is
      // touched or the reply is written.
      decided.swap(ctx.control.next_captcha);
    }
    if (decided) return send_onward(res, outcome_address(ctx, *decided));
    send_page(res, 200, "Confirm you are a person",
              "<form method=\"post\" action=\"/captcha-bridge\"><label><input "
              "type=\"checkbox\" name=\"person\" "
              "value=\"yes\" id=\"person\" autofocus> I am a "
              "person</label><p><button class=\"primary\" "
              "name=\"decision\" value=\"continue\" "
              "id=\"continue\">Continue</button><button name=\"decision\" "
              "value=\"cancel\" id=\"cancel\">Cancel</button></p></form>");
  });
  server.Post("/captcha-bridge", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // A body that cannot be parsed counts as an empty form, which ends as captcha_failed below.
    auto pairs = parse_form(req.body).value_or(FormPairs{});
    // Cancel is tested first, so it wins even when the box is ticked.
    if (form_value(pairs, "decision") == "cancel") return send_onward(res, outcome_address(ctx, "cancelled"));
    // Browsers leave an unticked checkbox out of the form, so a missing value means no.
    bool person = form_value(pairs, "person") == "yes";
    send_onward(res, outcome_address(ctx, person ? "token" : "failed:captcha_failed"));
  });
}

void register_site(httplib::Server& server, Context& ctx) {
  server.Get("/tools/schedule-health-check", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto row = ctx.db.one("SELECT id, file_name FROM analyses WHERE id = ?", {req.get_param_value("analysisId")});
    if (!row) return send_page(res, 404, "This check has expired", "<p>Open the file again to run a new one.</p>");
    // The file name came with the upload, hence the escaping. The score is the same fixed 72 that
    // teaser_of reports.
    send_page(res, 200, "Schedule health report",
              "<p>Analysis <strong>" + html_escape(row->text("id")) + "</strong> of " +
                  html_escape(row->text("file_name")) + ". Score 72 of 100 (a sample).</p>");
  });
  // Nothing is looked up here: any single path segment gets a page that repeats it, with the view
  // parameter.
  server.Get(R"(/projects/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    send_page(res, 200, "Vendrix project",
              "<p>Project <strong>" + html_escape(req.matches[1].str()) +
                  "</strong> (view: " + html_escape(req.get_param_value("view")) + ").</p>");
  });
  server.Get(R"(/import/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    send_page(res, 200, "Your schedule is in Vendrix",
              "<p>Analysis <strong>" + html_escape(req.matches[1].str()) + "</strong> was published.</p>");
  });
  server.Get(R"(/s/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto share = ctx.db.one("SELECT * FROM shares WHERE id = ?", {req.matches[1].str()});
    // The times are compared as text, which gives time order only while both use the same ISO
    // layout. An unknown share and an expired one get the same answer.
    if (!share || share->text("expires_at") < ctx.now_iso()) {
      return send_page(res, 404, "This link has stopped working", "<p>Ask for a new one.</p>");
    }
    send_page(res, 200, share->text("plan_name"),
              "<p>A read-only copy of " + std::to_string(share->integer("task_count")) + " tasks.</p>");
  });
  server.Get("/login", [](const httplib::Request&, httplib::Response& res) {
    send_page(res, 200, "Sign in to Vendrix",
              "<p>Sign in from Vendrix Schedule: its sign-in button opens this "
              "service.</p>");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    send_page(res, 200, "Vendrix cloud stand-in",
              "<p>This server stands in for the Vendrix cloud service so that "
              "every cloud feature of Vendrix "
              "Schedule can be tried on this machine.</p>");
  });
}

}  // namespace

void register_page_routes(httplib::Server& server, Context& ctx) {
  register_bridge(server, ctx);
  register_site(server, ctx);
}

}  // namespace vendrix::standin
