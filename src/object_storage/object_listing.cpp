#include "object_storage/object_listing.h"

#include <pugixml.hpp>
#include <stdexcept>

namespace dravel {

std::vector<std::string> ReadObjectListing(std::string_view xml, std::string_view prefix) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        throw std::runtime_error(std::string("[Object Storage] Unreadable listing answer: ") +
                                 parsed.description());
    std::vector<std::string> keys;
    // The listing result element (the root element, after the XML declaration).
    for (pugi::xml_node node : document.document_element().children()) {
        if (std::string_view(node.name()) != "Contents") continue;
        // The first child is the "Key" element; its text, with character references decoded.
        std::string key = node.first_child().child_value();
        if (key != prefix) keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace dravel
