// The shared-string table and the STRING result of a string formula, both of which may continue in
// CONTINUE records ([MS-XLS] 2.4.265 SST, 2.5.293 XLUnicodeRichExtendedString, 2.4.58 Continue).
#include <algorithm>
#include <array>

#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/reader_strings.hpp"
#include "xls/model/cell.hpp"

namespace xls {

bool TXLSReader::read_continued_chars(std::size_t count, bool wide, std::u16string& text, bool& any_wide) {
    any_wide = any_wide || wide;
    std::size_t left = count;
    while (true) {
        const std::size_t before = text.size();
        read_unicode_chars(data(), left, wide, text);
        left -= text.size() - before;
        if (left == 0) return true;
        // The characters go on in the next CONTINUE, whose first byte says how they are stored. Since
        // compressed characters are the low bytes of UTF-16 units, a string that switches to UTF-16
        // keeps what it read so far as it is.
        std::uint8_t option = 0;
        do {
            if (!next_continue()) return false;
        } while (!data().ReadByte(option));
        wide = (option & 1) != 0;
        any_wide = any_wide || wide;
    }
}

bool TXLSReader::read_continued_bytes(std::size_t count, std::uint8_t* out) {
    std::size_t done = 0;
    while (true) {
        const std::size_t piece = std::min(count - done, data().Remaining());
        if (out != nullptr)
            data().ReadBytes(std::span(out + done, piece));
        else
            data().Skip(static_cast<std::int64_t>(piece));
        done += piece;
        if (done == count) return true;
        if (!next_continue()) return false;
    }
}

void TXLSReader::read_sst() {
    // The total and unique string counts: the records themselves say where the table ends, but a string
    // they cut off is a fault, named with the SST record and the string's number.
    const std::uint32_t offset = stream_->RecordOffset();
    std::uint32_t total = 0;
    std::uint32_t unique = 0;
    data().ReadDWord(total);
    data().ReadDWord(unique);
    const auto cut = [&] {
        record_fault(kSST, offset,
                     "ends inside string " + std::to_string(shared_strings_.size() + 1) + " of " +
                         std::to_string(unique) + ": its CONTINUE records end first");
    };
    while (true) {
        if (data().Remaining() < 2) {
            if (!next_continue()) return;
            continue;
        }
        std::uint16_t count = 0;
        data().ReadWord(count);
        std::uint8_t option = 0;
        while (!data().ReadByte(option))
            if (!next_continue()) cut();
        std::array<std::uint8_t, 2> run_count{};
        std::array<std::uint8_t, 4> extended_size{};
        if ((option & 0x08) != 0 && !read_continued_bytes(run_count.size(), run_count.data())) cut();
        if ((option & 0x04) != 0 && !read_continued_bytes(extended_size.size(), extended_size.data())) cut();
        std::u16string text;
        bool any_wide = false;
        if (!read_continued_chars(count, (option & 1) != 0, text, any_wide)) cut();
        shared_strings_.push_back(text_value(std::move(text), any_wide));
        // The formatting runs become the rich text of the cells that show the string; phonetic data is
        // not kept.
        const std::size_t runs = static_cast<std::size_t>(run_count[0] | run_count[1] << 8);
        const std::size_t extended = static_cast<std::size_t>(extended_size[0]) |
                                     static_cast<std::size_t>(extended_size[1]) << 8 |
                                     static_cast<std::size_t>(extended_size[2]) << 16 |
                                     static_cast<std::size_t>(extended_size[3]) << 24;
        std::vector<std::uint8_t> run_bytes(4 * runs);
        if (!read_continued_bytes(run_bytes.size(), run_bytes.data()) ||
            !read_continued_bytes(extended, nullptr)) {
            shared_strings_.pop_back();
            cut();
        }
        if (runs != 0) shared_string_runs_.emplace(shared_strings_.size() - 1, std::move(run_bytes));
    }
}

void TXLSReader::read_string() {
    if (pending_row_ < 0) return;  // no string formula waits for its result
    std::uint16_t count = 0;
    std::uint8_t option = 0;
    if (!data().ReadWord(count) || !data().ReadByte(option)) return;
    std::u16string text;
    bool any_wide = false;
    const std::uint32_t offset = stream_->RecordOffset();
    if (!read_continued_chars(count, (option & 1) != 0, text, any_wide))
        record_fault(kSTRING, offset,
                     "holds " + std::to_string(text.size()) + " of the " + std::to_string(count) +
                         " characters its string announces");
    const auto row = static_cast<std::uint16_t>(pending_row_);
    const auto column = static_cast<std::uint16_t>(pending_column_);
    const auto xf = static_cast<std::uint16_t>(pending_xf_);
    pending_row_ = pending_column_ = pending_xf_ = -1;
    set_cell(row, column, xf, text_value(std::move(text), any_wide));
}

}  // namespace xls
