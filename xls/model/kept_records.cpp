// The report of what a read, an edit or a save could not keep.
#include "xls/model/kept_records.hpp"

namespace xls {

void LossReport::Add(std::string_view what, std::string_view where, std::uint32_t count) {
    if (count == 0) return;
    for (Loss& loss : items_) {
        if (loss.what == what && loss.where == where) {
            loss.count += count;
            return;
        }
    }
    items_.push_back({std::string(what), std::string(where), count});
}

std::vector<std::string> LossReport::Lines() const {
    std::vector<std::string> lines;
    for (const Loss& loss : items_) {
        std::string line = loss.what + ": " + std::to_string(loss.count);
        if (!loss.where.empty()) line += " (" + loss.where + ")";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace xls
