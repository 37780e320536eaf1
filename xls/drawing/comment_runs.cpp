// Comment formatting runs to the rich-text run descriptor.
#include "xls/drawing/comment_runs.hpp"

#include <algorithm>
#include <vector>

#include "platform/byte_order.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/font_record.hpp"

namespace xls {

namespace {

// Converts a comment's formatting runs, 8 bytes each with a 16-bit starting character at offset 0
// and a 16-bit font index at offset 2, into run descriptor text. Each run covers the characters up
// to the next run's start, or up to the text length for the last run. Each run that covers at
// least one character adds FontToRunText with a 1-based start and an inclusive end.
constexpr std::size_t kRunSize = 8;

struct Run {
    std::size_t start;
    std::int32_t font;
};

}  // namespace

std::string comment_runs_to_descriptor(std::span<const std::uint8_t> runs, std::size_t text_length,
                                       const TVirtualFontTable& fonts) {
    std::vector<Run> parsed;
    // Trailing bytes too few for a whole run are ignored.
    for (std::size_t at = 0; at + kRunSize <= runs.size(); at += kRunSize) {
        const std::uint16_t index = platform::load_le16(runs.subspan(at + 2));
        parsed.push_back({platform::load_le16(runs.subspan(at)), font_index_to_position(index)});
    }
    std::string descriptor;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const std::size_t start = parsed[i].start;
        // Runs starting at 0 and 4 in a 6-character text become ranges 1..4 and 5..6.
        const std::size_t end =
            std::min(i + 1 < parsed.size() ? parsed[i + 1].start : text_length, text_length);
        if (end == 0 || end - 1 < start) continue;  // covers no character (the closing run among them)
        // Only runs that are actually used are checked; a font position outside the table throws
        // the drawing-stream error.
        if (parsed[i].font < 0 || parsed[i].font >= fonts.Count()) throw EXLSError(kErrorDrawingStream);
        descriptor += fonts.FontToRunText(static_cast<std::int32_t>(start + 1),
                                          static_cast<std::int32_t>(end), parsed[i].font);
    }
    return descriptor;
}

}  // namespace xls
