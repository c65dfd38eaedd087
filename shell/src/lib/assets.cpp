/*
 * Finds the embedded front-end files by key and unpacks them on request. An AssetTable indexes its
 * records once, when built; serve() then looks the key up through find(), decompresses the record
 * into a fresh buffer and pairs it with the type content_type_for() picks. The index keeps
 * pointers to the records and views of their keys, so the records must outlive the table.
 */
#include "lib/assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace vendrix::shell {

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // A dot counts only after the last slash, so "/v1.js/readme" has no extension. With several dots
  // the last one decides: "/a.js.map" is served as ".map".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = key.substr(dot);
    for (const auto& [known, type] : kTypes) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

AssetTable::AssetTable(std::span<const AssetRecord> records) {
  by_key_.reserve(records.size());
  for (const AssetRecord& record : records) by_key_.emplace(record.key, &record);
}

const AssetRecord* AssetTable::find(std::string_view key) const {
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : it->second;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view key) const {
  const AssetRecord* record = find(key);
  if (record == nullptr) return std::nullopt;
  ServedAsset served{Bytes(record->original_size), content_type_for(key)};
  std::size_t decoded = served.bytes.size();
  // An empty file still has a (tiny) stream; the decoder wants a non-null buffer.
  std::uint8_t empty = 0;
  uint8_t* out = served.bytes.empty() ? &empty : served.bytes.data();
  // decoded goes in as the buffer's capacity and comes back as the bytes written. A longer file
  // fails in the decoder; a shorter one decodes and is caught by the comparison.
  if (BrotliDecoderDecompress(record->size, record->data, &decoded, out) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != record->original_size) {
    return std::nullopt;
  }
  return served;
}

}  // namespace vendrix::shell
