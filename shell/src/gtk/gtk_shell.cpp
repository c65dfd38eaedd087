/*
 * Runs the program as a single-instance GTK application and carries the page's requests to the
 * commands and back. run either becomes the running instance or hands its arguments to the one
 * already there; on_command_line opens the main window on the first launch and passes on later
 * ones after checking their user. Asset requests are answered at once, while command requests are
 * checked, read and dispatched, then answered from a callback. Both kinds end in finish, which
 * uses up the body and headers it is given.
 */
#include "gtk/gtk_shell.h"

#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>

#include "lib/answer_parts.h"
#include "lib/app_config.h"
#include "lib/build_settings.h"
#include "lib/channel.h"
#include "lib/launch_args.h"
#include "lib/url.h"
#include "window/window_plugin.h"

namespace vendrix::shell::gtk {
namespace {

// The task pool lives as long as the process: a task still blocked at exit
// (a dialog, the sign-in accept loop) must not hold the exit up.
WorkerPool& task_pool() {
  static auto* pool = new WorkerPool();
  return *pool;
}

// Second launches reach us as "CommandLine" calls on the session bus. The
// bus filter runs on GDBus's own thread as each call arrives and notes its
// sender; the command-line handler takes them in the same order on the UI
// thread.
std::mutex hand_over_mutex;
// Guarded by hand_over_mutex, with the oldest call in front. The handler must take one entry for
// each remote call, or later launches would be checked against the wrong sender.
std::deque<std::string> hand_over_senders;

// Runs for every message on the connection, and only looks: returning the message passes it on,
// where null would drop it. A call with no sender still queues an empty string, which keeps the
// queue in step and is refused later.
GDBusMessage* note_hand_over_sender(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
      g_strcmp0(g_dbus_message_get_interface(message), "org.gtk.Application") == 0 &&
      g_strcmp0(g_dbus_message_get_member(message), "CommandLine") == 0) {
    const char* sender = g_dbus_message_get_sender(message);
    std::lock_guard lock(hand_over_mutex);
    hand_over_senders.emplace_back(sender != nullptr ? sender : "");
  }
  return message;
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  return local_paths_for_file_uris(std::move(args));
}

// Reads in pieces of up to 64 KiB. Zero means the end and a negative count an error; either stops
// the loop with the bytes read so far. A request without a body gives an empty result.
Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) break;
    body.insert(body.end(), buffer, buffer + read);
  }
  g_object_unref(stream);
  return body;
}

// Takes over the caller's reference to body and, when not null, headers; neither may be used by
// the caller afterwards. The stream and response hold what they need, so the local references can
// be dropped once the request is finished. An empty content_type sets no type at all.
void finish(WebKitURISchemeRequest* request, guint status, std::string_view content_type, GBytes* body,
            SoupMessageHeaders* headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  if (!content_type.empty()) {
    // A string_view need not end in a zero byte, which the C calls below require.
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // Headers given to the response replace its own: the page reads the
    // answer's kind from this one.
    if (headers != nullptr) soup_message_headers_replace(headers, "Content-Type", type.c_str());
  }
  if (headers != nullptr) webkit_uri_scheme_response_set_http_headers(response, headers);  // takes it
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

GBytes* bytes_of(std::string_view text) { return g_bytes_new(text.data(), text.size()); }

// Hands bytes to GLib without copying them (a schedule file can be large).
GBytes* bytes_taking(Bytes&& bytes) {
  // The vector moves to the heap so that its data stays in place after this function returns. GLib
  // calls the deleter when the last reference to the GBytes goes, possibly long after the answer
  // was handed over.
  auto* owned = new Bytes(std::move(bytes));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, owned);
}

