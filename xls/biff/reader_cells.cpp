// Cell records: numbers, RK values, shared and inline strings, blanks, Booleans and formulas, with the
// cell's format and the dates of date-formatted cells.
#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/range_check.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/reader_strings.hpp"
#include "xls/formats/font_record.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

// [MS-XLS] 2.5.217 RkNumber: bit 0 divides by 100, bit 1 marks a signed 30-bit integer; otherwise the
// 30 bits are the high bits of a double.
Variant rk_value(std::uint32_t rk) {
    const bool hundredths = (rk & 1) != 0;
    if ((rk & 2) != 0) {
        const std::int32_t integer = static_cast<std::int32_t>(rk) >> 2;
        if (!hundredths) return Variant::FromInteger(integer);
        return Variant::FromDouble(integer / 100.0);
    }
    const double number = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
    return Variant::FromDouble(hundredths ? number / 100 : number);
}

// Row, column and XF index, the first six bytes of every cell record ([MS-XLS] 2.5.13 Cell).
struct CellHeader {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    std::uint16_t xf = 0;
};

bool read_header(TEasyStream& body, CellHeader& header) {
    return body.ReadWord(header.row) && body.ReadWord(header.column) && body.ReadWord(header.xf);
}

// The bytes of a record not read yet.
std::span<const std::uint8_t> unread(const TEasyStream& body) {
    return body.Bytes().subspan(std::min(body.Position(), body.Size()));
}

CellHeader header_of(std::span<const std::uint8_t> body) {
    return {platform::load_le16(body), platform::load_le16(body.subspan(2)),
            platform::load_le16(body.subspan(4))};
}

}  // namespace

void TXLSReader::record_fault(const std::string& problem) {
    record_fault(stream_->Record().Type(), stream_->RecordOffset(), problem);
}

void TXLSReader::record_fault(std::uint16_t type, std::uint32_t offset, const std::string& problem) {
    const std::string hex_offset = hex_digits(offset, 8);
    const std::string_view name = record_name(type);
    std::string place =
        name.empty() ? "record of type " + std::to_string(type) : std::string(name) + " record";
    place += " at offset " + hex_offset;
    if (const TSheet* sheet = current_sheet()) {
        place += " in sheet \"" + from_utf16(sheet->Name()) + "\"";
    } else if (!globals_done_) {
        place += " in the workbook globals";
    }
    throw std::runtime_error("Error: the " + place + " " + problem);
}

void TXLSReader::string_past_end(std::size_t count, std::size_t read) {
    record_fault("holds " + std::to_string(read) + " of the " + std::to_string(count) +
                 " characters its string announces");
}

TCell& TXLSReader::cell_at(std::uint16_t row, std::uint16_t column) {
    return current_sheet()->Cells().Cell(row, column);
}

void TXLSReader::set_cell(std::uint16_t row, std::uint16_t column, std::uint16_t xf, const Variant& value) {
    if (current_sheet() == nullptr) return;
    TCell& cell = cell_at(row, column);
    cell.SetValue(value);
    apply_xf(cell, xf);
}

void TXLSReader::set_number(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                            const Variant& number) {
    if (current_sheet() == nullptr) return;
    TCell& cell = cell_at(row, column);
    // The XF goes first: storing the date afterwards then finds the cell's date format, as it does when
    // the number is stored, the XF applied and the number replaced by its date.
    if (xf < workbook().XFs().Count()) {
        cell.SetXFIndex(xf);
        if (xf_class(xf) == FormatClass::Date) {
            cell.SetValue(Variant::FromDate(StoredDayToDate(number.ToNumber(), workbook().Date1904)));
            return;
        }
    }
    cell.SetValue(number);
}

FormatClass TXLSReader::xf_class(std::uint16_t xf) {
    if (xf != last_xf_) {
        TWorkbook& book = workbook();
        const std::int32_t position = book.XFs().Item(xf).FormatIndex;
        TFormatStrings& formats = book.NumberFormats();
        last_xf_class_ = position < formats.Count() ? ClassifyFormat(formats.Item(position).Code,
                                                                     formats.Item(position).FormatString)
                                                    : FormatClass::None;
        last_xf_ = xf;
    }
    return last_xf_class_;
}

