#pragma once
// What a caller of the XML reading needs to know without the parser: the
// nesting limit, the padding after a text read in place, and the visitor of
// parsed nodes. Apart from the XML layer (xml_document.h), so that a header
// naming them, the reader's or the element inventory's, does not pull the
// parser's own header into every file that includes it.

#include <cstddef>

namespace pugi {
class xml_node;
}

namespace vx {

// Documents nested deeper than this are refused.
inline constexpr int maxXmlDepth = 100;
// Bytes past the end of a text read in place that the parse may read (never
// write).
inline constexpr std::size_t xmlReadPadding = 8;

// Sees the nodes of a document as it is checked after parsing, in document
// order, so that a caller needing a full walk (the element inventory) does not
// walk the tree a second time. An element is left out when an earlier element
// had the very same name: a file repeats a few hundred names hundreds of
// thousands of times, and the walk tells repeats far faster than a visitor.
// Of the other nodes, it sees those whose text may name elements: comments,
// CDATA sections and the document type.
class XmlNodeVisitor {
public:
    virtual void visit(pugi::xml_node node) = 0;

protected:
    ~XmlNodeVisitor() = default;
};

}  // namespace vx
