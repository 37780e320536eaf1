// TXLSWriter: the cell records - FORMULA with its cached result and STRING, BLANK, NUMBER, LABELSST and
// BOOLERR - one per cell in the order of the sheet's cell collection.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/writer.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

// Currency arrives as an integer scaled by 10000, so 12345 becomes 1.2345. UInt64 goes through the
// unsigned value, and every other numeric type through the signed integer.
double number_of(const Variant& value) {
    switch (value.Type()) {
        case VarType::Single:
        case VarType::Double:
            return value.RealValue();
        case VarType::Currency:
            return static_cast<double>(value.IntegerValue()) / 10000.0;
        case VarType::UInt64:
            return static_cast<double>(value.UnsignedValue());
        default:
            return static_cast<double>(value.IntegerValue());
    }
}

// The 8-byte result field of FORMULA ([MS-XLS] 2.5.133 FormulaValue).
std::array<std::uint8_t, 8> cached_result(const Variant& value, bool date1904) {
    // The bytes start zeroed, so a type matched by no branch below stores the double 0.0.
    // special() sets the result kind in byte 0 and 0xFF in bytes 6 and 7, which marks the field as
    // no number. Kind 3 is used for empty and null values and for empty text, 0 for text and 1 for
    // a Boolean.
    std::array<std::uint8_t, 8> bytes{};
    const auto special = [&bytes](std::uint8_t kind) {
        bytes[0] = kind;
        bytes[6] = 0xFF;
        bytes[7] = 0xFF;
    };
    const VarType type = value.Type();
    if (type == VarType::Empty || type == VarType::Null) {
        special(3);
    } else if (IsNumericType(type)) {
        platform::store_le_double(bytes, number_of(value));
    } else if (type == VarType::Date) {
        platform::store_le_double(bytes, date_to_serial(value.RealValue(), date1904));
    } else if (type == VarType::OleStr || type == VarType::String) {
        const bool empty =
            type == VarType::OleStr ? value.OleStrValue().empty() : value.StringValue().empty();
        special(empty ? 3 : 0);
    } else if (type == VarType::Boolean) {
        special(1);
        // Byte 2 carries the Boolean itself: 1 for true, 0 for false.
        bytes[2] = value.BooleanValue() ? 1 : 0;
    }
    return bytes;
}

}  // namespace

double date_to_serial(double date, bool date1904) {
    return DateToStoredDay(date, date1904);
}

