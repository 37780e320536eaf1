// Sheet settings: rows, columns, merged areas, page setup, header and footer, window and zoom, and data
// validations.
#include <algorithm>
#include <string>

#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/reader_strings.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

struct Sections {
    std::u16string left;
    std::u16string center;
    std::u16string right;
};

// The sections of a header or footer text: "&L", "&C" and "&R" each start a section that runs to the
// next of the other two codes. Text before the first code, and a text without any, is the centre
// section, as a spreadsheet shows it. "&&" is an ampersand, never the start of a code.
Sections split_sections(std::u16string_view text) {
    Sections sections;
    std::u16string* current = &sections.center;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i + 1 < text.size()) {
        if (text[i] != u'&') {
            ++i;
            continue;
        }
        std::u16string* next = nullptr;
        switch (text[i + 1]) {
            case u'L':
                next = &sections.left;
                break;
            case u'C':
                next = &sections.center;
                break;
            case u'R':
                next = &sections.right;
                break;
            default:
                break;
        }
        if (next == nullptr) {
            i += 2;
            continue;
        }
        current->append(text.substr(start, i - start));
        current = next;
        i += 2;
        start = i;
    }
    current->append(text.substr(start));
    return sections;
}

}  // namespace

void TXLSReader::read_row() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    // [MS-XLS] 2.4.221 Row: rw, colMic, colMac, miyRw, reserved (2), unused (2), flags, ixfe word.
    TEasyStream& body = data();
    std::uint16_t index = 0;
    std::uint16_t height = 0;
    std::uint16_t flags = 0;
    std::uint16_t xf_word = 0;
    if (!body.ReadWord(index)) return;
    body.Skip(4);
    if (!body.ReadWord(height)) return;
    body.Skip(4);
    if (!body.ReadWord(flags)) return;
    const bool has_xf = body.ReadWord(xf_word);
    TRow& row = sheet->Rows().Item(index);
    row.SetHeight((height & 0x7FFF) / 20.0);
    if ((flags & 0x20) != 0) row.SetHidden(true);
    if ((flags & 0x10) != 0) row.SetCollapsed(true);
    if ((flags & 0x40) == 0) row.ClearCustomSize();
    for (int level = flags & 7; level > 0; --level) row.Group();
    // The XF index is the low 12 bits; the high bits are flags of their own.
    const std::uint16_t xf = xf_word & 0x0FFF;
    if (has_xf && (flags & 0x80) != 0 && xf < workbook().XFs().Count()) row.SetXFIndex(xf);
}

void TXLSReader::read_colinfo() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    // [MS-XLS] 2.4.53 ColInfo: colFirst, colLast, coldx (1/256 of a character), ixfe, flags.
    TEasyStream& body = data();
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint16_t width = 0;
    std::uint16_t xf = 0;
    std::uint16_t flags = 0;
    if (!body.ReadWord(first) || !body.ReadWord(last) || !body.ReadWord(width) || !body.ReadWord(xf) ||
        !body.ReadWord(flags))
        return;
    if (first > 255) return;
    last = std::min<std::uint16_t>(last, 255);
    if (last < first) return;
    const SizeConstants& k = size_constants();
    const double pixels = width / 256.0 * k.c;
    const double characters = pixels > 11 ? (pixels - k.e) / k.c : pixels * k.f;
    const bool xf_known = xf < workbook().XFs().Count();
    for (std::uint16_t index = first; index <= last; ++index) {
        TColumn& column = sheet->Columns().Item(index);
        column.SetWidth(characters);
        if ((flags & 1) != 0) column.SetHidden(true);
        if ((flags & 0x1000) != 0) column.SetCollapsed(true);
        if (xf_known) column.SetXFIndex(xf);
    }
    for (int level = (flags >> 8) & 7; level > 0; --level) sheet->GroupColumns(first, last);
}

void TXLSReader::read_merged_cells() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    TEasyStream& body = data();
    body.Skip(2);
    while (body.Remaining() > 7) {
        std::uint16_t first_row = 0;
        std::uint16_t last_row = 0;
        std::uint16_t first_column = 0;
        std::uint16_t last_column = 0;
        body.ReadWord(first_row);
        body.ReadWord(last_row);
        body.ReadWord(first_column);
        body.ReadWord(last_column);
        // A rectangle that no sheet can hold is not an area.
        if (first_row > last_row || first_column > last_column || last_column > 255) continue;
        TRange& range = sheet->Ranges().Add();
        range.AddRect(first_row, last_row, first_column, last_column);
        // Only the cells the merge creates count; a larger area flags the cells there are.
        charge_range_cells(static_cast<std::uint64_t>(range.MergeCreatedCells()));
        range.Merge();
    }
}

