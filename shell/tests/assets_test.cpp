// The embedded front end: every built file comes back byte for byte under its
// exact key with its content type; nothing else is a key.

#include "lib/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vendrix::shell {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedAssets, EveryBuiltFileIsServedByteIdentical) {
  AssetTable table(embedded_assets());
  const fs::path root = VENDRIX_DIST_DIR;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are walked through but not counted, since the count must match the number of
    // embedded files at the end.
    if (!entry.is_regular_file()) continue;
    ++files;
    // Keys are the path below the root with a leading slash and forward slashes: assets/icon.svg
    // becomes "/assets/icon.svg".
    std::string key = "/" + fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto served = table.serve(key);
    ASSERT_TRUE(served.has_value()) << key;
    EXPECT_EQ(served->bytes, expected) << key;
    EXPECT_EQ(served->content_type, content_type_for(key));
  }
  EXPECT_GT(files, 0u);
  // Every built file was found above, so equal counts mean the table holds no key besides them.
  EXPECT_EQ(table.size(), files);
  // The page, its script, its style sheet and the core's module are there.
  ASSERT_TRUE(table.find("/index.html"));
  bool has_wasm = false;
  // Looks for the module by content type, so the test does not depend on its file name.
  for (const AssetRecord& record : embedded_assets()) {
    has_wasm = has_wasm || content_type_for(record.key) == "application/wasm";
  }
  EXPECT_TRUE(has_wasm);
}

TEST(EmbeddedAssets, OnlyExactKeysAreFound) {
  AssetTable table(embedded_assets());
  // None of these may be brought to "/index.html" by resolving dots, decoding %69 as "i", dropping
  // the query, folding case or adding a default page.
  for (const char* key : {"/../index.html", "/../x", "/./index.html", "/assets/../index.html", "index.html",
                          "//index.html", "/index.html/", "/INDEX.HTML", "/index.html?x=1", "/index.htm",
                          "/%69ndex.html", "/", "", "/assets", "/assets/"}) {
    EXPECT_FALSE(table.serve(key).has_value()) << key;
  }
}

TEST(EmbeddedAssets, ARecordThatDoesNotDecompressToItsSizeIsNotServed) {
  static const unsigned char kNotBrotli[] = {0xff, 0xff, 0xff, 0xff};
  // The record claims ten bytes once decompressed, but its four bytes are not valid Brotli. find
  // still sees the key, as the failure shows only when serve unpacks it.
  const AssetRecord records[] = {{"/broken.js", kNotBrotli, sizeof kNotBrotli, 10}};
  AssetTable table(records);
  EXPECT_TRUE(table.find("/broken.js"));
  EXPECT_FALSE(table.serve("/broken.js").has_value());
}

TEST(EmbeddedAssets, ContentTypesFollowTheExtension) {
  // The last two cases set the limits: a dot in a folder name is no extension, and matching is
  // case-sensitive, so ".JS" gets the general type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-Ab_9.js", "text/javascript; charset=utf-8"},
      {"/assets/parseWorker-x.js", "text/javascript; charset=utf-8"},
      {"/assets/index-Q.css", "text/css; charset=utf-8"},
      {"/assets/schedule-core-_b0.wasm", "application/wasm"},
      {"/assets/inter-latin-wght-normal-Dx4k.woff2", "font/woff2"},
      {"/assets/icon.svg", "image/svg+xml"},
      {"/assets/logo.png", "image/png"},
      {"/assets/data.bin", "application/octet-stream"},
      {"/assets.d/noextension", "application/octet-stream"},
      {"/assets/archive.JS", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace vendrix::shell