void TXLSReader::apply_xf(TCell& cell, std::uint16_t xf) {
    if (xf >= workbook().XFs().Count()) return;
    cell.SetXFIndex(xf);
    if (xf_class(xf) != FormatClass::Date) return;
    const Variant value = cell.Value();
    if (!value.IsNumeric()) return;
    cell.SetValue(Variant::FromDate(StoredDayToDate(value.ToNumber(), workbook().Date1904)));
}

void TXLSReader::read_dimensions() {
    // [MS-XLS] 2.4.90 Dimensions: first row, last row + 1 (4 bytes each), first column, last column + 1.
    TSheet* sheet = current_sheet();
    const std::span<const std::uint8_t> body = unread(data());
    if (sheet == nullptr || body.size() < 12) return;
    const std::uint32_t first_row = platform::load_le32(body);
    const std::uint32_t row_end = platform::load_le32(body.subspan(4));
    const std::uint16_t first_column = platform::load_le16(body.subspan(8));
    const std::uint16_t column_end = platform::load_le16(body.subspan(10));
    if (row_end <= first_row || column_end <= first_column) return;
    const std::uint64_t rows = std::min<std::uint64_t>(row_end - first_row, kMaxRow + 1);
    const std::uint64_t columns = std::min<std::uint64_t>(column_end - first_column, kMaxColumn + 1);
    // The area is only a claim: a sparse sheet or a damaged file names far more cells than it holds.
    // Cells take at least kMinCellBytes each in the substream, which ends at the next sheet's BOF, and
    // all sheets together have the stream's bytes only, however many DIMENSIONS records claim them.
    const std::uint32_t here = stream_->StreamPosition();
    std::uint32_t end = stream_size_;
    for (const std::uint32_t position : sheet_positions_)
        if (position > here && position < end) end = position;
    const std::uint64_t room = end > here ? (end - here) / kMinCellBytes : 0;
    const std::uint64_t reserved = std::min({rows * columns, room, reserve_budget_});
    reserve_budget_ -= reserved;
    sheet->Cells().Reserve(static_cast<std::size_t>(reserved));
}

void TXLSReader::read_number() {
    const std::span<const std::uint8_t> body = unread(data());
    if (body.size() < 14) return;
    const CellHeader header = header_of(body);
    set_number(header.row, header.column, header.xf,
               Variant::FromDouble(platform::load_le_double(body.subspan(6))));
}

void TXLSReader::read_rk() {
    const std::span<const std::uint8_t> body = unread(data());
    if (body.size() < 10) return;
    const CellHeader header = header_of(body);
    set_number(header.row, header.column, header.xf, rk_value(platform::load_le32(body.subspan(6))));
}

void TXLSReader::read_mulrk() {
    std::span<const std::uint8_t> body = unread(data());
    if (body.size() < 4) return;
    const std::uint16_t row = platform::load_le16(body);
    std::uint16_t column = platform::load_le16(body.subspan(2));
    // The last two bytes name the last column.
    for (body = body.subspan(4); body.size() > 6; body = body.subspan(6)) {
        set_number(row, column, platform::load_le16(body), rk_value(platform::load_le32(body.subspan(2))));
        ++column;
    }
}

void TXLSReader::read_labelsst() {
    const std::span<const std::uint8_t> body = unread(data());
    if (body.size() < 10) return;
    const CellHeader header = header_of(body);
    const std::uint32_t index = platform::load_le32(body.subspan(6));
    if (index >= shared_strings_.size())
        record_fault("names shared string " + std::to_string(index) + "; the table has " +
                     std::to_string(shared_strings_.size()));
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    TCells& cells = sheet->Cells();
    // Each shared string is put into the sheet's string pool once; later cells take its id.
    if (shared_string_ids_owner_ != &cells) {
        shared_string_ids_.assign(shared_strings_.size(), kNoItem);
        shared_string_ids_owner_ = &cells;
    } else if (shared_string_ids_.size() != shared_strings_.size()) {
        shared_string_ids_.resize(shared_strings_.size(), kNoItem);  // a second SST added strings
    }
    const Variant& text = shared_strings_[index];
    const bool wide = text.Type() == VarType::OleStr;
    std::uint32_t& id = shared_string_ids_[index];
    if (id == kNoItem)
        id = wide ? cells.Strings().Intern(text.OleStrValue())
                  : cells.Strings().InternBytes(text.StringValue());
    TCell& cell = cells.Cell(header.row, header.column);
    cell.SetPooledText(id, wide);
    apply_xf(cell, header.xf);
    if (shared_string_runs_.empty()) return;
    const auto runs = shared_string_runs_.find(index);
    if (runs == shared_string_runs_.end()) return;
    const std::size_t length = wide ? text.OleStrValue().size() : text.StringValue().size();
    const std::string descriptor = sst_runs_to_descriptor(runs->second, length, cell.XF().FontIndex);
    if (!descriptor.empty()) cell.SetRichText(descriptor);
}

