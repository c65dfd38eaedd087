#include "recovery/recovery_commands.h"

#include "files/file_commands.h"
#include "lib/shell_state.h"
#include "recovery/recovery.h"
#include "store/store_commands.h"

namespace vendrix::shell {
namespace {

// Reads the path argument, then runs op with a context over the shell's state.
template <class Op>
Answer with_key(App& app, const Request& request, bool wants_contents, Op op) {
  ArgReader args(request);
  auto path = args.string("path");
  std::optional<std::string> contents;
  if (wants_contents) contents = args.string("contents");
  if (args.failed()) return args.error();
  const AppFolders folders = app_folders_from_environment();
  ShellState& state = app.state();
  RecoveryContext context{folders, state.grants, state.scoped_accesses, recent_copy(state)};
  return op(context, *path, contents.value_or(std::string()));
}

}  // namespace

void register_recovery_commands(CommandTable& table) {
  table.add_ui("recovery_probe", [](App& app, const Request& request) {
    return with_key(app, request, false, [](RecoveryContext& context, const std::string& key, const std::string&) {
      Result<std::optional<RecoveryInfo>> probe = recovery_probe(context, key);
      if (!probe.ok()) return Answer::failed(probe.failure());
      const std::optional<RecoveryInfo>& info = probe.value();
      if (!info) return Answer::null();
      return Answer::json({{"writtenAtMs", info->written_at_ms}, {"sizeBytes", info->size_bytes}});
    });
  });
  table.add_ui("recovery_read", [](App& app, const Request& request) {
    return with_key(app, request, false, [](RecoveryContext& context, const std::string& key, const std::string&) {
      Result<Bytes> read = recovery_read(context, key);
      return read.ok() ? Answer::bytes(std::move(read).value()) : Answer::failed(read.failure());
    });
  });
  table.add_ui("recovery_write", [](App& app, const Request& request) {
    return with_key(app, request, true,
                    [](RecoveryContext& context, const std::string& key, const std::string& contents) {
                      return answer_of(recovery_write(context, key, contents));
                    });
  });
  table.add_ui("recovery_discard", [](App& app, const Request& request) {
    return with_key(app, request, false, [](RecoveryContext& context, const std::string& key, const std::string&) {
      return answer_of(recovery_discard(context, key));
    });
  });
}

}  // namespace vendrix::shell