// The page's origin differs from the channel's: every answer names the one
// origin allowed to read it.
SoupMessageHeaders* channel_headers() {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(config::kAppOrigin).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

void finish_text(WebKitURISchemeRequest* request, guint status, std::string_view text) {
  finish(request, status, "text/plain; charset=utf-8", bytes_of(text), channel_headers());
}

// A slice of bytes that stay shared with the other slices of one answer.
GBytes* bytes_sharing(const AnswerParts::Slice& slice) {
  // Each slice holds its own shared_ptr to the whole buffer, so the bytes live until the last
  // slice is released, in whatever order WebKit finishes the parts.
  auto* owner = new std::shared_ptr<const Bytes>(slice.whole);
  return g_bytes_new_with_free_func((*owner)->data() + slice.offset, slice.size,
                                    [](gpointer data) { delete static_cast<std::shared_ptr<const Bytes>*>(data); },
                                    owner);
}

// The channel's headers with those the answer adds, which the page may read.
SoupMessageHeaders* answer_headers(const std::vector<std::pair<std::string, std::string>>& added) {
  // Script on another origin can read only a few basic headers unless the rest are listed as
  // exposed. Two added headers named A and B give the list "A, B"; with none added the listing is
  // left out.
  SoupMessageHeaders* headers = channel_headers();
  std::string exposed;
  for (const auto& [name, value] : added) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    exposed += exposed.empty() ? name : ", " + name;
  }
  if (!exposed.empty()) soup_message_headers_append(headers, "Access-Control-Expose-Headers", exposed.c_str());
  return headers;
}

// The headers are built first, while the answer is still whole, because take_bytes moves its
// content out. Errors become status 400 with plain text; bytes and JSON both become 200 and are
// told apart by content type.
void finish_answer(WebKitURISchemeRequest* request, Answer answer) {
  SoupMessageHeaders* headers = answer_headers(answer.headers());
  if (answer.is_error()) {
    finish(request, 400, "text/plain; charset=utf-8", bytes_of(answer.error_text()), headers);
  } else if (answer.is_bytes()) {
    finish(request, 200, "application/octet-stream", bytes_taking(std::move(answer).take_bytes()), headers);
  } else {
    // Text a command picked up from outside (a file name) may not be valid
    // UTF-8: replace what is not rather than fail the answer.
    std::string json = answer.json_value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    finish(request, 200, "application/json", bytes_of(json), headers);
  }
}

// A share is either a complete Answer, as for an error or JSON, or one slice of a byte result.
void finish_share(WebKitURISchemeRequest* request, AnswerParts::Share share) {
  if (auto* answer = std::get_if<Answer>(&share)) {
    finish_answer(request, std::move(*answer));
    return;
  }
  const auto& slice = std::get<AnswerParts::Slice>(share);
  finish(request, 200, "application/octet-stream", bytes_sharing(slice), answer_headers(slice.headers));
}

}  // namespace

GtkShell::GtkShell(AppContext& context, const CommandTable& commands, std::vector<std::string> args)
    : context_(context),
      dispatcher_(commands, context.permissions, task_pool()),
      deep_links_({std::string(config::kDeepLinkScheme)}),
      args_(std::move(args)) {
  // The deep-link plug-in reads the start-up link while the application is built.
  deep_links_.take_start_arguments(args_);
  // Counts only as the very first argument after the program's name, and only in a test build.
  automation_ = settings::kTestBuild && args_.size() > 1 && args_[1] == "--automation";
}

// The window goes first, while the web context and application it was built with are still held.
// Either pointer is still null if run never got far enough to set it.
GtkShell::~GtkShell() {
  window_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (application_ != nullptr) g_object_unref(application_);
}

// release empties window_ at once, so main_window and emit see no window from here on even though
// the object lives a little longer.
void GtkShell::forget_window() {
  // Released at the next turn, outside the destroy signal that reported it.
  GtkMainWindow* gone = window_.release();
  post_to_ui([gone] { delete gone; });
}