void TXLSReader::read_label() {
    CellHeader header;
    std::uint16_t count = 0;
    if (!read_header(data(), header) || !data().ReadWord(count)) return;
    if (count == 0) {
        set_cell(header.row, header.column, header.xf, Variant::FromString({}));
        return;
    }
    std::uint8_t option = 0;
    if (!data().ReadByte(option)) return;
    const bool wide = (option & 1) != 0;
    std::u16string text;
    if (!read_unicode_chars(data(), count, wide, text)) string_past_end(count, text.size());
    set_cell(header.row, header.column, header.xf, text_value(std::move(text), wide));
}

void TXLSReader::read_rstring() {
    // [MS-XLS] 2.4.219 RString: a cell header, an XLUnicodeString, then the run count and 4-byte runs
    // (character index, BIFF font index). Gnumeric writes every rich-text cell so, not through the SST.
    CellHeader header;
    std::uint16_t count = 0;
    std::uint8_t option = 0;
    if (!read_header(data(), header) || !data().ReadWord(count) || !data().ReadByte(option)) return;
    const bool wide = (option & 1) != 0;
    std::u16string text;
    if (!read_unicode_chars(data(), count, wide, text)) string_past_end(count, text.size());
    const std::size_t length = text.size();
    // A record that ends with its text has no runs; one that announces runs must hold them.
    std::uint16_t run_count = 0;
    data().ReadWord(run_count);
    const std::span<const std::uint8_t> runs = unread(data());
    if (runs.size() / 4 < run_count)
        record_fault("announces " + std::to_string(run_count) + " formatting runs; " +
                     std::to_string(runs.size()) + " bytes are left for them");
    set_cell(header.row, header.column, header.xf, text_value(std::move(text), wide));
    if (current_sheet() == nullptr) return;
    TCell& cell = cell_at(header.row, header.column);
    const std::string descriptor =
        sst_runs_to_descriptor(runs.first(std::size_t{4} * run_count), length, cell.XF().FontIndex);
    if (!descriptor.empty()) cell.SetRichText(descriptor);
}

std::string TXLSReader::sst_runs_to_descriptor(std::span<const std::uint8_t> runs, std::size_t length,
                                               std::int32_t base_font) {
    // Each run holds from its character to the next run's; runs that do not move forward, name a font
    // the file does not have, or repeat the cell's own font add nothing.
    const TVirtualFontTable& fonts = workbook().Fonts();
    std::string descriptor;
    for (std::size_t at = 0; at + 4 <= runs.size(); at += 4) {
        const std::size_t start = platform::load_le16(runs.subspan(at));
        const std::size_t end = std::min<std::size_t>(
            at + 8 <= runs.size() ? platform::load_le16(runs.subspan(at + 4)) : length, length);
        const std::int32_t font = font_index_to_position(platform::load_le16(runs.subspan(at + 2)));
        if (end <= start || font < 0 || font >= fonts.Count() || font == base_font) continue;
        descriptor +=
            fonts.FontToRunText(static_cast<std::int32_t>(start + 1), static_cast<std::int32_t>(end), font);
    }
    return descriptor;
}

bool TXLSReader::blank_kept(std::uint16_t xf) {
    if (xf != last_blank_xf_) {
        const TVirtualXFTable& xfs = workbook().XFs();
        last_blank_kept_ = xf < xfs.Count() && !TVirtualXFTable::IsPlainXF(xfs.Item(xf));
        last_blank_xf_ = xf;
    }
    return last_blank_kept_;
}

void TXLSReader::blank_cell(std::uint16_t row, std::uint16_t column, std::uint16_t xf) {
    if (current_sheet() == nullptr || !blank_kept(xf)) return;
    TCell& cell = cell_at(row, column);
    cell.SetXFIndex(xf);
    // SetXFIndex registers only a changed index; a blank cell with the default index is kept too.
    if (!cell.Registered()) cell.SetAttributes(cell.Attributes());
}

void TXLSReader::read_blank() {
    CellHeader header;
    if (!read_header(data(), header)) return;
    blank_cell(header.row, header.column, header.xf);
}

