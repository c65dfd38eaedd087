#include "files/file_commands.h"

#include <cerrno>

#include "files/atomic_write.h"
#include "files/os_error.h"
#include "files/paths.h"
#include "files/read_whole.h"
#include "store/store_commands.h"

namespace vendrix::shell {
namespace {

constexpr std::string_view kPathHeader = "x-schedule-path";

Answer written(const std::optional<WriteFailure>& failure) {
  return failure ? Answer::error(failure->message) : Answer::null();
}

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
  GrantCheck check = ensure_granted(app.state(), *path);
  if (!check.granted) return Answer::error(check.error);
  // The path that was checked is the one opened.
  WholeFile file = read_whole_file(check.granted->resolved);
  if (file.error == ENOENT) {
    return Answer::error("It is no longer at " + check.granted->as_sent +
                         ". It may have been moved, renamed or deleted.");
  }
  if (file.error != 0) return Answer::error("The file could not be read: " + os_cause(file.error));
  return Answer::bytes(std::move(file.bytes));
}

Answer write_schedule_file(App& app, const Request& request) {
  ArgReader args(request);
  auto path = args.string("path");
  auto contents = args.string("contents");
  if (args.failed()) return args.error();
  GrantCheck check = ensure_granted(app.state(), *path);
  if (!check.granted) return Answer::error(check.error);
  return written(write_atomically(check.granted->resolved, *contents));
}

Answer write_schedule_bytes(App& app, const Request& request) {
  const std::optional<std::string_view> header = request.header(kPathHeader);
  if (!header || !is_plain_header_value(*header)) {
    return Answer::error("The export did not say where to write.");
  }
  const std::optional<std::string> path = percent_decode(*header);
  if (!path) return Answer::error("The export's destination could not be read.");
  GrantCheck check = ensure_granted(app.state(), *path);
  if (!check.granted) return Answer::error(check.error);
  if (!request.raw_body) return Answer::error("The export arrived without its bytes.");
  const Bytes& body = *request.raw_body;
  return written(write_atomically(check.granted->resolved,
                                  std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
}

}  // namespace

GrantCheck ensure_granted(ShellState& state, std::string_view path) {
  const std::vector<RecentFile> recent = recent_copy(state);
  return ensure_granted(state.grants, state.scoped_accesses, recent, path);
}

Answer null_or_error(const std::string& error) { return error.empty() ? Answer::null() : Answer::error(error); }

void register_file_commands(CommandTable& table) {
  table.add_ui("read_schedule_file", read_schedule_file);
  table.add_ui("write_schedule_file", write_schedule_file);
  table.add_ui("write_schedule_bytes", write_schedule_bytes);
}

}  // namespace vendrix::shell
