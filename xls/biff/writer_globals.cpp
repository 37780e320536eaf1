// TXLSWriter: the workbook globals substream - BOF, FILEPASS, the fixed workbook records, fonts, number
// formats, XFs, styles, palette, sheet list, link records, drawing group and shared strings.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/continue_records.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/biff/writer.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/model/xls_file.hpp"

namespace xls {

namespace {

constexpr std::uint16_t kBiff8Version = 0x0600;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kBuild = 0x1846;
constexpr std::uint16_t kBuildYear = 0x07CD;
constexpr std::uint32_t kFileHistoryFlags = 0x000040C1;
constexpr std::uint32_t kLowestVersion = 0x00000106;
constexpr std::uint16_t kUnicodeCodePage = 1200;
constexpr std::uint32_t kRecalcBuild = 0x00016960;

}  // namespace

void TXLSWriter::write_bof(std::uint16_t substream) {
    WriteWord(kBOF);
    WriteWord(16);
    WriteWord(kBiff8Version);
    WriteWord(substream);
    WriteWord(kBuild);
    WriteWord(kBuildYear);
    WriteDWord(kFileHistoryFlags);
    WriteDWord(kLowestVersion);
}

void TXLSWriter::write_filepass() {
    const EncryptionHeader header = MakeEncryptionHeader(password_);
    intermediate_key_ = header.intermediate_key;
    write_record(kFILEPASS, filepass_body(header));
}

void TXLSWriter::write_globals() {
    const auto kept = [this](GlobalsSlot slot) { write_kept_globals(static_cast<std::uint16_t>(slot)); };
    write_bof(kGlobalsSubstream);
    if (!password_.empty()) write_filepass();
    write_word_record(kINTERFACEHDR, kUnicodeCodePage);
    write_record(kMMS, {});
    write_record(kINTERFACEEND, {});
    write_record(kEXCEL9FILE, {});
    write_word_record(kDSF, 0);
    kept(GlobalsSlot::Head);

    const std::size_t tabid = begin_record(kTABID);
    for (std::int32_t i = 0; i < workbook_.Sheets().Count(); ++i) WriteWord(static_cast<std::uint16_t>(i));
    end_record(tabid);

    if (workbook_.IsProtected()) {
        write_word_record(kPROTECT, 1);
        write_word_record(kWINDOWPROTECT, 0);
        // A protection without a password has no PASSWORD record, as a spreadsheet writes it.
        if (workbook_.ProtectionHash != 0) write_word_record(kPASSWORD, workbook_.ProtectionHash);
    } else {
        write_word_record(kWINDOWPROTECT, 0);
        write_word_record(kPROTECT, 0);
    }
    kept(GlobalsSlot::Protection);

    WriteWord(kWINDOW1);
    WriteWord(18);
    for (std::uint16_t value :
         std::initializer_list<std::uint16_t>{360, 15, 11340, 6795, 0x0038, 0, 0, 1, 600})
        WriteWord(value);
    write_word_record(kHIDEOBJ, 0);
    write_word_record(kDATEMODE, workbook_.Date1904 ? 1 : 0);
    write_word_record(kPRECISION, workbook_.Calculation.PrecisionAsDisplayed ? 0 : 1);
    kept(GlobalsSlot::Window);

    write_formats();
    write_boundsheets();

    WriteWord(kCOUNTRY);
    WriteWord(4);
    WriteWord(1);
    WriteWord(1);
    kept(GlobalsSlot::Sheets);

    write_link_records();
    kept(GlobalsSlot::Links);
    write_drawing_group();
    kept(GlobalsSlot::DrawingGroup);

    WriteWord(kRECALCID);
    WriteWord(8);
    WriteWord(kRECALCID);
    WriteWord(0);
    WriteDWord(kRecalcBuild);

    write_sst(output_, *shared_strings_);
    kept(GlobalsSlot::End);
    write_record(kEOF, {});
    flush_output();
}

void TXLSWriter::write_formats() {
    TVirtualFontTable& fonts = workbook_.Fonts();
    for (std::int32_t i = 0; i < fonts.Count(); ++i)
        write_record(kFONT, TVirtualFontTable::Encode(fonts.Item(i)));
    write_kept_globals(static_cast<std::uint16_t>(GlobalsSlot::Fonts));

    const TFormatStrings& formats = workbook_.NumberFormats();
    for (std::int32_t i = kBuiltInFormatCount; i < formats.Count(); ++i)
        write_record(kFORMAT, encode_format_body(formats.Item(i)));
    write_kept_globals(static_cast<std::uint16_t>(GlobalsSlot::Formats));

    if (!file_.Loaded())
        for (const std::vector<std::uint8_t>& body : built_in_xf_bodies()) write_record(kXF, body);
    // Each XF is encoded from a copy, so a save never changes the model's table.
    const TVirtualXFTable& xfs = workbook_.XFs();
    for (std::int32_t i = 0; i < xfs.Count(); ++i) write_record(kXF, xf_to_file(xfs.Item(i), formats));
    write_kept_globals(static_cast<std::uint16_t>(GlobalsSlot::XFs));

    if (!file_.Loaded()) {
        for (const auto& body : style_bodies()) write_record(kSTYLE, body);
    } else {
        write_read_styles();
    }
    write_kept_globals(static_cast<std::uint16_t>(GlobalsSlot::Styles));
    write_record(kPALETTE, encode_palette_body());
    write_kept_globals(static_cast<std::uint16_t>(GlobalsSlot::Palette));
}

void TXLSWriter::write_read_styles() {
    // A read workbook keeps its XFs where the file had them, and other writers put cell XFs at 16-20 (or
    // anywhere): each built-in style takes its usual XF when that is a style XF of the style's format,
    // else the first such style XF of the table, else a style XF appended after the table's.
    const TVirtualXFTable& xfs = workbook_.XFs();
    const TFormatStrings& formats = workbook_.NumberFormats();
    const auto style_of = [&](std::int32_t i, std::uint16_t code) {
        const TXFRecord xf = xfs.Item(i);
        return xf.IsStyleXF != 0 && (code == 0xFFFF || formats.Item(xf.FormatIndex).Code == code);
    };
    const std::int32_t searched = std::min<std::int32_t>(xfs.Count(), kMaxStyleXF + 1);
    std::vector<std::array<std::uint8_t, 4>> styles;
    std::int32_t next = xfs.Count();
    for (const BuiltInStyle& style : kBuiltInStyles) {
        // Normal is the style of XF 0 whatever its number format.
        std::int32_t found = -1;
        if (style.XF < searched && style_of(style.XF, style.Id == 0 ? 0xFFFF : style.FormatCode))
            found = style.XF;
        for (std::int32_t i = 0; found < 0 && i < searched; ++i)
            if (style_of(i, style.FormatCode)) found = i;
        if (found < 0 && next <= kMaxStyleXF) {
            write_record(kXF, style_xf_body(style.FormatCode));
            found = next++;
        }
        // Without room for a style XF the style is left out: a STYLE never names a cell XF.
        if (found >= 0) styles.push_back(style_body(static_cast<std::uint16_t>(found), style.Id));
    }
    for (const auto& body : styles) write_record(kSTYLE, body);
}

void TXLSWriter::write_boundsheets() {
    sheet_positions_.clear();
    for (std::int32_t i = 0; i < workbook_.Sheets().Count(); ++i) {
        const TSheet& sheet = workbook_.Sheets().Items(i);
        const std::u16string& name = sheet.Name();
        if (name.size() > 255) {
            throw std::out_of_range("Sheet name of " + std::to_string(name.size()) +
                                    " characters does not fit BOUNDSHEET (at most 255)");
        }
        const std::size_t header = begin_record(kBOUNDSHEET);
        sheet_positions_.push_back(stream_position());
        WriteDWord(0);  // the stream position of the sheet's BOF, patched when the sheet is written
        WriteByte(sheet.VisibilityState());
        // A sheet kept whole keeps its type; every other sheet is written as a worksheet.
        const bool whole =
            sheet.SheetType != 0 && !sheet.Kept().Empty() &&
            sheet.Kept().Records().front().slot == static_cast<std::uint16_t>(SheetSlot::Whole);
        WriteByte(whole ? sheet.SheetType : 0);
        WriteByte(static_cast<std::uint8_t>(name.size()));
        WriteByte(0x01);
        for (char16_t c : name) WriteWord(c);
        end_record(header);
    }
}

void TXLSWriter::write_link_records() {
    // NAME bodies may add the sheet references their rectangles need, so they are made before
    // EXTERNSHEET is written.
    const TXLSLinkDocument& internal = links_.Internal();
    std::vector<std::vector<std::uint8_t>> names;
    for (std::size_t n = 0; n < internal.Names.size(); ++n) names.push_back(links_.NameBody(n));

    for (std::size_t d = 0; d < links_.DocumentCount(); ++d) {
        write_record(kSUPBOOK, links_.SupBookBody(d));
        const TXLSLinkDocument& document = links_.Document(d);
        if (document.Self) continue;
        for (std::size_t n = 0; n < document.Names.size(); ++n)
            write_record(kEXTERNNAME, links_.ExternNameBody(d, n));
    }
    write_record(kEXTERNSHEET, links_.ExternSheetBody());
    for (const std::vector<std::uint8_t>& body : names) write_record(kNAME, body);
}

void TXLSWriter::write_drawing_group() {
    const std::vector<std::uint8_t> data = drawing_data_->DrawingGroupData();
    if (data.empty()) return;
    split_record(kMSODRAWINGGROUP, data, [this](std::uint16_t type, std::span<const std::uint8_t> piece) {
        write_record(type, piece);
    });
}

}  // namespace xls
