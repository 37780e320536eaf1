// TXLSWriter: the records that [MS-XLS] does not let go on in CONTINUE (FORMULA, NAME, DV, HLINK, the
// link records, HEADER, FOOTER, FORMAT) measured before a save writes anything, so that one too long
// for a record is refused while the target is still untouched.
#include <stdexcept>
#include <string>

#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/writer.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/links/cell_reference.hpp"
#include "xls/links/link_table.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

// HLINK data before the hyperlink body: the cell range (8 bytes).
constexpr std::size_t kHyperlinkRangeData = 8;
// HEADER and FOOTER data before the characters: character count (2), option byte (1).
constexpr std::size_t kHeaderFixedData = 3;

std::string name_place(const TXLSLinkName& name) {
    const std::u16string text =
        name.BuiltIn != 0 ? std::u16string(built_in_name_text(name.BuiltIn)) : name.Text;
    return "name \"" + from_utf16(text) + "\"";
}

}  // namespace

void throw_oversized(std::uint16_t type, std::size_t length, const std::string& owner) {
    const std::string_view name = record_name(type);
    throw std::out_of_range("The " + std::string(name.empty() ? "BIFF" : name) + " record of " + owner +
                            " would have " + std::to_string(length) +
                            " data bytes; a record holds at most 8224 and this one cannot be continued");
}

std::string cell_place(const TSheet& sheet, const TCell& cell) {
    return from_utf16(sheet.Name()) + "!" + column_letters(cell.Col()) + std::to_string(cell.Row() + 1);
}

void TXLSWriter::check_hyperlink_size(const TSheet& sheet, const TCell& cell) const {
    const std::u16string text = cell.Hyperlink();
    if (text.empty()) return;
    const std::size_t length = kHyperlinkRangeData + hyperlink_body(text, cell.HyperlinkKind()).size();
    if (length > kMaxRecordData) throw_oversized(kHLINK, length, "cell " + cell_place(sheet, cell));
}

void TXLSWriter::check_record_sizes() {
    // NAME bodies may add the sheet references of their rectangles; making them here adds what
    // writing them adds later, so EXTERNSHEET is measured whole.
    const TXLSLinkDocument& internal = links_.Internal();
    for (std::size_t n = 0; n < internal.Names.size(); ++n) {
        const std::size_t length = links_.NameBody(n).size();
        if (length > kMaxRecordData) throw_oversized(kNAME, length, name_place(internal.Names[n]));
    }
    for (std::size_t d = 0; d < links_.DocumentCount(); ++d) {
        const std::size_t length = links_.SupBookBody(d).size();
        if (length > kMaxRecordData) throw_oversized(kSUPBOOK, length, "document " + std::to_string(d + 1));
        const TXLSLinkDocument& document = links_.Document(d);
        if (document.Self) continue;
        for (std::size_t n = 0; n < document.Names.size(); ++n) {
            const std::size_t name_length = links_.ExternNameBody(d, n).size();
            if (name_length > kMaxRecordData)
                throw_oversized(kEXTERNNAME, name_length, name_place(document.Names[n]));
        }
    }
    const std::size_t sheets_length = links_.ExternSheetBody().size();
    if (sheets_length > kMaxRecordData) throw_oversized(kEXTERNSHEET, sheets_length, "the workbook");

    const TFormatStrings& formats = workbook_.NumberFormats();
    for (std::int32_t i = kBuiltInFormatCount; i < formats.Count(); ++i) {
        const TNumberFormat format = formats.Item(i);
        const std::size_t length = 5 + 2 * format.FormatString.size();
        if (length > kMaxRecordData)
            throw_oversized(kFORMAT, length, "number format " + std::to_string(format.Code));
    }

    const TSheets& sheets = workbook_.Sheets();
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TSheet& sheet = sheets.Items(s);
        const TPageSetup& setup = sheet.PageSetup();
        const std::size_t header =
            header_text(setup.HeaderLeft, setup.HeaderCenter, setup.HeaderRight).size();
        const std::size_t footer =
            header_text(setup.FooterLeft, setup.FooterCenter, setup.FooterRight).size();
        if (header > 0 && kHeaderFixedData + 2 * header > kMaxRecordData)
            throw_oversized(kHEADER, kHeaderFixedData + 2 * header, "sheet " + from_utf16(sheet.Name()));
        if (footer > 0 && kHeaderFixedData + 2 * footer > kMaxRecordData)
            throw_oversized(kFOOTER, kHeaderFixedData + 2 * footer, "sheet " + from_utf16(sheet.Name()));
    }
}

}  // namespace xls
