/*
 * Binds the settings commands to the store's operations and turns their results into answers. A
 * handler that takes arguments reads them first and stops at a bad one, before it looks for the
 * store. While no store is loaded, store_get and the writing commands answer null and recent_list
 * gives an empty list.
 */
#include "store/store_commands.h"

#include "files/file_commands.h"
#include "store/store.h"

namespace vendrix::shell {
namespace {

constexpr const char* kNotOpenedForRecent = "Only a file opened through the app can be added to Recent.";

}  // namespace

std::vector<RecentFile> recent_copy(ShellState& state) {
  return state.store ? recent_files(*state.store) : std::vector<RecentFile>();
}

void register_store_commands(CommandTable& table) {
  table.add_ui("store_get", [](App& app, const Request& request) {
    ArgReader args(request);
    auto key = args.string("key");
    if (args.failed()) return args.error();
    Store* store = app.state().store.get();
    // A missing store, a missing preference and one that is not text all end as the same null
    // answer.
    auto value = store ? store_get(*store, *key) : std::nullopt;
    return value ? Answer::json(*value) : Answer::null();
  });

  table.add_ui("store_set", [](App& app, const Request& request) {
    ArgReader args(request);
    auto key = args.string("key");
    auto value = args.string("value");
    // One check covers both arguments, and it must stay ahead of the dereferences below.
    if (args.failed()) return args.error();
    Store* store = app.state().store.get();
    return store ? answer_of(store_set(*store, *key, *value)) : Answer::null();
  });

  table.add_ui("recent_list", [](App& app, const Request&) {
    return Answer::json(nlohmann::json(to_json(recent_copy(app.state()))));
  });

  table.add_ui("recent_add", [](App& app, const Request& request) {
    ArgReader args(request);
    auto value = args.value("file");
    if (args.failed()) return args.error();
    Result<RecentFile> read = recent_from_json(*value);
    if (!read.ok()) {
      // Reports a malformed entry as an error of the argument "file", the same way as an argument
      // that could not be read.
      args.fail("file", read.text());
      return args.error();
    }
    // Only a grant of this run counts, not the Recent list itself: listing a
    // file again must not keep it openable for ever.
    if (!app.state().grants.contains(read->path)) return Answer::error(kNotOpenedForRecent);
    // The grant was checked first, so a file that was not opened gets its error even while no
    // store is loaded.
    Store* store = app.state().store.get();
    return store ? answer_of(store_add_recent(*store, std::move(read).value())) : Answer::null();
  });

  // Needs no grant, since removing an entry opens nothing. A path that is not listed is no error.
  table.add_ui("recent_remove", [](App& app, const Request& request) {
    ArgReader args(request);
    auto path = args.string("path");
    if (args.failed()) return args.error();
    Store* store = app.state().store.get();
    return store ? answer_of(store_remove_recent(*store, *path)) : Answer::null();
  });
}

}  // namespace vendrix::shell
