/*
 * Builds a small Excel workbook in memory, with one sheet named Tasks that holds a single header
 * row. import_template_xlsx writes the XML parts as strings and passes them to zip, which lays
 * them out as an archive through the little-endian writers put16 and put32. The parts refer to one
 * another by path and relationship id, so renaming one means changing its references too. Nothing
 * is shared between calls, and the time stamps are fixed, so the same input gives the same bytes.
 */
#include "xlsx.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace vendrix::standin {
namespace {

// ZIP numbers are stored low byte first, whatever the machine's own order: 0x5A21 is written as 21
// 5A.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// The low half goes first to keep the same byte order: 0x12345678 is written as 78 56 34 12.
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A ZIP archive of stored (uncompressed) entries.
std::string zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive, directory;
  for (const auto& [name, content] : entries) {
    // The checksum covers the uncompressed content, which is also what gets stored here. It goes
    // into both the local header and the directory entry.
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    // Must be taken before the local header is appended, because the directory entry has to point
    // at the header's first byte.
    auto offset = static_cast<std::uint32_t>(archive.size());
    auto size = static_cast<std::uint32_t>(content.size());
    archive += "PK\x03\x04";
    put16(archive, 20);      // version needed
    put16(archive, 0);       // flags
    put16(archive, 0);       // stored
    put16(archive, 0);       // time
    // The date packs years since 1980, month and day into 7, 4 and 5 bits: 45, 1 and 1 give
    // 0x5A21.
    put16(archive, 0x5A21);  // 2025-01-01
    put32(archive, crc);
    // Compressed and uncompressed size, in that order. They are equal because the entry is stored.
    put32(archive, size);
    put32(archive, size);
    put16(archive, static_cast<std::uint16_t>(name.size()));
    // No extra field, so the name is followed directly by the content.
    put16(archive, 0);
    archive += name;
    archive += content;

    // The directory is gathered alongside the entries and appended after the last one. It repeats
    // the header values, and the two copies must agree.
    directory += "PK\x01\x02";
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x5A21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<std::uint16_t>(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  // Read before the directory is appended; afterwards the size would point past its start.
  auto directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  archive += "PK\x05\x06";
  put16(archive, 0);
  put16(archive, 0);
  // The count is written twice, once for this disk and once for the whole archive, which is a
  // single disk.
  put16(archive, static_cast<std::uint16_t>(entries.size()));
  put16(archive, static_cast<std::uint16_t>(entries.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directory_offset);
  put16(archive, 0);
  return archive;
}

}  // namespace

std::string import_template_xlsx() {
  const char* columns[] = {"Task name",       "Outline level", "Start",   "Finish",
                           "Duration (days)", "Predecessors",  "Resource"};
  std::string cells;
  // The reference letter runs from A to G for the seven titles. A single letter covers at most 26
  // columns.
  char column = 'A';
  for (const char* title : columns) {
    // Inline strings keep each title inside its cell, so the workbook needs no shared strings
    // part. The titles go into the XML unescaped and must not contain characters such as & or <.
    cells += std::string("<c r=\"") + column++ + "1\" t=\"inlineStr\"><is><t>" + title + "</t></is></c>";
  }
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // A reader goes from _rels/.rels to the workbook, then through the workbook's own relationships
  // to the sheet. Both use rId1, which is no clash because ids count within one relationships
  // part.
  return zip({
      {"[Content_Types].xml", xml + "<Types "
                                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "content-types\">"
                                    "<Default Extension=\"rels\" "
                                    "ContentType=\"application/"
                                    "vnd.openxmlformats-package.relationships+xml\"/>"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                    "<Override PartName=\"/xl/workbook.xml\" "
                                    "ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                                    "ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></"
                                    "Types>"},
      {"_rels/.rels", xml + "<Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/"
                            "2006/relationships\">"
                            "<Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/"
                            "officeDocument/2006/relationships/officeDocument\" "
                            "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", xml + "<workbook "
                                "xmlns=\"http://schemas.openxmlformats.org/"
                                "spreadsheetml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships\"><sheets>"
                                "<sheet name=\"Tasks\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", xml + "<Relationships "
                                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                           "relationships\">"
                                           "<Relationship Id=\"rId1\" "
                                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                           "relationships/worksheet\" "
                                           "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", xml +
                                       "<worksheet "
                                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                       "main\"><sheetData>"
                                       "<row r=\"1\">" +
                                       cells + "</row></sheetData></worksheet>"},
  });
}

}  // namespace vendrix::standin
