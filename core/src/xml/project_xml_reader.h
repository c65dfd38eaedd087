#pragma once

// Project XML to a plan. The reader never refuses a plan: unreadable numbers
// become missing, unknown codes take their defaults, and elements the plan has
// no place for are ignored. Its only failures are text that cannot be read as
// XML at all (malformed, cut short, empty, binary, nested too deep, or with
// entities that expand past the cap) and an outline deeper than a plan may
// hold (kMaxOutlineDepth); the failure is the ParseError message.
// The same code runs natively, in the parse worker and in the page.

#include "base/result.h"
#include "model/plan.h"
#include "model/plan_snapshot.h"
#include "xml/xml_reading.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

// The plan read, or the reason it could not be read (code Unreadable). Read
// in place, a text that is not well formed is refused as Spoiled: the reason
// (with its line and column) needs the file as it was.
using ProjectXmlRead = Result<ProjectRef>;

// A reader that keeps its buffers between reads, so reading many files (or one
// file many times) touches no fresh memory for the XML tree.
class ProjectXmlReader {
public:
    ProjectXmlReader();
    ~ProjectXmlReader();
    ProjectXmlReader(ProjectXmlReader const&) = delete;
    ProjectXmlReader& operator=(ProjectXmlReader const&) = delete;

    // UTF-8 text. A visitor sees every node of the parsed XML on the way.
    ProjectXmlRead read(std::string_view utf8Text, XmlNodeVisitor* visitor = nullptr);
    // The bytes of a file: decoded by their byte-order mark first.
    ProjectXmlRead readBytes(std::string_view bytes, XmlNodeVisitor* visitor = nullptr);
    // The bytes of a file, read where they lie: the read writes into them, and
    // `xmlReadPadding` readable bytes must follow them. Saves copying a large
    // file; when the answer is Spoiled, readBytes a copy for the reason.
    // The first `checkedUtf8` bytes are known to be valid UTF-8 (Utf8Check).
    ProjectXmlRead readBytesInPlace(
        char* bytes, std::size_t size, XmlNodeVisitor* visitor = nullptr, std::size_t checkedUtf8 = 0);
    // As readBytesInPlace, without building the plan: its snapshot
    // (plan_snapshot.h) goes to `snapshot` as the file is read. A refusal is
    // answered as readBytesInPlace answers it, and the stream then holds
    // nothing of worth.
    Result<> snapshotBytesInPlace(char* bytes, std::size_t size, PlanSnapshotStream& snapshot,
        XmlNodeVisitor* visitor = nullptr, std::size_t checkedUtf8 = 0);

private:
    Result<> parseInPlace(char* bytes, std::size_t size, XmlNodeVisitor* visitor, std::size_t checkedUtf8);

    // The parsed document, its survey and the decoded text, kept between reads.
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};

ProjectXmlRead readProjectXml(std::string_view utf8Text);
ProjectXmlRead readProjectXmlBytes(std::string_view bytes);

}  // namespace vx