void TXLSReader::read_setup() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    // [MS-XLS] 2.4.257 Setup; a record cut short leaves the fields it does not reach as they were.
    TPageSetup& setup = sheet->PageSetup();
    TEasyStream& body = data();
    std::uint16_t paper = 0;
    std::uint16_t scale = 0;
    std::uint16_t first_page = 0;
    std::uint16_t fit_width = 0;
    std::uint16_t fit_height = 0;
    std::uint16_t flags = 0;
    if (!body.ReadWord(paper)) return;
    setup.PaperSize = static_cast<std::uint8_t>(paper & 0xFF);
    if (!body.ReadWord(scale)) return;
    setup.Scale = scale;
    if (!body.ReadWord(first_page)) return;
    setup.FirstPageNumber = static_cast<std::int16_t>(first_page);
    if (!body.ReadWord(fit_width)) return;
    setup.FitWidth = fit_width;
    if (!body.ReadWord(fit_height)) return;
    setup.FitHeight = fit_height;
    if (!body.ReadWord(flags)) return;
    setup.PageOrder = flags & 1;
    setup.Orientation = (flags >> 1) & 1;
    setup.BlackAndWhite = (flags & 0x08) != 0;
    setup.Draft = (flags & 0x10) != 0;
    if ((flags & 0x80) == 0) setup.FirstPageNumber = -1;
    body.Skip(4);
    double margin = 0;
    if (!body.ReadDouble(margin)) return;
    setup.HeaderMargin = margin;
    if (!body.ReadDouble(margin)) return;
    setup.FooterMargin = margin;
}

void TXLSReader::read_wsbool() {
    TSheet* sheet = current_sheet();
    std::uint16_t flags = 0;
    if (sheet == nullptr || !data().ReadWord(flags)) return;
    TPageSetup& setup = sheet->PageSetup();
    setup.SummaryRowsAbove = (flags & 0x40) == 0;
    setup.SummaryColumnsLeft = (flags & 0x80) == 0;
    setup.ScaleMode = (flags & 0x100) == 0;
}

void TXLSReader::read_page_flag() {
    TSheet* sheet = current_sheet();
    std::uint16_t value = 0;
    if (sheet == nullptr || !data().ReadWord(value)) return;
    TPageSetup& setup = sheet->PageSetup();
    const bool on = value == 1;
    switch (stream_->Record().Type()) {
        case kPRINTHEADERS:
            setup.PrintHeadings = on;
            break;
        case kPRINTGRIDLINES:
            setup.PrintGridLines = on;
            break;
        case kHCENTER:
            setup.CenterHorizontally = on;
            break;
        default:
            setup.CenterVertically = on;
            break;
    }
}

void TXLSReader::read_margin() {
    TSheet* sheet = current_sheet();
    double margin = 0;
    if (sheet == nullptr || !data().ReadDouble(margin)) return;
    TPageSetup& setup = sheet->PageSetup();
    switch (stream_->Record().Type()) {
        case kTOPMARGIN:
            setup.TopMargin = margin;
            break;
        case kBOTTOMMARGIN:
            setup.BottomMargin = margin;
            break;
        case kLEFTMARGIN:
            setup.LeftMargin = margin;
            break;
        default:
            setup.RightMargin = margin;
            break;
    }
}

void TXLSReader::read_header_footer() {
    TSheet* sheet = current_sheet();
    std::uint16_t count = 0;
    std::uint8_t option = 0;
    if (sheet == nullptr || data().Size() == 0 || !data().ReadWord(count) || !data().ReadByte(option)) return;
    std::u16string text;
    read_unicode_chars(data(), count, (option & 1) != 0, text);
    Sections sections = split_sections(text);
    TPageSetup& setup = sheet->PageSetup();
    if (stream_->Record().Type() == kHEADER) {
        setup.HeaderLeft = std::move(sections.left);
        setup.HeaderCenter = std::move(sections.center);
        setup.HeaderRight = std::move(sections.right);
    } else {
        setup.FooterLeft = std::move(sections.left);
        setup.FooterCenter = std::move(sections.center);
        setup.FooterRight = std::move(sections.right);
    }
}

void TXLSReader::read_window2() {
    TSheet* sheet = current_sheet();
    std::uint16_t flags = 0;
    if (sheet == nullptr || !data().ReadWord(flags)) return;
    sheet->ShowGridLines = (flags & 0x02) != 0;
    sheet->ShowHeadings = (flags & 0x04) != 0;
    sheet->ShowZeros = (flags & 0x10) != 0;
    sheet->RightToLeft = (flags & 0x40) != 0;
    sheet->PageBreakPreview = (flags & 0x800) != 0;
    window_frozen_ = (flags & 0x08) != 0;
}

void TXLSReader::read_pane() {
    TSheet* sheet = current_sheet();
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    if (sheet == nullptr || !data().ReadWord(columns) || !data().ReadWord(rows)) return;
    // Only frozen panes count rows and columns; a split window measures its split in twips, which the
    // model has no place for, so it is not kept.
    if (!window_frozen_) return;
    sheet->FrozenColumns = static_cast<std::uint8_t>(std::min<std::uint16_t>(columns, 255));
    sheet->FrozenRows = rows;
}

