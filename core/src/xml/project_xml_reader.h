#pragma once

// Project XML to a plan. The reader never refuses a plan: unreadable numbers
// become missing, unknown codes take their defaults, and elements the plan has
// no place for are ignored. Its only failures are text that cannot be read as
// XML at all (malformed, cut short, empty, binary, nested too deep, or with
// entities that expand past the cap) and an outline deeper than a plan may
// hold (maxOutlineDepth); the failure is the ParseError message.
// The same code runs natively, in the parse worker and in the page.

#include "model/plan.h"
#include "model/plan_snapshot.h"
#include "xml/xml_document.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

struct ProjectXmlRead {
    ProjectRef project;  // null when the text could not be read
    std::string error;  // the reason, when it could not
    // readBytesInPlace only: the text is not well formed, and the reason
    // (with its line and column) needs the file as it was; `error` is empty.
    bool spoiled = false;
};

// A reader that keeps its buffers between reads, so reading many files (or one
// file many times) touches no fresh memory for the XML tree.
class ProjectXmlReader {
public:
    // UTF-8 text. A visitor sees every node of the parsed XML on the way.
    ProjectXmlRead read(std::string_view utf8Text, XmlNodeVisitor* visitor = nullptr);
    // The bytes of a file: decoded by their byte-order mark first.
    ProjectXmlRead readBytes(std::string_view bytes, XmlNodeVisitor* visitor = nullptr);
    // The bytes of a file, read where they lie: the read writes into them, and
    // `xmlReadPadding` readable bytes must follow them. Saves copying a large
    // file; when the answer is `spoiled`, readBytes a copy for the reason.
    // The first `checkedUtf8` bytes are known to be valid UTF-8 (Utf8Check).
    ProjectXmlRead readBytesInPlace(
        char* bytes, std::size_t size, XmlNodeVisitor* visitor = nullptr, std::size_t checkedUtf8 = 0);
    // As readBytesInPlace, without building the plan: its snapshot
    // (plan_snapshot.h) goes to `snapshot` as the file is read. The answer's
    // project stays null; a refusal is answered as readBytesInPlace answers
    // it, and the stream then holds nothing of worth.
    ProjectXmlRead snapshotBytesInPlace(char* bytes, std::size_t size, PlanSnapshotStream& snapshot,
        XmlNodeVisitor* visitor = nullptr, std::size_t checkedUtf8 = 0);

private:
    ProjectXmlRead parseInPlace(char* bytes, std::size_t size, XmlNodeVisitor* visitor, std::size_t checkedUtf8);

    XmlDocument document_;
    XmlSurvey survey_;
    std::string decoded_;
};

ProjectXmlRead readProjectXml(std::string_view utf8Text);
ProjectXmlRead readProjectXmlBytes(std::string_view bytes);

}  // namespace vx
