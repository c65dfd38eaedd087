// The front end compiled into the program: one record per file of the built
// front-end folder, keyed by its path with a leading "/", stored
// Brotli-compressed. Nothing of the front end is read from disk at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "lib/command_table.h"  // Bytes

namespace vendrix::shell {

struct AssetRecord {
  std::string_view key;       // "/index.html", "/assets/index-x1y2.js"
  const unsigned char* data;  // Brotli stream
  std::size_t size;           // of data
  std::size_t original_size;  // of the file
};

// The generated table of this build (vendrix_shell_assets).
std::span<const AssetRecord> embedded_assets();

// The content type a file is served with, chosen by its extension; files the
// page does not need to interpret get application/octet-stream.
std::string_view content_type_for(std::string_view key);

struct ServedAsset {
  Bytes bytes;
  std::string_view content_type;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetRecord> records);

  // Exact keys only: no decoding, no normalization, so "/../x" or
  // "/assets/../index.html" are simply not keys.
  const AssetRecord* find(std::string_view key) const;

  // The decompressed file; none for an unknown key or a record that does not
  // decompress to its recorded size.
  std::optional<ServedAsset> serve(std::string_view key) const;

  std::size_t size() const { return by_key_.size(); }

 private:
  std::unordered_map<std::string_view, const AssetRecord*> by_key_;
};

}  // namespace vendrix::shell
