// TXLSWriter: one worksheet substream - the workbook's calculation settings, sheet settings, page breaks,
// page setup, protection, columns, rows, cells, drawings, window, merged cells, hyperlinks, data
// validations and the tab colour, in the order of the worksheet substream grammar.
#include <algorithm>
#include <cmath>

#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/continue_records.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/biff/writer.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/model/size_units.hpp"

namespace xls {

namespace {

// BOF substream type handed to write_bof for every worksheet written here.
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
// GUTS gutter width per outline level: a deepest row level of 3 gives a row gutter of 87.
constexpr std::uint16_t kOutlineGutter = 29;
// Up to 1024 rectangles per MERGEDCELLS keeps the data at 2 + 8 * 1024 = 8194 bytes, under the
// 8224 a record may hold.
constexpr std::size_t kMaxMergedPerRecord = 1024;

// A column's width in 1/256 of a character: its pixel width, unrounded, per pixel of a character.
std::uint16_t column_width_units(double characters) {
    // Widths of at least one character take the linear pixel formula; narrower widths are scaled
    // by k.f alone. The pixel count is then turned into 1/256 units of k.c, rounded to nearest and
    // clamped into a 16-bit word.
    const SizeConstants& k = size_constants();
    const double pixels = characters >= 1.0 ? characters * k.c + k.e : characters / k.f;
    const double units = std::nearbyint(pixels / k.c * 256.0);
    return static_cast<std::uint16_t>(std::clamp(units, 0.0, 65535.0));
}

}  // namespace

// Only non-empty parts get their &L, &C or &R code, so left "A" and right "B" give "&LA&RB". An
// empty result means no HEADER or FOOTER is written, and check_record_sizes skips it.
std::u16string header_text(std::u16string_view left, std::u16string_view center, std::u16string_view right) {
    std::u16string text;
    if (!left.empty()) text.append(u"&L").append(left);
    if (!center.empty()) text.append(u"&C").append(center);
    if (!right.empty()) text.append(u"&R").append(right);
    return text;
}

void TXLSWriter::write_sheet(std::int32_t sheet_index) {
    const TSheet& sheet = workbook_.Sheets().Items(sheet_index);
    // The BOUNDSHEET placeholder saved by write_boundsheets is patched before anything is written,
    // so it holds this sheet's BOF position, even for a substream written whole.
    patch_dword(sheet_positions_[static_cast<std::size_t>(sheet_index)],
                static_cast<std::uint32_t>(stream_position()));
    if (write_whole_substream(sheet)) return;
    prepare_kept_sheet(sheet);
    const auto kept = [this](SheetSlot slot) { write_kept_sheet(static_cast<std::uint16_t>(slot)); };

    // The records stand in the order of the worksheet substream grammar, [MS-XLS] 2.1.7.20.5; the
    // records the model does not hold go back after the records of their slot.
    write_bof(kWorksheetSubstream);
    const std::size_t index_record = stream_position();
    // INDEX is built by hand with no DBCELL positions, so its data is exactly the 16 bytes given
    // here.
    WriteWord(kINDEX);
    WriteWord(16);
    WriteDWord(0);
    WriteDWord(0);       // first row
    WriteDWord(0xFFFF);  // last row + 1
    WriteDWord(0);       // the position of DEFCOLWIDTH, patched below
    write_calc_settings();
    kept(SheetSlot::Head);
    write_sheet_globals(sheet);
    kept(SheetSlot::PageBreaks);
    write_page_setup(sheet);
    kept(SheetSlot::Setup);
    write_sheet_protection(sheet);
    kept(SheetSlot::Protection);
    // INDEX's ibXF: after the record header and three double words.
    patch_dword(index_record + 16, static_cast<std::uint32_t>(stream_position()));
    // Written right after the patch, so the patched position is this record's header.
    write_word_record(kDEFCOLWIDTH, sheet.DefaultColumnWidth);
    write_columns(sheet);
    kept(SheetSlot::Columns);
    write_dimensions(sheet);
    kept(SheetSlot::Dimensions);
    write_rows(sheet);
    kept(SheetSlot::Rows);
    // Cells come before report_unwritten_kept_cells, because write_kept_cell marks each kept cell
    // it writes; only the cells left unmarked are reported.
    write_cells(sheet, sst_indexes_[static_cast<std::size_t>(sheet_index)]);
    report_unwritten_kept_cells(sheet);
    kept(SheetSlot::Cells);
    write_sheet_drawings(sheet_index);
    kept(SheetSlot::Drawings);
    write_window(sheet, sheet_index == 0);
    kept(SheetSlot::Window);
    write_merged_cells(sheet);
    kept(SheetSlot::Merged);
    write_hyperlinks(sheet);
    kept(SheetSlot::Links);
    write_validations(sheet);
    write_sheet_ext(sheet);
    kept(SheetSlot::End);
    write_record(kEOF, {});
    // The kept records belong to this sheet only; clearing them stops the next sheet from picking
    // up stale cell records.
    sheet_kept_.clear();
    cell_kept_.clear();
    flush_output();
}

void TXLSWriter::write_calc_settings() {
    // The workbook's calculation settings, which every worksheet substream repeats.
    const TCalcSettings& calc = workbook_.Calculation;
    write_word_record(kCALCMODE, calc.CalcMode);
    write_word_record(kCALCCOUNT, calc.MaxIterations);
    write_word_record(kREFMODE, calc.A1References ? 1 : 0);
    write_word_record(kITERATION, calc.Iterate ? 1 : 0);
    // DELTA carries an 8-byte double, so it cannot go through write_word_record.
    WriteWord(kDELTA);
    WriteWord(8);
    write_double(calc.MaxChange);
    write_word_record(kSAVERECALC, calc.RecalcBeforeSave ? 1 : 0);
}

void TXLSWriter::write_sheet_globals(const TSheet& sheet) {
    const TPageSetup& setup = sheet.PageSetup();
    write_word_record(kPRINTHEADERS, setup.PrintHeadings ? 1 : 0);
    write_word_record(kPRINTGRIDLINES, setup.PrintGridLines ? 1 : 0);

    // GUTS takes the deepest outline level over all rows and all columns.
    std::uint8_t row_level = 0;
    for (std::int32_t i = 0; i < sheet.Rows().Count(); ++i)
        row_level = std::max(row_level, sheet.Rows().Items(i).OutlineLevel());
    std::uint8_t column_level = 0;
    for (std::int32_t i = 0; i < sheet.Columns().Count(); ++i)
        column_level = std::max(column_level, sheet.Columns().Items(i).OutlineLevel());
    WriteWord(kGUTS);
    WriteWord(8);
    WriteWord(static_cast<std::uint16_t>(row_level * kOutlineGutter));
    WriteWord(static_cast<std::uint16_t>(column_level * kOutlineGutter));
    // Maximum levels are stored as level + 1 (3 becomes 4); 0 means the sheet has no outline.
    WriteWord(row_level == 0 ? 0 : static_cast<std::uint16_t>(row_level + 1));
    WriteWord(column_level == 0 ? 0 : static_cast<std::uint16_t>(column_level + 1));

    WriteWord(kDEFAULTROWHEIGHT);
    WriteWord(4);
    // Only the low four flag bits are kept; the height is stored times 20 and clamped, so 12.75
    // gives 255.
    WriteWord(sheet.DefaultRowFlags & 0x0F);
    WriteWord(
        static_cast<std::uint16_t>(std::clamp(std::nearbyint(sheet.DefaultRowHeight * 20.0), 0.0, 32767.0)));

    // 0x0400 is set on every sheet. 0x0040 and 0x0080 are set when summary rows are not above and
    // summary columns are not left. 0x0100 is set when the sheet fits to pages rather than
    // scaling.
    std::uint16_t wsbool = 0x0400;
    if (!setup.SummaryRowsAbove) wsbool |= 0x0040;
    if (!setup.SummaryColumnsLeft) wsbool |= 0x0080;
    if (!setup.ScaleMode) wsbool |= 0x0100;
    write_word_record(kWSBOOL, wsbool);
    // The page breaks belong to the sheet globals, ahead of the kept PageBreaks slot.
    write_page_breaks(sheet);
}

void TXLSWriter::write_page_breaks(const TSheet& sheet) {
    // Each entry gives a horizontal break at its row and a vertical one at its column; 0 stands for no
    // break of that kind (a break before the first row or column ends no page).
    const TCellCoords& breaks = sheet.PageBreaks();
    std::vector<std::uint16_t> rows;
    std::vector<std::uint16_t> columns;
    // An entry at row 10, column 0 gives one horizontal break at 10 and no vertical one.
    for (std::int32_t i = 0; i < breaks.Count(); ++i) {
        if (breaks.Item(i).Row != 0) rows.push_back(breaks.Item(i).Row);
        if (breaks.Item(i).Col != 0) columns.push_back(breaks.Item(i).Col);
    }
    // Both records are written even with no breaks, holding a count of 0.
    const std::size_t horizontal = begin_record(kHORIZONTALPAGEBREAKS);
    WriteWord(static_cast<std::uint16_t>(rows.size()));
    for (std::uint16_t row : rows) {
        WriteWord(row);
        WriteWord(0);
        // A horizontal break spans columns 0 to 255, and a vertical one spans rows 0 to 0xFFFF.
        WriteWord(255);
    }
    end_record(horizontal);
    const std::size_t vertical = begin_record(kVERTICALPAGEBREAKS);
    WriteWord(static_cast<std::uint16_t>(columns.size()));
    for (std::uint16_t column : columns) {
        WriteWord(column);
        WriteWord(0);
        WriteWord(0xFFFF);
    }
    end_record(vertical);
}

void TXLSWriter::write_page_setup(const TSheet& sheet) {
    const TPageSetup& setup = sheet.PageSetup();
    write_header_footer(kHEADER, setup.HeaderLeft, setup.HeaderCenter, setup.HeaderRight);
    write_header_footer(kFOOTER, setup.FooterLeft, setup.FooterCenter, setup.FooterRight);
    write_word_record(kHCENTER, setup.CenterHorizontally ? 1 : 0);
    write_word_record(kVCENTER, setup.CenterVertically ? 1 : 0);
    // Each margin is its own record holding an 8-byte double.
    for (const auto& [type, margin] :
         {std::pair{kLEFTMARGIN, setup.LeftMargin}, std::pair{kRIGHTMARGIN, setup.RightMargin},
          std::pair{kTOPMARGIN, setup.TopMargin}, std::pair{kBOTTOMMARGIN, setup.BottomMargin}}) {
        WriteWord(type);
        WriteWord(8);
        write_double(margin);
    }

    std::uint16_t flags = 0;
    if (setup.PageOrder == 1) flags |= 0x0001;
    if (setup.Orientation == 1) flags |= 0x0002;
    if (setup.BlackAndWhite) flags |= 0x0008;
    if (setup.Draft) flags |= 0x0010;
    // A first page number of -1 leaves the flag clear and is written below as 0xFFFF.
    if (setup.FirstPageNumber != -1) flags |= 0x0080;
    WriteWord(kSETUP);
    // Length 34 is six words of settings and flags, two zero words, two doubles and a final word:
    // 12 + 4 + 16 + 2.
    WriteWord(34);
    WriteWord(setup.PaperSize);
    WriteWord(setup.Scale);
    WriteWord(static_cast<std::uint16_t>(setup.FirstPageNumber));
    // In scale mode the fit-to-page counts are written as 1, whatever the model holds.
    WriteWord(setup.ScaleMode ? 1 : setup.FitWidth);
    WriteWord(setup.ScaleMode ? 1 : setup.FitHeight);
    WriteWord(flags);
    WriteWord(0);
    WriteWord(0);
    write_double(setup.HeaderMargin);
    write_double(setup.FooterMargin);
    WriteWord(0);
}

void TXLSWriter::write_header_footer(std::uint16_t type, std::u16string_view left, std::u16string_view center,
                                     std::u16string_view right) {
    const std::u16string text = header_text(left, center, right);
    if (text.empty()) return;
    // The character count is a 16-bit word. check_record_sizes has already refused texts whose
    // record would pass kMaxRecordData.
    if (text.size() > 0xFFFF)
        throw std::out_of_range("Page header or footer of " + std::to_string(text.size()) + " characters");
    const std::size_t header = begin_record(type);
    WriteWord(static_cast<std::uint16_t>(text.size()));
    WriteByte(0x01);
    for (char16_t c : text) WriteWord(c);
    end_record(header);
}

void TXLSWriter::write_sheet_protection(const TSheet& sheet) {
    // An unprotected sheet writes none of these records.
    if (!sheet.IsProtected()) return;
    write_word_record(kPROTECT, 1);
    write_word_record(kSCENPROTECT, 1);
    write_word_record(kOBJPROTECT, 1);
    // A protection without a password has no PASSWORD record, as a spreadsheet writes it.
    if (sheet.ProtectionHash != 0) write_word_record(kPASSWORD, sheet.ProtectionHash);
    WriteWord(kFEATHEADR);
    // Length 23 is the future-record header (12), the feature type (2), a byte (1), the 0xFFFFFFFF
    // size (4), the protection flags (2) and a zero word (2).
    WriteWord(23);
    WriteWord(kFEATHEADR);
    WriteWord(0);
    for (int i = 0; i < 8; ++i) WriteByte(0);
    WriteWord(2);  // shared feature: enhanced protection
    WriteByte(1);
    WriteDWord(0xFFFFFFFF);
    WriteWord(sheet.ProtectionFlags);
    WriteWord(0);
}

void TXLSWriter::write_columns(const TSheet& sheet) {
    const TColumns& columns = sheet.Columns();
    // Each column gets its own COLINFO, with first and last column both its index.
    for (std::int32_t i = 0; i < columns.Count(); ++i) {
        const TColumn& column = columns.Items(i);
        WriteWord(kCOLINFO);
        WriteWord(11);
        WriteWord(column.Index());
        WriteWord(column.Index());
        WriteWord(column_width_units(column.Size()));
        WriteWord(file_xf(column.XFIndex()));
        // Options: a hidden column at level 2 gives 0x0201; collapsed adds 0x1000.
        WriteWord(static_cast<std::uint16_t>((column.Hidden() ? 0x0001 : 0) |
                                             (column.OutlineLevel() & 0x07) << 8 |
                                             (column.Collapsed() ? 0x1000 : 0)));
        WriteByte(0);
    }
}

void TXLSWriter::write_dimensions(const TSheet& sheet) {
    const std::optional<TRangeRect> used = sheet.UsedRange();
    // A sheet with no used range gets no DIMENSIONS record.
    if (!used) return;
    WriteWord(kDIMENSIONS);
    WriteWord(14);
    WriteDWord(used->FirstRow);
    // Last row and column are stored one past the end, so A1:C5 is written as rows 0 to 5 and
    // columns 0 to 3.
    WriteDWord(std::uint32_t{used->LastRow} + 1);
    WriteWord(used->FirstCol);
    WriteWord(static_cast<std::uint16_t>(used->LastCol + 1));
    WriteWord(0);
}

void TXLSWriter::write_rows(const TSheet& sheet) {
    const TRows& rows = sheet.Rows();
    for (std::int32_t i = 0; i < rows.Count(); ++i) {
        const TRow& row = rows.Items(i);
        // 0x0180 is set on every row. Custom height, hidden and collapsed add their bits, and the
        // outline level takes the low three, so a hidden row at level 1 gives 0x01A1.
        std::uint16_t flags = 0x0180;
        if (row.CustomSize()) flags |= 0x0040;
        if (row.Hidden()) flags |= 0x0020;
        if (row.Collapsed()) flags |= 0x0010;
        flags = static_cast<std::uint16_t>(flags | (row.OutlineLevel() & 0x07));
        WriteWord(kROW);
        WriteWord(16);
        WriteWord(row.Index());
        WriteWord(0);
        WriteWord(0);
        // Row height is stored times 20 and clamped to 0..32767, as in DEFAULTROWHEIGHT.
        WriteWord(static_cast<std::uint16_t>(std::clamp(std::nearbyint(row.Size() * 20.0), 0.0, 32767.0)));
        WriteWord(0);
        WriteWord(0);
        WriteWord(flags);
        WriteWord(file_xf(row.XFIndex(), 0x0FFF));  // 12 bits in ROW
    }
}

void TXLSWriter::write_sheet_drawings(std::int32_t sheet_index) {
    // A drawing record may come back as several pieces, and each piece is written as its own
    // record.
    for (const DrawingRecord& record : drawing_data_->SheetDrawingRecords(sheet_index)) {
        split_drawing_record(record, [this](std::uint16_t type, std::span<const std::uint8_t> piece) {
            write_record(type, piece);
        });
    }
}

void TXLSWriter::write_window(const TSheet& sheet, bool first_sheet) {
    const bool frozen = sheet.FrozenRows != 0 || sheet.FrozenColumns != 0;
    // 0x0020, 0x0080 and 0x0400 are set on every sheet. Frozen panes add 0x0108, and the first
    // sheet adds 0x0200.
    std::uint16_t flags = 0x0020 | 0x0080 | 0x0400;
    if (frozen) flags |= 0x0108;
    if (sheet.ShowGridLines) flags |= 0x0002;
    if (sheet.ShowHeadings) flags |= 0x0004;
    if (sheet.ShowZeros) flags |= 0x0010;
    if (sheet.RightToLeft) flags |= 0x0040;
    if (sheet.PageBreakPreview) flags |= 0x0800;
    if (first_sheet) flags |= 0x0200;
    WriteWord(kWINDOW2);
    WriteWord(18);
    WriteWord(flags);
    for (int i = 0; i < 8; ++i) WriteWord(0);

    // SCL stores the zoom as a fraction over 100, and is left out at 100.
    if (sheet.Zoom != 100) {
        WriteWord(kSCL);
        WriteWord(4);
        WriteWord(sheet.Zoom);
        WriteWord(100);
    }
    if (frozen) {
        WriteWord(kPANE);
        WriteWord(10);
        WriteWord(sheet.FrozenColumns);
        WriteWord(sheet.FrozenRows);
        WriteWord(sheet.FrozenRows);
        WriteWord(sheet.FrozenColumns);
        // Active pane: 0 when both rows and columns are frozen, 1 with columns only, 2 with rows
        // only.
        WriteWord(sheet.FrozenRows != 0 && sheet.FrozenColumns != 0 ? 0 : sheet.FrozenColumns != 0 ? 1 : 2);
    }
}

void TXLSWriter::write_merged_cells(const TSheet& sheet) {
    std::vector<TRangeRect> rects;
    for (std::int32_t r = 0; r < sheet.Ranges().Count(); ++r) {
        const TRange& range = sheet.Ranges().Items(r);
        if (!range.Merged()) continue;
        for (std::int32_t i = 0; i < range.Count(); ++i) rects.push_back(range.Rect(i));
    }
    // Rectangles of every merged range are chunked, so 2500 rectangles give records of 1024, 1024
    // and 452. A sheet with none writes no MERGEDCELLS.
    for (std::size_t done = 0; done < rects.size(); done += kMaxMergedPerRecord) {
        const std::size_t n = std::min(kMaxMergedPerRecord, rects.size() - done);
        WriteWord(kMERGEDCELLS);
        WriteWord(static_cast<std::uint16_t>(2 + 8 * n));
        WriteWord(static_cast<std::uint16_t>(n));
        for (std::size_t i = done; i < done + n; ++i) {
            WriteWord(rects[i].FirstRow);
            WriteWord(rects[i].LastRow);
            WriteWord(rects[i].FirstCol);
            WriteWord(rects[i].LastCol);
        }
    }
}

void TXLSWriter::write_hyperlinks(const TSheet& sheet) {
    const TCells& cells = sheet.Cells();
    for (std::int32_t c = 0; c < cells.Count(); ++c) {
        const TCell& cell = cells.Items(c);
        // Cells without attributes are skipped. An empty body, from empty text or an unknown kind,
        // is skipped too.
        if (cell.Attributes().empty()) continue;
        const std::vector<std::uint8_t> body = hyperlink_body(cell.Hyperlink(), cell.HyperlinkKind());
        if (body.empty()) continue;
        const std::size_t header = begin_record(kHLINK);
        // The range is the single cell, 8 bytes, as check_hyperlink_size counted before the save.
        WriteWord(cell.Row());
        WriteWord(cell.Row());
        WriteWord(cell.Col());
        WriteWord(cell.Col());
        WriteBytes(body);
        end_record(header);
    }
}

void TXLSWriter::write_validations(const TSheet& sheet) {
    const TCellValidations* validations = find_validations(sheet);
    // DVAL is written only when at least one DV follows it.
    if (validations == nullptr || validations->Count() == 0) return;
    WriteWord(kDVAL);
    WriteWord(18);
    // Length 18 is a flags word, two zero double words, 0xFFFFFFFF and the DV count.
    WriteWord(4);
    WriteDWord(0);
    WriteDWord(0);
    WriteDWord(0xFFFFFFFF);
    WriteDWord(static_cast<std::uint32_t>(validations->Count()));
    for (std::size_t v = 0; v < validations->Count(); ++v)
        write_record(kDV, validations->Items(v).DVBody(*formula_parser_));
}

void TXLSWriter::write_sheet_ext(const TSheet& sheet) {
    // Neither an indexed nor an RGB tab colour means no SHEETEXT.
    if (sheet.TabColor == 0 && !sheet.TabColorRGB) return;
    // [MS-XLS] 2.4.269 SheetExt: the future-record header, cb, icvPlain (0x7F: no colour); with an RGB
    // colour SheetExtOptional follows: icvPlain12 with fCondFmtCalc set, then a CFColor of type RGB
    // (2), its LongRGBA and tint 0.
    const std::uint32_t icv = sheet.TabColor == 0 ? 0x7F : colour_to_index(sheet.TabColor);
    const std::size_t header = begin_record(kSHEETEXT);
    WriteWord(kSHEETEXT);
    WriteWord(0);
    for (int i = 0; i < 8; ++i) WriteByte(0);
    WriteDWord(sheet.TabColorRGB ? 0x28 : 0x14);
    WriteDWord(icv);
    if (sheet.TabColorRGB) {
        WriteDWord(icv | 0x80);
        WriteDWord(2);
        // Only the low 24 bits of the RGB value are kept; the top byte is written as 0.
        WriteDWord(*sheet.TabColorRGB & 0x00FFFFFFu);
        write_double(0.0);
    }
    end_record(header);
}

}  // namespace xls