// Each cell becomes at most one record, in collection order, and sst_indexes is read at the cell's
// own position, so it needs an entry for every cell. The lambda writes the 4-byte record header
// and the row, column and XF, and returns the whole record size: NUMBER gives 4 + 14 = 18, the
// buffer's size, and BLANK gives 4 + 6 = 10.
void TXLSWriter::write_cells(const TSheet& sheet, const std::vector<std::uint32_t>& sst_indexes) {
    const TCells& cells = sheet.Cells();
    // The common cell records are assembled whole and appended at once: two million cells are the bulk
    // of a large save.
    std::array<std::uint8_t, 18> record{};
    const std::span<std::uint8_t> out(record);
    const auto head = [&out](std::uint16_t type, std::uint16_t length, const TCell& cell, std::uint16_t xf) {
        platform::store_le16(out, type);
        platform::store_le16(out.subspan(2), length);
        platform::store_le16(out.subspan(4), cell.Row());
        platform::store_le16(out.subspan(6), cell.Col());
        platform::store_le16(out.subspan(8), xf);
        return std::size_t{4} + length;
    };
    for (std::int32_t c = 0; c < cells.Count(); ++c) {
        const TCell& cell = cells.Items(c);
        const std::uint16_t xf = file_xf(cell.XFIndex());
        const VarType type = cell.ValueType();
        // The formula text is only fetched when the cell has attributes; otherwise it stays empty
        // and the cell is written as a plain value.
        const std::string formula = cell.Attributes().empty() ? std::string() : cell.Formula();
        std::size_t size = 0;
        // A kept cell is only looked for when the sheet has tied records and the cell has no
        // formula. When write_kept_cell returns false, the cell falls through to the value
        // branches below.
        if (!cell_kept_.empty() && formula.empty() && write_kept_cell(cell, xf)) {
            // an array formula or data table cell, kept whole
        } else if (!formula.empty()) {
            write_formula(cell, xf, formula);
        } else if (type == VarType::Empty) {
            size = head(kBLANK, 6, cell, xf);
        } else if (IsNumericType(type) || type == VarType::Date) {
            const Variant value = cell.Value();
            size = head(kNUMBER, 14, cell, xf);
            platform::store_le_double(
                out.subspan(10), type == VarType::Date ? date_to_serial(value.RealValue(), workbook_.Date1904)
                                                       : number_of(value));
        } else if (type == VarType::OleStr || type == VarType::String) {
            size = head(kLABELSST, 10, cell, xf);
            platform::store_le32(out.subspan(10), sst_indexes[static_cast<std::size_t>(c)]);
        } else if (type == VarType::Boolean) {
            size = head(kBOOLERR, 8, cell, xf);
            record[10] = cell.Value().BooleanValue() ? 1 : 0;
            record[11] = 0;  // a Boolean, not an error
        }
        // size stays 0 for formula and kept cells, which write through begin_record themselves,
        // and for types without a branch here, so nothing is appended for them.
        output_.insert(output_.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
        // flush_output is called only here, between whole records, once the buffer reaches
        // kFlushSize (1 MiB).
        if (output_.size() >= kFlushSize) flush_output();
        progress_ += progress_step_;
        report_progress();
    }
}

void TXLSWriter::write_formula(const TCell& cell, std::uint16_t xf, const std::string& formula) {
    // The tokens are compiled first because their length is written inside the record, just before
    // the tokens themselves.
    const std::string tokens = formula_parser_->Compile(formula);
    const Variant value = cell.Value();
    const std::size_t header = begin_record(kFORMULA);
    WriteWord(cell.Row());
    WriteWord(cell.Col());
    WriteWord(xf);
    WriteBytes(cached_result(value, workbook_.Date1904));
    WriteWord(0x0002);  // fAlwaysCalc: the cached result is recalculated on open
    // The 4-byte chn field, always written as zero.
    WriteDWord(0);
    if (tokens.size() > 0xFFFF)
        throw std::out_of_range("Formula of " + std::to_string(tokens.size()) +
                                " token bytes does not fit FORMULA");
    WriteWord(static_cast<std::uint16_t>(tokens.size()));
    for (char byte : tokens) WriteByte(static_cast<std::uint8_t>(byte));
    end_record(header);

    // The STRING record has to follow its FORMULA directly; it is written only when the cached
    // result is non-empty text.
    write_string_result(value);
}

void TXLSWriter::write_string_result(const Variant& value) {
    if (!value.IsText()) return;
    const std::u16string text =
        value.Type() == VarType::OleStr ? value.OleStrValue() : to_utf16(value.StringValue());
    // Empty text is stored as kind 3 in the cached result, so it has no STRING record.
    if (text.empty()) return;
    // STRING ([MS-XLS] 2.4.268) holds an XLUnicodeString; characters that do not fit its 8224 bytes go
    // on in CONTINUE records, each opening with the option byte of the characters it carries.
    std::size_t string_header = begin_record(kSTRING);
    WriteWord(static_cast<std::uint16_t>(text.size()));
    // The option byte is always 0x01 (UTF-16, 2 bytes per character), even when the text could be
    // compressed.
    WriteByte(0x01);
    // room counts characters: the data limit minus the 2-byte length and the option byte, halved.
    // In CONTINUE only the option byte precedes the characters. With 8224 data bytes, 10000
    // characters split as 4110 in STRING, 4111 in the first CONTINUE and 1779 in the second.
    std::size_t room = (kMaxRecordData - 3) / 2;
    for (std::size_t done = 0;;) {
        const std::size_t count = std::min(room, text.size() - done);
        for (std::size_t i = done; i < done + count; ++i) WriteWord(text[i]);
        done += count;
        // Each record is closed before the next CONTINUE is opened; the loop ends as soon as every
        // character is written.
        end_record(string_header);
        if (done == text.size()) break;
        string_header = begin_record(kCONTINUE);
        WriteByte(0x01);
        room = (kMaxRecordData - 1) / 2;
    }
}

}  // namespace xls
