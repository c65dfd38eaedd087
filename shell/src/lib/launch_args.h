// Arguments as a desktop launcher gives them. A launcher entry that takes
// project links (its Exec line has %U) is handed files as "file://" URIs;
// the rest of the shell reads files as paths, so those become paths here.
#pragma once

#include <string>
#include <vector>

namespace vendrix::shell {

// args with every "file://" argument after the program path (args[0]) turned
// into its local path; other arguments, and URIs that name no local file, stay.
std::vector<std::string> local_paths_for_file_uris(std::vector<std::string> args);

}  // namespace vendrix::shell
