#pragma once

// What a save would lose. A save writes the whole file from the plan, so
// whatever the source file carried that the plan has no field for is gone
// once the file is overwritten. Before the first such save the user is told,
// in one sentence, what would be lost; this module takes the inventory of
// element names, finds the names a save drops, sorts them into groups the
// user understands and words the sentence.

#include "xml/xml_reading.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The distinct local element names of an XML text, in order of first
// appearance. A textual scan: markup-like text inside comments or CDATA counts.
std::vector<std::string> elementNamesOf(std::string_view xml);

// The same inventory taken from the nodes of the parsed tree: elements by
// their names; comments, CDATA and the document type by their text. Handed to
// the reader, it sees the nodes while the parse is checked, so the file's
// inventory costs no second pass over its text.
class ElementInventory final : public XmlNodeVisitor {
public:
    ElementInventory();
    ~ElementInventory();
    void visit(pugi::xml_node node) override;
    std::vector<std::string> take();

private:
    struct Names;
    std::unique_ptr<Names> names_;
};

// The names of the source inventory that the text about to be written lacks,
// in inventory order.
std::vector<std::string> elementsDroppedBySave(
    std::vector<std::string> const& sourceInventory, std::string_view written);
// The same, given the inventory of the text about to be written.
std::vector<std::string> elementsDroppedBySave(
    std::vector<std::string> const& sourceInventory, std::vector<std::string> const& writtenInventory);

struct DroppedGroups {
    std::vector<std::string> groups;  // labels of the groups hit, in table order
    std::size_t otherCount = 0;  // dropped names no group claims
    std::vector<std::string> names;  // every dropped name
    // Tasks the save writes finishing at their start, since they finish
    // before it (finishesWrittenAsStarts); the caller counts them.
    std::size_t finishesWrittenAsStarts = 0;
};

DroppedGroups groupDroppedElements(std::vector<std::string> const& dropped);

// The sentence for the user, or none when nothing is dropped.
std::optional<std::string> fieldLossSentence(DroppedGroups const& dropped, std::size_t labelLimit = 4);

}  // namespace vx