// May be called from any thread: GLib queues the function and the main loop runs it. It is moved
// to the heap because GLib carries only a plain pointer. Running once and answering
// G_SOURCE_REMOVE drops the source, whose destroy callback then frees the function. The default
// priority keeps it from waiting behind ordinary idle work.
void GtkShell::post_to_ui(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// False means the event went nowhere, because there is no window or the view shows another origin,
// which must not receive the payload. True means only that the script was handed to the view,
// since its result is not awaited.
bool GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
  if (!window_ || !window_->shows_app_origin()) return false;
  using nlohmann::json;
  // Both values are written as JSON, so quotes and line breaks in them cannot end the script
  // early. Event "ready" with payload {"n":1} ends in the call ("ready", {"n":1}). The test in
  // front makes a page that has not installed the function ignore the event instead of raising an
  // error.
  std::string script = "window.__vendrixShellEvent && window.__vendrixShellEvent(" +
                       json(event).dump(-1, ' ', false, json::error_handler_t::replace) + ", " +
                       payload.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(window_->view(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return true;
}

WebKitWebContext* GtkShell::create_web_context() {
  // Local storage (the page's error log, its install id) persists across runs.
  std::string identifier(config::kIdentifier);
  gchar* data = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  std::string asset_scheme(config::kAssetScheme);
  std::string command_scheme(config::kCommandScheme);
  // The handlers get this as a plain pointer, so the shell must outlive the requests served from
  // this context.
  webkit_web_context_register_uri_scheme(context, asset_scheme.c_str(), on_asset_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context, command_scheme.c_str(), on_command_request, this, nullptr);
  // Secure: the page gets crypto.subtle and module workers. CORS-enabled:
  // its fetches of its own files and of the command channel work.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string& scheme : {asset_scheme, command_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context;
}

// The context comes first because the window's constructor takes it, with its schemes already
// registered.
void GtkShell::open_main_window() {
  web_context_ = create_web_context();
  window_ = std::make_unique<GtkMainWindow>(*this, application_, web_context_, automation_);
}

// An address must parse and name the asset host with no port or user part before its path is
// looked up. Anything else gets the same 404 as a file that does not exist.
void GtkShell::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
  std::optional<ServedAsset> asset;
  if (url && url->host == config::kAssetHost && !url->port && !url->userinfo) {
    asset = shell->context_.assets.serve(url->path);
  }
  if (!asset) {
    finish(request, 404, "text/plain; charset=utf-8", bytes_of("Not found"), nullptr);
    return;
  }
  finish(request, 200, asset->content_type, bytes_taking(std::move(asset->bytes)), nullptr);
}

void GtkShell::on_command_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkShell*>(self)->handle_command_request(request);
}

