// The application's identity and window `main`, fixed at build time.
#pragma once

#include <string_view>

#ifndef VENDRIX_APP_VERSION
#error "VENDRIX_APP_VERSION comes from the project version (CMake)"
#endif

namespace vendrix::shell::config {

inline constexpr std::string_view kProductName = "Vendrix Schedule";
inline constexpr std::string_view kVersion = VENDRIX_APP_VERSION;
inline constexpr std::string_view kIdentifier = "com.vendrix.schedule";

// Project links and the person-check return arrive on this scheme.
inline constexpr std::string_view kDeepLinkScheme = "vendrix-schedule";

// The page is served from memory on its own scheme; this is its origin.
inline constexpr std::string_view kAssetScheme = "vendrix-app";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::string_view kAppOrigin = "vendrix-app://localhost";
// The page sends its commands to this scheme.
inline constexpr std::string_view kCommandScheme = "ipc";

// This Linux build carries no self-updater: the page must not offer updates.
inline constexpr bool kHasUpdater = false;

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // an asset key without its leading "/"
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool center;
  bool decorations;  // false: the page draws its own title bar
  bool resizable;
  bool drag_drop_enabled;  // dropped files reach the shell
};

inline constexpr WindowConfig kMainWindow = {
    "main", "index.html", "Vendrix Schedule", 1400, 820, 720, 480, true, false, true, true,
};

}  // namespace vendrix::shell::config
