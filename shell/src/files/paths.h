// The shell's path form, the record that describes a file to the page, and the
// small text helpers every file command shares.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::shell {

// The canonical absolute form of a path: links, "." and ".." resolved. A path
// whose tail does not exist yet keeps that tail after its canonical folder, so
// a file about to be created normalizes like its folder. Never fails: a path
// that cannot be resolved at all is answered unchanged.
std::string normalize_path(std::string_view path);

// What the page is told about a file.
struct FileHandle {
  std::string path;                         // as text, invalid UTF-8 replaced by U+FFFD
  std::string name;                         // last component, or the whole path
  std::optional<std::uint64_t> size_bytes;  // null when the metadata cannot be read
};

FileHandle file_handle_for(std::string_view path);
nlohmann::json to_json(const FileHandle& handle);

// The last component of a path ("" when it has none, e.g. "/" or "a/..").
std::string_view last_component(std::string_view path);

// Decodes %XX escapes ("+" is not special). Fails on a "%" not followed by two
// hexadecimal digits and on a result that is not UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

bool is_valid_utf8(std::string_view text);
// Invalid sequences become U+FFFD, so the text can travel as JSON.
std::string lossy_utf8(std::string_view text);

// The schedule-file extensions the shell accepts, in the order the open dialog
// lists them.
inline constexpr std::array<std::string_view, 23> kScheduleExtensions = {
    "mpp", "mpt", "mpd",  "mpx",  "xer", "sdef", "gan", "pod",           "planner", "pp",  "fts", "gnt",
    "bk3", "ppx", "cdpx", "cdpz", "pc",  "sp",   "pep", "schedule_grid", "xlsx",    "csv", "xml"};

// The extension of the last component: after its last ".", none for a name
// without one, a name whose only "." leads (".xml") and "..".
std::optional<std::string_view> path_extension(std::string_view path);

bool is_schedule_file(std::string_view path);

// The present moment in UTC as "20240611-103000", for the names of files kept
// aside (a damaged settings file, the old content of a file written in place).
std::string utc_stamp_now();

}  // namespace vendrix::shell