void TXLSReader::read_page_breaks() {
    if (current_sheet() == nullptr) return;
    // [MS-XLS] 2.4.122 HorizontalPageBreaks, 2.4.350 VerticalPageBreaks: a count, then per break the row
    // (column) that starts a new page and the span it applies to.
    const bool horizontal = stream_->Record().Type() == kHORIZONTALPAGEBREAKS;
    std::vector<std::uint16_t>& breaks = horizontal ? horizontal_breaks_ : vertical_breaks_;
    breaks.clear();
    TEasyStream& body = data();
    std::uint16_t count = 0;
    if (!body.ReadWord(count)) return;
    for (std::uint16_t i = 0; i < count && body.Remaining() >= 6; ++i) {
        std::uint16_t at = 0;
        body.ReadWord(at);
        body.Skip(4);
        // A break before the first row or column ends no page; the model keeps 0 for "no break".
        if (at == 0 || (!horizontal && at > 255)) continue;
        breaks.push_back(at);
    }
}

void TXLSReader::flush_page_breaks() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    // The model pairs a horizontal and a vertical break in each entry; 0 stands for none of the kind.
    const std::size_t count = std::max(horizontal_breaks_.size(), vertical_breaks_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t row = i < horizontal_breaks_.size() ? horizontal_breaks_[i] : 0;
        const std::uint16_t column = i < vertical_breaks_.size() ? vertical_breaks_[i] : 0;
        sheet->PageBreaks().Add(row, static_cast<std::uint8_t>(column));
    }
    horizontal_breaks_.clear();
    vertical_breaks_.clear();
}

void TXLSReader::read_scl() {
    TSheet* sheet = current_sheet();
    std::uint16_t numerator = 0;
    std::uint16_t denominator = 0;
    if (sheet == nullptr || !data().ReadWord(numerator) || !data().ReadWord(denominator) || denominator == 0)
        return;
    // Excel zooms up to 400 %, the model's zoom holds up to 255.
    sheet->Zoom = static_cast<std::uint8_t>(std::min<unsigned>(numerator * 100u / denominator, 255u));
}

void TXLSReader::read_dv() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    validations_of(*sheet).Add().ReadDV(data().Bytes(), decoder(), options_.StrictFormulas);
}

void TXLSReader::read_calc_setting() {
    // Every worksheet repeats the workbook's settings; the first sheet's are taken.
    if (sheet_index_ != 0 || current_sheet() == nullptr) return;
    TCalcSettings& calc = workbook().Calculation;
    TEasyStream& body = data();
    const std::uint16_t type = stream_->Record().Type();
    if (type == kDELTA) {
        double delta = 0;
        if (body.ReadDouble(delta)) calc.MaxChange = delta;
        return;
    }
    std::uint16_t value = 0;
    if (!body.ReadWord(value)) return;
    switch (type) {
        case kCALCMODE:
            // [MS-XLS] 2.4.34 gives 2 for automatic except tables; older writers store -1.
            calc.CalcMode = value == 0                      ? TCalcSettings::kManual
                            : value == 2 || value == 0xFFFF ? TCalcSettings::kAutomaticExceptTables
                                                            : TCalcSettings::kAutomatic;
            break;
        case kCALCCOUNT:
            calc.MaxIterations = value;
            break;
        case kREFMODE:
            calc.A1References = value != 0;
            break;
        case kITERATION:
            calc.Iterate = value != 0;
            break;
        default:
            calc.RecalcBeforeSave = value != 0;
            break;
    }
}

void TXLSReader::read_default_row_height() {
    TSheet* sheet = current_sheet();
    std::uint16_t flags = 0;
    std::uint16_t height = 0;
    if (sheet == nullptr || !data().ReadWord(flags) || !data().ReadWord(height) || height > 0x7FFF) return;
    sheet->DefaultRowFlags = static_cast<std::uint8_t>(flags & 0x0F);
    sheet->DefaultRowHeight = height / 20.0;
}

void TXLSReader::read_default_column_width() {
    TSheet* sheet = current_sheet();
    std::uint16_t width = 0;
    if (sheet == nullptr || !data().ReadWord(width)) return;
    sheet->DefaultColumnWidth = std::min<std::uint16_t>(width, 255);
}

void TXLSReader::read_sheet_ext() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    // [MS-XLS] 2.4.269 SheetExt: the future-record header (12 bytes), cb, icvPlain; when cb is above 20,
    // SheetExtOptional: its own colour index and flags, then a CFColor (type, value, tint).
    TEasyStream& body = data();
    std::uint32_t size = 0;
    std::uint32_t plain = 0;
    body.Skip(12);
    if (!body.ReadDWord(size) || !body.ReadDWord(plain)) return;
    const std::uint32_t icv = plain & 0x7F;
    sheet->TabColor = icv <= 65 ? index_to_colour(icv) : 0;
    sheet->TabColorRGB.reset();
    std::uint32_t optional_flags = 0;
    std::uint32_t colour_type = 0;
    std::uint32_t colour = 0;
    if (size <= 20 || !body.ReadDWord(optional_flags) || !body.ReadDWord(colour_type) ||
        !body.ReadDWord(colour))
        return;
    if (colour_type == 2) sheet->TabColorRGB = colour & 0x00FFFFFFu;  // LongRGBA: red, green, blue, alpha
}

}  // namespace xls
