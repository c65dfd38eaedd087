#include "lib/launch_args.h"

#include <glib.h>

namespace vendrix::shell {

std::vector<std::string> local_paths_for_file_uris(std::vector<std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!g_str_has_prefix(args[i].c_str(), "file://")) continue;
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(args[i].c_str(), &host, nullptr);
    // A file on another machine is not one this program can open by path.
    bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0;
    if (path != nullptr && local) args[i] = path;
    g_free(path);
    g_free(host);
  }
  return args;
}

}  // namespace vendrix::shell
