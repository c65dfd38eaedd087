#include "files/file_commands.h"

#include "files/atomic_write.h"
#include "files/os_error.h"
#include "files/paths.h"
#include "files/read_whole.h"
#include "store/store_commands.h"

namespace vendrix::shell {
namespace {

constexpr std::string_view kPathHeader = "x-schedule-path";

// Visible ASCII and tabs only: the page percent-encodes the path.
bool is_plain_header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

Answer read_schedule_file(App& app, const Request& request) {
  ArgReader args(request);
  auto path = args.string("path");
  if (args.failed()) return args.error();
  Result<GrantedPath> granted = ensure_granted(app.state(), *path);
  if (!granted.ok()) return Answer::failed(granted.failure());
  // The path that was checked is the one opened.
  Result<Bytes> file = read_whole_file(granted->resolved);
  if (!file.ok() && file.code() == FailureCode::NotFound) {
    return Answer::error("It is no longer at " + granted->as_sent + ". It may have been moved, renamed or deleted.");
  }
  if (!file.ok()) return Answer::failed(file.failure());
  return Answer::bytes(std::move(file).value());
}

Answer write_schedule_file(App& app, const Request& request) {
  ArgReader args(request);
  auto path = args.string("path");
  auto contents = args.string("contents");
  if (args.failed()) return args.error();
  Result<GrantedPath> granted = ensure_granted(app.state(), *path);
  if (!granted.ok()) return Answer::failed(granted.failure());
  return answer_of(write_atomically(granted->resolved, *contents));
}

Answer write_schedule_bytes(App& app, const Request& request) {
  const std::optional<std::string_view> header = request.header(kPathHeader);
  if (!header || !is_plain_header_value(*header)) {
    return Answer::error("The export did not say where to write.");
  }
  const std::optional<std::string> path = percent_decode(*header);
  if (!path) return Answer::error("The export's destination could not be read.");
  Result<GrantedPath> granted = ensure_granted(app.state(), *path);
  if (!granted.ok()) return Answer::failed(granted.failure());
  if (!request.raw_body) return Answer::error("The export arrived without its bytes.");
  const Bytes& body = *request.raw_body;
  return answer_of(
      write_atomically(granted->resolved, std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
}

}  // namespace

Result<GrantedPath> ensure_granted(ShellState& state, std::string_view path) {
  const std::vector<RecentFile> recent = recent_copy(state);
  return ensure_granted(state.grants, state.scoped_accesses, recent, path);
}

void register_file_commands(CommandTable& table) {
  table.add_ui("read_schedule_file", read_schedule_file);
  table.add_ui("write_schedule_file", write_schedule_file);
  table.add_ui("write_schedule_bytes", write_schedule_bytes);
}

}  // namespace vendrix::shell
