/*
 * Gives the other file code one comparable form for paths, and the text handling needed to
 * exchange them with the page. normalize_path asks the system to resolve as much of a path as
 * exists and re-attaches the rest. Names and extensions are taken from the text alone, through
 * components. The decoding and replacement helpers share utf8_sequence, so they agree on what
 * valid UTF-8 is.
 */
#include "files/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

namespace vendrix::shell {
namespace {

// With a null buffer realpath allocates the result, which has to be freed here. It fails when any
// component is missing.
std::optional<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// The components of a path without empty and "." entries; ".." stays, since
// it cannot be folded without looking at the disk.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into the caller's text and live no longer than it does. "/a//b/./" gives "a"
  // and "b"; the leading slash is lost, so callers that need it must check for it themselves.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") out.push_back(part);
    i = j + 1;
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t len;
  // The range of the second byte narrows for four lead bytes: E0 80 80 would be overlong, ED A0 80
  // would be the surrogate U+D800, F0 80 80 80 overlong again, and F4 90 80 80 past U+10FFFF.
  // Later bytes take the full 80 to BF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return len;
}

}  // namespace

std::string normalize_path(std::string_view path) {
  const std::string input(path);
  if (auto full = canonical(input)) return *full;

  // Cut missing names off the end until what is left resolves, then put them
  // back: a file that does not exist yet normalizes to its canonical folder.
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts = components(path);
  std::vector<std::string_view> missing;
  while (true) {
    // A ".." cannot be cut off like a missing name, since that would drop a step upwards; the
    // input is answered unchanged instead.
    if (parts.empty() || parts.back() == "..") return input;
    missing.push_back(parts.back());
    parts.pop_back();
    std::string rest = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) rest += '/';
      rest += parts[k];
    }
    // A relative path with nothing left resolves against the current folder.
    if (rest.empty()) rest.push_back('.');
    if (auto base = canonical(rest)) {
      std::string out = *base;
      // The names were collected from the end, so they go back in reverse. For
      // "/data/link/new/a.xml", where link leads to /srv and new does not exist, missing holds
      // "a.xml", "new" and the result is "/srv/new/a.xml".
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (out.empty() || out.back() != '/') out += '/';
        out += *it;
      }
      return out;
    }
    if (parts.empty()) return input;
  }
}

std::string_view last_component(std::string_view path) {
  std::vector<std::string_view> parts = components(path);
  if (parts.empty() || parts.back() == "..") return {};
  return parts.back();
}

FileHandle file_handle_for(std::string_view path) {
  FileHandle handle;
  handle.path = lossy_utf8(path);
  std::string_view name = last_component(path);
  handle.name = name.empty() ? handle.path : lossy_utf8(name);
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) == 0) {
    handle.size_bytes = static_cast<std::uint64_t>(st.st_size);
  }
  return handle;
}

nlohmann::json to_json(const FileHandle& handle) {
  nlohmann::json size = handle.size_bytes ? nlohmann::json(*handle.size_bytes) : nlohmann::json();
  return nlohmann::json::object({{"path", handle.path}, {"name", handle.name}, {"sizeBytes", size}});
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "a%4" has its "%" at 1 and size 3, so 1 + 2 >= 3 fails
    // it.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked on the whole result because one character may span several escapes: "%C3%A9" is valid
  // only once both bytes are joined.
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence(text, i);
    if (len == 0) {
      // Only one byte is passed over, so the next is examined afresh: E2 82 followed by "A" gives
      // two U+FFFD and then "A".
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  // "plan.tar.gz" gives "gz", while "plan." gives an empty extension rather than none, which
  // is_schedule_file turns away separately.
  if (name.empty() || dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_schedule_file(std::string_view path) {
  auto ext = path_extension(path);
  if (!ext || ext->empty() || !is_valid_utf8(*ext)) return false;
  std::string lower(*ext);
  for (char& c : lower) {
    // Folds ASCII letters only, without regard to the locale, so "PLAN.XML" matches "xml".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view known : kScheduleExtensions) {
    if (lower == known) return true;
  }
  return false;
}

// Precise to the second: two calls within the same second give the same stamp, so it does not make
// a name unique by itself.
std::string utc_stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return stamp;
}

}  // namespace vendrix::shell