void TXLSReader::read_mulblank() {
    TEasyStream& body = data();
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    if (!body.ReadWord(row) || !body.ReadWord(column)) return;
    while (body.Remaining() > 2) {
        std::uint16_t xf = 0;
        body.ReadWord(xf);
        blank_cell(row, column, xf);
        ++column;
    }
}

void TXLSReader::read_boolerr() {
    CellHeader header;
    std::uint16_t value = 0;
    if (!read_header(data(), header) || !data().ReadWord(value)) return;
    // The high byte is the error flag. The model holds no error values: the cell stays empty in the model
    // and the record is kept, to be written in its place while the cell is still empty.
    if (value > 1) {
        TSheet* sheet = current_sheet();
        if (sheet == nullptr) return;
        TCell& cell = cell_at(header.row, header.column);
        cell.SetXFIndex(header.xf < workbook().XFs().Count() ? header.xf : 0);
        if (!cell.Registered()) cell.SetAttributes(cell.Attributes());
        const std::span<const std::uint8_t> bytes = data().Bytes();
        sheet->Kept().Add({static_cast<std::uint16_t>(SheetSlot::Cells),
                           kBOOLERR,
                           {bytes.begin(), bytes.end()},
                           std::uint32_t{header.row} << 8 | header.column});
        return;
    }
    set_cell(header.row, header.column, header.xf, Variant::FromBoolean(value == 1));
}

void TXLSReader::read_formula() {
    // [MS-XLS] 2.4.127 Formula: cell header, FormulaValue (8), flags (2), chn (4), CellParsedFormula.
    TEasyStream& body = data();
    CellHeader header;
    std::array<std::uint8_t, 8> result{};
    if (!read_header(body, header) || !body.ReadBytes(result)) return;
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    TCell& cell = cell_at(header.row, header.column);
    if (result[6] == 0xFF && result[7] == 0xFF) {
        if (result[0] == 0) {
            pending_row_ = header.row;
            pending_column_ = header.column;
            pending_xf_ = header.xf;
        } else if (result[0] == 1) {
            cell.SetValue(Variant::FromBoolean(result[2] == 1));
        }
    } else {
        cell.SetValue(Variant::FromDouble(platform::load_le_double(result)));
    }
    if (options_.ReadFormulas) {
        std::uint16_t flags = 0;
        std::uint16_t length = 0;
        body.ReadWord(flags);
        body.Skip(4);
        body.ReadWord(length);
        std::string tokens;
        if (!body.ReadBytes(length, tokens))
            record_fault("announces " + std::to_string(length) + " bytes of formula tokens; " +
                         std::to_string(body.Remaining()) + " are left for them");
        // The cells of an array formula or a data table hold only the place of their ARRAY or TABLE
        // record (tExp, tTbl): such a FORMULA is kept whole with the record that follows it, and the
        // cell keeps its value in the model.
        if (tokens.size() == 5 && (tokens[0] == 0x01 || tokens[0] == 0x02)) {
            const std::span<const std::uint8_t> bytes = data().Bytes();
            const std::uint32_t key = std::uint32_t{header.row} << 8 | header.column;
            sheet->Kept().Add(
                {static_cast<std::uint16_t>(SheetSlot::Cells), kFORMULA, {bytes.begin(), bytes.end()}, key});
            kept_formula_cell_ = static_cast<std::int32_t>(key);
            if (TCell* kept = sheet->Cells().Find(header.row, header.column)) apply_xf(*kept, header.xf);
            return;
        }
        // The cached result goes with the tokens: a formula that cannot be decoded is kept whole.
        std::string entry;
        entry.reserve(10 + tokens.size());
        entry.append(result.begin(), result.end());
        platform::append_le16(entry, flags);
        entry += tokens;
        formulas_.push_back(std::move(entry));
        // The cell is looked up again: a value stored above may have replaced the transient cell.
        cell_at(header.row, header.column).SetFormula(std::to_string(formulas_.size() - 1));
    }
    TCell* kept = sheet->Cells().Find(header.row, header.column);
    if (kept != nullptr) apply_xf(*kept, header.xf);
}

void TXLSReader::read_shrfmla() {
    if (current_sheet() == nullptr) return;
    decoder().AddSharedFormula(static_cast<std::uint16_t>(sheet_index_), data().Bytes());
}

}  // namespace xls
