/*
 * Serves the page's reads and writes of schedule files. A request's path must first pass
 * ensure_granted, which compares it with the grants and a copy of the Recent list; a refusal ends
 * the command before a file's bytes are read or written. A read then prefers bytes already loaded
 * by the read-aheads and otherwise goes to the disk. A write brings its contents as a text
 * argument or as a raw body, possibly in several parts, and finishes in write_atomically.
 */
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
  Result<GrantedPath> granted = ensure_granted(app.state(), path.value());
  if (!granted.ok()) return Answer::failed(granted.failure());
  // The path that was checked is the one opened (or was, ahead of the page).
  if (std::optional<Bytes> ahead = app.state().read_aheads.take(granted->resolved)) {
    return Answer::bytes(std::move(*ahead));
  }
  Result<Bytes> file = read_whole_file(granted->resolved);
  // A missing file gets its own sentence, naming the path as the page sent it rather than the
  // resolved one; other failures keep the text of the read.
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
  Result<GrantedPath> granted = ensure_granted(app.state(), path.value());
  if (!granted.ok()) return Answer::failed(granted.failure());
  return answer_of(write_atomically(granted->resolved, *contents));
}

// The gate runs for every part, before the part is kept, so a refused path leaves no bytes in
// raw_parts. Until the body is complete the answer is null and the disk stays untouched: of three
// parts, the first two answer null and the third writes the whole body.
Answer write_schedule_bytes(App& app, const Request& request) {
  Result<std::string> path = raw_write_path(request);
  if (!path.ok()) return Answer::failed(path.failure());
  Result<GrantedPath> granted = ensure_granted(app.state(), path.value());
  if (!granted.ok()) return Answer::failed(granted.failure());
  Result<RawBody> body = raw_write_body(app.state().raw_parts, request);
  if (!body.ok()) return Answer::failed(body.failure());
  if (!body->complete) return Answer::null();
  return answer_of(write_atomically(granted->resolved, body->bytes()));
}

}  // namespace

Result<std::string> raw_write_path(const Request& request) {
  const std::optional<std::string_view> header = request.header(kPathHeader);
  if (!header || !is_plain_header_value(*header)) {
    return Failure{FailureCode::Invalid, "The export did not say where to write."};
  }
  // "%2Ftmp%2Fa%20b.xml" becomes "/tmp/a b.xml". An escaped "%00" decodes to a NUL byte, which
  // ensure_granted refuses later.
  std::optional<std::string> path = percent_decode(*header);
  if (!path) return Failure{FailureCode::Invalid, "The export's destination could not be read."};
  return std::move(*path);
}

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
