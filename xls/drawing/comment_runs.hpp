// The formatting runs of a comment read from a file, turned into the rich-text run descriptor that the
// model keeps with the comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "xls/formats/virtual_font_table.hpp"

namespace xls {

// Runs of 8 bytes ([MS-XLS] 2.5.272: character index, BIFF font index, 4 unused bytes): each run from
// its character to the next run's (the last one to the text's end) adds FontToRunText(start + 1, end,
// font position) when it covers a character. BIFF font indexes above 3 are positions + 1 (index 4 does
// not exist). A font outside the table raises EXLSError 15.
std::string comment_runs_to_descriptor(std::span<const std::uint8_t> runs, std::size_t text_length,
                                       const TVirtualFontTable& fonts);

}  // namespace xls
