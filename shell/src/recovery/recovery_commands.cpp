#include "recovery/recovery_commands.h"

#include "files/file_commands.h"
#include "files/raw_parts.h"
#include "lib/shell_state.h"
#include "recovery/recovery.h"
#include "store/store_commands.h"

namespace vendrix::shell {
namespace {

// Runs op with a context over the shell's state.
template <class Op>
Answer in_context(App& app, Op op) {
  const AppFolders folders = app_folders_from_environment();
  ShellState& state = app.state();
  RecoveryContext context{folders, state.grants, state.scoped_accesses, recent_copy(state)};
  return op(context);
}

// Reads the path argument, then runs op with the key.
template <class Op>
Answer with_key(App& app, const Request& request, Op op) {
  ArgReader args(request);
  auto path = args.string("path");
  if (args.failed()) return args.error();
  return in_context(app, [&](RecoveryContext& context) { return op(context, *path); });
}

// A copy's bytes come as the raw body, its key in the header the page's raw
// writes use: the page sends the text its core wrote without turning it into
// a string of its own first.
Answer recovery_write_bytes(App& app, const Request& request) {
  Result<std::string> key = raw_write_path(request);
  if (!key.ok()) return Answer::failed(key.failure());
  return in_context(app, [&](RecoveryContext& context) {
    // The key is checked with every part: no part of an ungranted copy is kept.
    Result<RecoveryLocation> location = recovery_location(context, key.value());
    if (!location.ok()) return Answer::failed(location.failure());
    Result<RawBody> contents = raw_write_body(app.state().raw_parts, request);
    if (!contents.ok()) return Answer::failed(contents.failure());
    if (!contents->complete) return Answer::null();
    return answer_of(recovery_write(context, key.value(), contents->bytes()));
  });
}
}  // namespace

void register_recovery_commands(CommandTable& table) {
  table.add_ui("recovery_probe", [](App& app, const Request& request) {
    return with_key(app, request, [](RecoveryContext& context, const std::string& key) {
      Result<std::optional<RecoveryInfo>> probe = recovery_probe(context, key);
      if (!probe.ok()) return Answer::failed(probe.failure());
      const std::optional<RecoveryInfo>& info = probe.value();
      if (!info) return Answer::null();
      return Answer::json({{"writtenAtMs", info->written_at_ms}, {"sizeBytes", info->size_bytes}});
    });
  });
  table.add_ui("recovery_read", [](App& app, const Request& request) {
    return with_key(app, request, [](RecoveryContext& context, const std::string& key) {
      Result<Bytes> read = recovery_read(context, key);
      return read.ok() ? Answer::bytes(std::move(read).value()) : Answer::failed(read.failure());
    });
  });
  table.add_ui("recovery_write_bytes", recovery_write_bytes);
  table.add_ui("recovery_discard", [](App& app, const Request& request) {
    return with_key(app, request, [](RecoveryContext& context, const std::string& key) {
      return answer_of(recovery_discard(context, key));
    });
  });
}

}  // namespace vendrix::shell
