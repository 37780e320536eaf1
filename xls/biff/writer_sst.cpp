// TXLSWriter: the shared-string table - collecting the cells' strings once each, and the SST record
// with its CONTINUE records ([MS-XLS] 2.4.265, 2.5.293).
#include <algorithm>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

// Collects the strings of all string cells of all sheets into a table that stores each distinct
// serialised string once, and records, for every sheet and cell, the table index that cell's
// string received. The table is then written as an SST record, followed by any CONTINUE records
// and an EXTSST record. prepare_sst builds the table through serialise_shared_string, which lays
// out a string's header, characters and formatting runs. write_sst decodes those same bytes again,
// to find the places where a string may be split between records. prepare_sst must run before
// write_sst, which reads the table it creates.
constexpr std::uint8_t kUtf16Flag = 0x01;
constexpr std::uint8_t kRichFlag = 0x08;
constexpr std::size_t kRunSize = 4;

// Stores a record's payload size in the 16-bit length field two bytes past the record start at
// header; it is called once the record's payload is complete.
void patch_length(std::vector<std::uint8_t>& out, std::size_t header, std::size_t used) {
    platform::store_le16(std::span(out).subspan(header + 2), static_cast<std::uint16_t>(used));
}

}  // namespace

SharedStrings::SharedStrings() {
    index_.reserve(4095);
}

// Deduplicates by the serialised bytes, so the same text with other runs or another encoding gets
// its own entry; bytes_ grows only for new strings, and positions count up from 0 in insertion
// order.
std::uint32_t SharedStrings::Add(std::string serialised) {
    const auto found = index_.find(serialised);
    if (found != index_.end()) return found->second;
    const auto position = static_cast<std::uint32_t>(strings_.size());
    bytes_ += serialised.size();
    strings_.push_back(std::move(serialised));
    index_.emplace(strings_.back(), position);
    return position;
}

// The layout is a 16-bit character count, an option byte, a 16-bit run count for rich strings
// only, the characters, then the runs at 4 bytes each; for example "Ab" compressed without runs
// gives 02 00 00 41 62.
std::string serialise_shared_string(std::u16string_view text, bool may_compress,
                                    std::span<const std::uint8_t> runs) {
    // A string is stored one byte per character only when compression is allowed and every code
    // unit is below 0x100; otherwise every character takes 2 bytes.
    const bool compressed =
        may_compress && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
    const bool rich = !runs.empty();
    std::string out;
    out.reserve(5 + text.size() * (compressed ? 1 : 2) + runs.size());
    platform::append_le16(out, static_cast<std::uint16_t>(text.size()));
    out.push_back(static_cast<char>((compressed ? 0 : kUtf16Flag) | (rich ? kRichFlag : 0)));
    if (rich) {
        const std::size_t count = runs.size() / kRunSize;
        platform::append_le16(out, static_cast<std::uint16_t>(count));
    }
    for (char16_t c : text) {
        // Compressed characters are the low bytes of the UTF-16 code units ([MS-XLS] 2.5.293).
        if (compressed)
            out.push_back(static_cast<char>(c & 0xFF));
        else
            platform::append_le16(out, c);
    }
    out.append(runs.begin(), runs.end());
    return out;
}

