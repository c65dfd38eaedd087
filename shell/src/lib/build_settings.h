// Settings fixed when the program is built: the origins of the cloud service,
// the support mailbox and whether this is a development build. Everything that
// names a host reads it from here.
#pragma once

#include <cstdint>
#include <string_view>

#ifndef VENDRIX_DEV_BUILD
#define VENDRIX_DEV_BUILD 0
#endif

#ifndef VENDRIX_TEST_BUILD
#define VENDRIX_TEST_BUILD 0
#endif

namespace vendrix::shell::settings {

inline constexpr std::string_view kApiOrigin = "https://api.vendrix.example";
inline constexpr std::string_view kSignInOrigin = "https://auth.vendrix.example";
inline constexpr std::string_view kWebAppOrigin = "https://app.vendrix.example";
inline constexpr std::string_view kPublicSiteOrigin = "https://www.vendrix.example";
inline constexpr std::string_view kSupportMailbox = "support@vendrix.example";

// Development builds also reach a local API server and open pages of a local
// development server; release builds never see these entries.
inline constexpr bool kDevelopmentBuild = VENDRIX_DEV_BUILD != 0;
inline constexpr std::uint16_t kDevelopmentApiPort = 3001;

// Test builds let WebKitWebDriver drive window `main`; nothing else does.
inline constexpr bool kTestBuild = VENDRIX_TEST_BUILD != 0;

}  // namespace vendrix::shell::settings
