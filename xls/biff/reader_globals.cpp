// The workbook-globals records: substream bounds, sheets, the format tables, protection, encryption and
// the link records.
#include <array>
#include <stdexcept>
#include <string>

#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/reader_strings.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/links/link_table.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

// [MS-XLS] 2.4.21 BOF dt of a worksheet or dialog sheet, and of the workbook globals; vers of BIFF8.
constexpr std::uint16_t kWorksheetSubstreamType = 0x0010;
constexpr std::uint16_t kGlobalsSubstreamType = 0x0005;
constexpr std::uint16_t kBiff8BofVersion = 0x0600;

}  // namespace

void TXLSReader::read_bof() {
    // [MS-XLS] 2.4.21 BOF: version (2), substream type (2), ...
    std::uint16_t substream_type = 0;
    if (data().Size() >= 4)
        substream_type = static_cast<std::uint16_t>(data().Bytes()[2] | data().Bytes()[3] << 8);
    // [MS-XLS] 2.4.21: a BIFF8 BOF has version 0x0600; Excel 5.0 wrote 0x0500 into its "Book" stream.
    const std::uint16_t version =
        data().Size() >= 2 ? static_cast<std::uint16_t>(data().Bytes()[0] | data().Bytes()[1] << 8) : 0;
    if (depth_ == 0 && !globals_done_ && version != kBiff8BofVersion)
        record_fault("gives version " + hex_digits(version, 4) +
                     ": this is no Excel 97-2003 workbook (BIFF8, version 0600); Excel 5.0 wrote 0500");
    // Only a chart (or another object's) substream stands inside a sheet's; a worksheet or globals BOF
    // there means the substream before it lost its EOF.
    if (depth_ > 0 && (!globals_done_ || substream_type == kWorksheetSubstreamType ||
                       substream_type == kGlobalsSubstreamType))
        record_fault("starts a new substream before the EOF of the one it stands in");
    if (globals_done_ && depth_ > 0) {
        read_nested_substream();
        return;
    }
    if (globals_done_ && depth_ == 0) {
        TSheet* sheet = current_sheet();
        if (sheet != nullptr &&
            (sheet->SheetType != 0 || (substream_type != kWorksheetSubstreamType && substream_type != 0))) {
            keep_whole_substream(*sheet, substream_type);
            return;
        }
    }
    slot_ = 0;
    last_kept_ = false;
    if (depth_++ == 0) {
        window_frozen_ = false;
        horizontal_breaks_.clear();
        vertical_breaks_.clear();
    }
}

void TXLSReader::read_eof() {
    if (depth_ == 0) return;  // an EOF without its BOF closes nothing
    if (--depth_ != 0) return;
    if (!globals_done_) {
        globals_done_ = true;
    } else {
        flush_page_breaks();
        ++sheet_index_;
    }
}

void TXLSReader::read_boundsheet() {
    // [MS-XLS] 2.4.28: substream position (4), hidden state (1), sheet type (1), ShortXLUnicodeString.
    TEasyStream& body = data();
    std::uint8_t state = 0;
    std::uint8_t count = 0;
    std::uint8_t option = 0;
    std::uint8_t sheet_type = 0;
    std::uint32_t position = 0;
    if (body.ReadDWord(position)) sheet_positions_.push_back(position);
    if (!body.ReadByte(state) || !body.ReadByte(sheet_type) || !body.ReadByte(count) ||
        !body.ReadByte(option))
        return;
    std::u16string name;
    if (!read_unicode_chars(body, count, (option & 1) != 0, name)) return;
    TSheets& sheets = workbook().Sheets();
    TSheet& sheet = sheets.Items(sheets.Add(name));
    // [MS-XLS] 2.4.28 hsState: 0 visible, 1 hidden, 2 very hidden (shown only by a macro).
    sheet.Visible = (state & 3) == 0;
    sheet.VeryHidden = (state & 3) == 2;
    sheet.SheetType = sheet_type;
    links().Internal().AddSheetName(name);
}