// header is the start of the record being filled and used is its payload so far; the 8 bytes
// counted at the start are the two 32-bit counts, and both hold the number of distinct strings.
void write_sst(std::vector<std::uint8_t>& out, const SharedStrings& strings) {
    std::size_t header = out.size();
    platform::append_le16(out, kSST);
    platform::append_le16(out, 0);
    platform::append_le32(out, static_cast<std::uint32_t>(strings.Count()));  // total and unique strings
    platform::append_le32(out, static_cast<std::uint32_t>(strings.Count()));
    std::size_t used = 8;

    for (std::size_t n = 0; n < strings.Count(); ++n) {
        const std::string& s = strings.Item(n);
        // Reads back the header written by serialise_shared_string; for a rich UTF-16 string of 3
        // characters, head is 5, unit is 2 and chars_end is 11, where the runs begin.
        const auto option = static_cast<std::uint8_t>(s[2]);
        const std::size_t count =
            static_cast<std::uint8_t>(s[0]) | static_cast<std::size_t>(static_cast<std::uint8_t>(s[1])) << 8;
        const std::size_t head = (option & kRichFlag) != 0 ? 5 : 3;
        const std::size_t unit = (option & kUtf16Flag) != 0 ? 2 : 1;
        const std::size_t chars_end = head + count * unit;

        std::size_t pos = 0;
        while (pos < s.size()) {
            // The smallest piece that may stand at the end of a record: the string's header with its first
            // character, one character, or one whole formatting run.
            const std::size_t smallest = pos == 0          ? head + (count > 0 ? unit : 0)
                                         : pos < chars_end ? unit
                                                           : kRunSize;
            // A new CONTINUE record is started only when even the smallest allowed piece does not
            // fit; a tail shorter than that piece needs just its own length.
            if (kMaxRecordData - used < std::min(smallest, s.size() - pos)) {
                patch_length(out, header, used);
                header = out.size();
                platform::append_le16(out, kCONTINUE);
                platform::append_le16(out, 0);
                used = 0;
                // Characters that continue in a new record restate whether they are compressed.
                if (pos > 0 && pos < chars_end) {
                    // Only the UTF-16 bit is restated, as one byte counted in the payload; runs or
                    // a header that begin a record get no such byte.
                    out.push_back(option & kUtf16Flag);
                    used = 1;
                }
            }
            // Takes as much as fits, and if the string does not end here, cuts back to a whole
            // character or run; for example, a UTF-16 string with head 3 and room for 10 bytes
            // ends at 3 + 3*2 = 9.
            std::size_t end = std::min(s.size(), pos + (kMaxRecordData - used));
            if (end < s.size()) {
                if (end <= chars_end)
                    end = head + (end - head) / unit * unit;
                else
                    end = chars_end + (end - chars_end) / kRunSize * kRunSize;
            }
            out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(pos),
                       s.begin() + static_cast<std::ptrdiff_t>(end));
            used += end - pos;
            pos = end;
        }
    }
    // Closes the last SST or CONTINUE record, which can hold no string at all when the table is
    // empty.
    patch_length(out, header, used);

    // The EXTSST record written here has a 2-byte payload holding the single value 0.
    platform::append_le16(out, kEXTSST);
    platform::append_le16(out, 2);
    platform::append_le16(out, 0);
}

// Rebuilds the table on each call, with every cell index starting at 0. Only String and OleStr
// cells are added: String text is converted to UTF-16 and may be compressed, while OleStr text is
// always kept as UTF-16. Runs are added only when the cell has attributes and a non-empty
// RichText, converted using the font index of the cell's XF.
void TXLSWriter::prepare_sst() {
    shared_strings_ = std::make_unique<SharedStrings>();
    sst_indexes_.assign(static_cast<std::size_t>(workbook_.Sheets().Count()), {});
    TVirtualFontTable& fonts = workbook_.Fonts();
    for (std::int32_t s = 0; s < workbook_.Sheets().Count(); ++s) {
        const TCells& cells = workbook_.Sheets().Items(s).Cells();
        std::vector<std::uint32_t>& indexes = sst_indexes_[static_cast<std::size_t>(s)];
        indexes.resize(static_cast<std::size_t>(cells.Count()), 0);
        for (std::int32_t c = 0; c < cells.Count(); ++c) {
            const TCell& cell = cells.Items(c);
            const VarType type = cell.ValueType();
            if (type != VarType::String && type != VarType::OleStr) continue;
            const Variant value = cell.Value();
            std::vector<std::uint8_t> runs;
            if (!cell.Attributes().empty()) {
                const std::string descriptor = cell.RichText();
                if (!descriptor.empty()) runs = fonts.DescriptorToSSTRuns(descriptor, cell.XF().FontIndex);
            }
            std::string serialised = type == VarType::String
                                         ? serialise_shared_string(to_utf16(value.StringValue()), true, runs)
                                         : serialise_shared_string(value.OleStrValue(), false, runs);
            indexes[static_cast<std::size_t>(c)] = shared_strings_->Add(std::move(serialised));
        }
    }
}

}  // namespace xls