// The sender is checked before the method or body is looked at, so a refused request costs no
// reading and reaches no command. Preflights are answered here, and only a POST goes on to be read
// as a command. Every refusal finishes the request, as one left unfinished would keep the page
// waiting.
void GtkShell::handle_command_request(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string, std::less<>> headers;
  if (SoupMessageHeaders* sent = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        sent,
        [](const char* name, const char* value, gpointer data) {
          // Header names ignore case, so "Origin" and "origin" must land on the same key for the
          // lookups below. A name sent twice keeps the later value.
          gchar* lower = g_ascii_strdown(name, -1);
          (*static_cast<std::map<std::string, std::string, std::less<>>*>(data))[lower] = value;
          g_free(lower);
        },
        &headers);
  }
  auto origin = headers.find("origin");
  const char* view_address = window_ ? webkit_web_view_get_uri(window_->view()) : nullptr;
  // The request must come from the main window's own view. With no window this is false and the
  // address passed along is empty.
  bool from_main_view = window_ && webkit_uri_scheme_request_get_web_view(request) == window_->view();
  if (!accepts_commands_from(
          from_main_view, view_address != nullptr ? view_address : "",
          origin != headers.end() ? std::optional<std::string_view>(origin->second) : std::nullopt)) {
    finish_text(request, 403, "Forbidden");
    return;
  }

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // The browser's preflight for a cross-origin POST: it runs no command. The headers it asks for
  // are allowed as named, or content-type when it names none, and the page may reuse this answer
  // for 600 seconds.
  if (g_strcmp0(method, "OPTIONS") == 0) {
    SoupMessageHeaders* answer = channel_headers();
    soup_message_headers_append(answer, "Access-Control-Allow-Methods", "POST");
    auto asked = headers.find("access-control-request-headers");
    soup_message_headers_append(answer, "Access-Control-Allow-Headers",
                                asked != headers.end() ? asked->second.c_str() : "content-type");
    soup_message_headers_append(answer, "Access-Control-Max-Age", "600");
    finish(request, 204, "", g_bytes_new(nullptr, 0), answer);
    return;
  }
  if (g_strcmp0(method, "POST") != 0) {
    finish_text(request, 405, "Commands are sent with POST.");
    return;
  }

  // The headers move into the request here, so the origin iterator above must not be used after
  // this.
  Result<Request> read =
      read_channel_request(webkit_uri_scheme_request_get_uri(request), std::move(headers), read_body(request));
  if (!read.ok()) {
    finish_text(request, 400, read.text());
    return;
  }
  if (read.value().header(kAnswerPartHeader)) {
    dispatch_answer_part(request, std::move(read).value());
    return;
  }
  // The answer can come after this handler has returned, so the request is kept until then. The
  // callback must run exactly once: without it the reference is never released, and a second run
  // would release it twice.
  g_object_ref(request);
  dispatcher_.dispatch(*this, std::move(read).value(), kMainWindowLabel, [request](Answer answer) {
    finish_answer(request, std::move(answer));
    g_object_unref(request);
  });
}

void GtkShell::dispatch_answer_part(WebKitURISchemeRequest* request, Request command) {
  // Taken before join, because join may reply straight away when the result is already there, and
  // the reply releases this reference. A refused join never calls the reply, so that path releases
  // it itself.
  g_object_ref(request);
  Result<AnswerParts::Joined> joined = answer_parts_.join(command, [request](AnswerParts::Share share) {
    finish_share(request, std::move(share));
    g_object_unref(request);
  });
  if (!joined.ok()) {
    finish_text(request, 400, joined.text());
    g_object_unref(request);
    return;
  }
  // Only the first request for an answer runs the command. With four parts, one dispatches and the
  // other three stop here, to be answered by settle or already answered inside join.
  if (joined->step != AnswerParts::Step::RunCommand) return;
  std::string answer = joined->answer;
  dispatcher_.dispatch(*this, std::move(command), kMainWindowLabel,
                       [this, answer](Answer result) { answer_parts_.settle(answer, std::move(result)); });
}

// The session exists only from this signal on, so this is where its request for a view is
// connected.
void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* GtkShell::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
  // The session drives window main itself; the program has no other view.
  auto* shell = static_cast<GtkShell*>(self);
  return shell->window_ ? shell->window_->view() : nullptr;
}

bool GtkShell::second_launch_is_same_user() {
  std::string sender;
  {
    // One sender is taken per call, even if the launch is then refused. The lock is released
    // before the bus call: the filter waits for it on the thread that also delivers bus replies,
    // so holding it could block the very reply awaited below.
    std::lock_guard lock(hand_over_mutex);
    if (hand_over_senders.empty()) return false;
    sender = std::move(hand_over_senders.front());
    hand_over_senders.pop_front();
  }
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (bus == nullptr || sender.empty()) return false;
  // The bus daemon itself says which user owns the connection, so nothing the launch claims about
  // itself is used. No reply within 2000 ms, or an error, counts as another user.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
      g_variant_new("(s)", sender.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply == nullptr) return false;
  guint32 uid = 0;
  g_variant_get(reply, "(u)", &uid);
  g_variant_unref(reply);
  return uid == getuid();
}