void TXLSReader::read_font() {
    TVirtualFontTable& fonts = workbook().Fonts();
    if (!fonts_cleared_) {
        fonts.Clear();
        fonts_cleared_ = true;
    }
    fonts.ResetScratch() = TVirtualFontTable::Decode(data().Bytes());
    fonts.AppendScratch();
}

void TXLSReader::read_format() {
    const TNumberFormat format = decode_format_body(data().Bytes());
    workbook().NumberFormats().AddOrReplace(format.Code, format.FormatString);
}

void TXLSReader::read_xf() {
    TVirtualXFTable& xfs = workbook().XFs();
    if (!xfs_cleared_) {
        xfs.Clear();
        xfs_cleared_ = true;
    }
    xfs.ResetScratch() = xf_from_file(data().Bytes(), workbook().NumberFormats());
    xfs.AppendScratch();
    last_xf_ = -1;
    last_blank_xf_ = -1;
}

void TXLSReader::read_palette() {
    apply_palette_body(data().Bytes());
}

void TXLSReader::read_password() {
    std::uint16_t hash = 0;
    if (!data().ReadWord(hash)) return;
    if (!globals_done_)
        workbook().ProtectionHash = hash;
    else if (TSheet* sheet = current_sheet())
        sheet->ProtectionHash = hash;
}

void TXLSReader::read_protect() {
    // A protection needs no password: PROTECT 1 without PASSWORD (or with hash 0) still protects.
    std::uint16_t value = 0;
    if (!data().ReadWord(value)) return;
    if (!globals_done_)
        workbook().Protected = value != 0;
    else if (TSheet* sheet = current_sheet())
        sheet->Protected = value != 0;
}

void TXLSReader::read_datemode() {
    std::uint16_t mode = 0;
    if (globals_done_ || !data().ReadWord(mode)) return;
    workbook().Date1904 = mode == 1;
}

void TXLSReader::read_precision() {
    // [MS-XLS] 2.4.210: fFullPrec 0 calculates with the values as displayed.
    std::uint16_t full_precision = 1;
    if (globals_done_ || !data().ReadWord(full_precision)) return;
    workbook().Calculation.PrecisionAsDisplayed = full_precision == 0;
}

void TXLSReader::read_feat_header() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr || data().Size() <= 20) return;
    data().Seek(19, SeekFrom::Begin);
    std::uint16_t flags = 0;
    if (data().ReadWord(flags)) sheet->ProtectionFlags = flags;
}

void TXLSReader::read_filepass() {
    const std::optional<Rc4Key> key = filepass_key(xls::read_filepass(data().Bytes()), password_);
    if (!key) throw std::runtime_error(std::string(kInvalidPasswordMessage));
    stream_->SetKeyAndDecrypt(*key);
}

void TXLSReader::read_style() {
    // [MS-XLS] 2.4.269 STYLE: ixfe (12 bits) and fBuiltIn (bit 15), then the built-in style's id. The
    // writer writes the built-in styles it knows itself; other styles are kept as they were.
    const std::span<const std::uint8_t> body = data().Bytes();
    if (body.size() >= 3 && (body[1] & 0x80) != 0) {
        for (const BuiltInStyle& style : kBuiltInStyles)
            if (style.Id == body[2]) return;
    }
    keep_record(false, -1);
}

void TXLSReader::read_link_record() {
    TXLSLinkTable& table = links();
    const std::span<const std::uint8_t> body = data().Bytes();
    switch (stream_->Record().Type()) {
        case kSUPBOOK:
            table.ReadSupBook(body);
            break;
        case kEXTERNNAME:
            table.ReadExternName(body);
            break;
        case kEXTERNSHEET:
            table.ReadExternSheet(body);
            break;
        default:
            table.ReadName(body);
            break;
    }
}

}  // namespace xls
