/*
 * Turns paths from a command line or a drop into files the page may open. The collectors filter by
 * name alone; handle_opened_paths then checks the disk, grants each regular file, queues it and
 * emits the event. The page empties the queue through take_pending_opens. read_ahead depends on
 * those grants, so it has to run after handle_opened_paths.
 */
#include "files/opened.h"

#include <sys/stat.h>

#include "files/file_commands.h"
#include "files/paths.h"

namespace vendrix::shell {

std::vector<std::string> collect_command_line_files(const std::vector<std::string>& args,
                                                    const std::optional<std::string>& cwd) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg.front() == '-') continue;
    std::string path = arg;
    // With cwd "/home/a", "plan.xml" becomes "/home/a/plan.xml"; with "/" no second slash is
    // added. Without a cwd the relative path stays as it is.
    if (arg.front() != '/' && cwd) {
      path = *cwd;
      if (path.empty() || path.back() != '/') path += '/';
      path += arg;
    }
    if (is_schedule_file(path)) files.push_back(std::move(path));
  }
  return files;
}

std::vector<std::string> collect_second_instance_files(const std::vector<std::string>& args, const std::string& cwd) {
  return collect_command_line_files(args, cwd);
}

std::vector<std::string> keep_schedule_files(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    if (is_schedule_file(path)) kept.push_back(path);
  }
  return kept;
}

std::vector<std::string> handle_opened_paths(App& app, const std::vector<std::string>& paths) {
  ShellState& state = app.state();
  std::vector<std::string> handed;
  for (const std::string& path : paths) {
    // A folder named like a schedule (archive.xml) and a vanished file are
    // passed over without a word.
    struct stat st {};
    // The NUL test comes first because c_str() would end at that byte and stat would look at a
    // different, shorter path.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    state.grants.insert(path);
    FileHandle handle = file_handle_for(path);
    {
      // Queued before the event goes out, so a page that answers it with take_pending_opens finds
      // the file. The lock is released before emit.
      std::lock_guard lock(state.pending_opens.mutex);
      state.pending_opens.files.push_back(handle);
    }
    // The queue keeps the file when nothing listens yet.
    (void)app.emit(kOpenFileEvent, to_json(handle));
    handed.push_back(path);
  }
  return handed;
}

void read_ahead(App& app, const std::vector<std::string>& handed) {
  ShellState& state = app.state();
  for (const std::string& path : handed) {
    // Keyed as the page's read will find it: by the path the gate resolves.
    Result<GrantedPath> granted = ensure_granted(state, path);
    if (granted.ok()) state.read_aheads.start(granted->resolved);
  }
}

void register_opened_commands(CommandTable& table) {
  table.add_ui("take_pending_opens", [](App& app, const Request&) {
    std::vector<FileHandle> taken;
    {
      PendingOpens& pending = app.state().pending_opens;
      std::lock_guard lock(pending.mutex);
      // The swap empties the queue in one step under the lock, so a file is handed out once; with
      // nothing waiting the answer is an empty array.
      taken.swap(pending.files);
    }
    nlohmann::json list = nlohmann::json::array();
    for (const FileHandle& handle : taken) list.push_back(to_json(handle));
    return Answer::json(std::move(list));
  });
}

}  // namespace vendrix::shell