int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (g_application_command_line_get_is_remote(command_line)) {
    // The value returned here becomes the exit code of the launch that sent the arguments, and its
    // run treats anything but 0 as a failed attempt.
    if (!shell->second_launch_is_same_user()) return 1;
    const char* cwd = g_application_command_line_get_cwd(command_line);
    on_second_instance(*shell, arguments_of(command_line), cwd != nullptr ? cwd : "");
    return 0;
  }
  // A local call when the window already exists must not build a second one or repeat the setup.
  if (shell->window_) return 0;
  shell->open_main_window();
  watch_window_size(*shell);
  std::optional<std::string> cwd;
  if (gchar* folder = g_get_current_dir(); folder != nullptr) {
    // g_get_current_dir answers "/" when the folder cannot be read; getcwd tells.
    char probe[4096];
    // In a folder that has been deleted, getcwd fails and cwd stays empty, so setup_app is not
    // told "/" as if the launch came from there. A path too long for the probe is left out in the
    // same way.
    if (getcwd(probe, sizeof probe) != nullptr) cwd = folder;
    g_free(folder);
  }
  setup_app(*shell, shell->args_, cwd);
  return 0;
}

namespace {

// A launch that finds the program already running hands it its arguments. If
// that program is quitting, the hand-over ends with the bus's NoReply and the
// launch would be lost; the program's name is freed a moment later, so the
// launch registers again and, once the name is free, runs as the program.
constexpr int kHandOverAttempts = 10;
// Ten attempts have nine pauses between them, so a launch waits at most 0.9 seconds in pauses
// before it gives up.
constexpr gulong kHandOverRetryMicroseconds = 100 * 1000;

GApplicationFlags application_flags() {
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    // Without a session bus there is no one to hand a second launch to.
    std::fprintf(stderr, "[vendrix-schedule] no session bus, running as a single process: %s\n",
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  }
  // The connection was opened only to learn whether a bus is there; the application gets its own
  // when it registers.
  g_object_unref(bus);
  return flags;
}

}  // namespace

// Each attempt needs a new object, since one that registered as remote stays remote. The captcha
// windows keep a plain pointer, so they must be given the new application whenever the old one is
// released.
bool GtkShell::register_application(GApplicationFlags flags) {
  if (application_ != nullptr) g_object_unref(application_);
  application_ = gtk_application_new(std::string(config::kIdentifier).c_str(), flags);
  g_signal_connect(application_, "command-line", G_CALLBACK(on_command_line), this);
  captcha_windows_.set_application(application_);

  GError* error = nullptr;
  // Registering before the run lets the caller ask whether another instance already owns the name.
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    std::fprintf(stderr, "error while running Vendrix Schedule: %s\n", error->message);
    g_clear_error(&error);
    return false;
  }
  return true;
}

int GtkShell::run(int argc, char** argv) {
  GApplicationFlags const flags = application_flags();
  for (int attempt = 1;; ++attempt) {
    if (!register_application(flags)) return 101;
    if (!g_application_get_is_remote(G_APPLICATION(application_))) {
      // Only the running instance receives hand-overs, so only it adds the filter, and does so
      // before the loop starts handling them. Without a session bus there is no connection and no
      // filter.
      if (GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_))) {
        bus_filter_ = g_dbus_connection_add_filter(connection, note_hand_over_sender, nullptr, nullptr);
      }
      return g_application_run(G_APPLICATION(application_), argc, argv);
    }
    // For a remote application this sends the arguments over and answers the other instance's exit
    // code. Zero ends the launch; the tenth failure is returned as it is.
    int const handed_over = g_application_run(G_APPLICATION(application_), argc, argv);
    if (handed_over == 0 || attempt == kHandOverAttempts) return handed_over;
    g_usleep(kHandOverRetryMicroseconds);
  }
}

}  // namespace vendrix::shell::gtk
