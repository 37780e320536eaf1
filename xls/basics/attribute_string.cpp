// Tagged attribute strings: entries "marker tag marker value marker" in one byte string.
#include "xls/basics/attribute_string.hpp"

namespace xls {

namespace {

std::string entry_head(std::string_view tag) {
    std::string head(kAttributeMarker);
    head += tag;
    head += kAttributeMarker;
    return head;
}

}  // namespace

std::string get_attribute(std::string_view attributes, std::string_view tag) {
    const std::string head = entry_head(tag);
    const std::size_t start = attributes.find(head);
    if (start == std::string_view::npos) return {};
    const std::size_t value_start = start + head.size();
    const std::size_t value_end = attributes.find(kAttributeMarker, value_start);
    if (value_end == std::string_view::npos) return {};
    return std::string(attributes.substr(value_start, value_end - value_start));
}

void set_attribute(std::string& attributes, std::string_view tag, std::string_view value) {
    const std::string head = entry_head(tag);
    std::string entry;
    if (!value.empty()) {
        entry = head;
        entry += value;
        entry += kAttributeMarker;
    }
    const std::size_t start = attributes.find(head);
    if (start == std::string::npos) {
        attributes += entry;
        return;
    }
    const std::size_t value_end = attributes.find(kAttributeMarker, start + head.size());
    if (value_end == std::string::npos) {
        // An entry that never closes leaves no way to tell where the next one starts.
        attributes.clear();
        return;
    }
    attributes.replace(start, value_end + kAttributeMarker.size() - start, entry);
}

}  // namespace xls
