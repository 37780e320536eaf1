// read_dump: reads a workbook with TXLSReader and prints what the model holds as JSON lines, for the
// interoperability tests that compare it with what xlrd reports for the same file.
//   read_dump FILE [PASSWORD]
// One line per sheet ({"kind":"sheet",...}), then per registered row record ({"kind":"row",...}) and per
// cell ({"kind":"cell",...}), cells in row and column order. Texts are UTF-8. A failure prints its message
// to standard error and exits with 1.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/xls_file.hpp"

namespace {

using namespace xls;

std::string quoted(std::u16string_view text) {
    const std::string utf8 = platform::utf16_to_utf8(text);
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    // c is between 0x00 and 0x1F here, so the high digit is always 0 or 1.
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// to_chars with no format gives the shortest text that reads back as the same double: 0.1 gives
// "0.1" and 3.0 gives "3".
std::string number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string boolean(bool value) {
    return value ? "true" : "false";
}

// Type name and JSON value of a cell value.
std::pair<std::string, std::string> value_of(const Variant& value) {
    // A date prints as its serial number. 8-bit strings are widened with to_utf16 first, so both
    // text kinds print alike. Every other VarType falls back to ToNumber.
    switch (value.Type()) {
        case VarType::Empty:
            return {"empty", "null"};
        case VarType::Boolean:
            return {"bool", boolean(value.BooleanValue())};
        case VarType::Date:
            return {"date", number(value.RealValue())};
        case VarType::OleStr:
            return {"text", quoted(value.OleStrValue())};
        case VarType::String:
            return {"text", quoted(to_utf16(value.StringValue()))};
        default:
            return {"number", number(value.ToNumber())};
    }
}

// For each sheet, prints its sheet line, then one line per comment (a kind the file header does
// not list), then its rows, then its cells. Only ranges flagged as merged add to the merged list,
// each rectangle as [firstRow,lastRow,firstCol,lastCol].
void dump(TXLSFile& file) {
    TWorkbook& book = file.Workbook();
    for (std::int32_t s = 0; s < book.Sheets().Count(); ++s) {
        TSheet& sheet = book.Sheets().Items(s);
        std::string merged;
        for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i) {
            const TRange& range = sheet.Ranges().Items(i);
            if (!range.Merged()) continue;
            for (std::int32_t r = 0; r < range.Count(); ++r) {
                const TRangeRect& rect = range.Rect(r);
                merged += (merged.empty() ? "[" : ",[") + std::to_string(rect.FirstRow) + "," +
                          std::to_string(rect.LastRow) + "," + std::to_string(rect.FirstCol) + "," +
                          std::to_string(rect.LastCol) + "]";
            }
        }
        const TPageSetup& page = sheet.PageSetup();
        std::size_t comments = 0;
        // With no comments object, the count stays 0, so the loop below never calls find_comments.
        if (const TCellComments* notes = find_comments(sheet)) comments = notes->Count();
        std::cout << "{\"kind\":\"sheet\",\"index\":" << s << ",\"name\":" << quoted(sheet.Name())
                  << ",\"visible\":" << boolean(sheet.Visible) << ",\"merged\":[" << merged << "]"
                  << ",\"header\":[" << quoted(page.HeaderLeft) << "," << quoted(page.HeaderCenter) << ","
                  << quoted(page.HeaderRight) << "],\"footer\":[" << quoted(page.FooterLeft) << ","
                  << quoted(page.FooterCenter) << "," << quoted(page.FooterRight) << "]"
                  << ",\"images\":" << sheet.Images().Count() << ",\"comments\":" << comments << "}\n";
        for (std::size_t i = 0; i < comments; ++i) {
            // Calls find_comments again for each note. The result is non-null here, because
            // comments is above 0 only when the earlier call returned an object.
            const TCellComment& note = find_comments(sheet)->Item(i);
            std::cout << "{\"kind\":\"comment\",\"sheet\":" << s << ",\"row\":" << note.Row()
                      << ",\"col\":" << note.Col() << ",\"text\":" << quoted(note.Text())
                      << ",\"author\":" << quoted(note.Author()) << "}\n";
        }
        // Sorts copies of the pointers, so the model's own order is left alone, and the output
        // does not depend on the order rows are stored in.
        std::vector<const TRow*> rows;
        for (std::int32_t i = 0; i < sheet.Rows().Count(); ++i) rows.push_back(&sheet.Rows().Items(i));
        std::sort(rows.begin(), rows.end(),
                  [](const TRow* a, const TRow* b) { return a->Index() < b->Index(); });
        for (const TRow* row : rows)
            std::cout << "{\"kind\":\"row\",\"sheet\":" << s << ",\"row\":" << row->Index()
                      << ",\"height\":" << number(row->Height())
                      << ",\"custom\":" << boolean(row->CustomSize())
                      << ",\"hidden\":" << boolean(row->Hidden()) << "}\n";
        std::vector<TCell*> cells;
        for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) cells.push_back(&sheet.Cells().Items(i));
        // Orders cells by row, then by column within a row, as the file header promises.
        std::sort(cells.begin(), cells.end(), [](const TCell* a, const TCell* b) {
            return a->Row() != b->Row() ? a->Row() < b->Row() : a->Col() < b->Col();
        });
        for (TCell* cell : cells) {
            const auto [type, value] = value_of(cell->Value());
            // Looks up the cell's format index in the workbook-wide list. The code is printed
            // without quotes, while the format string is quoted.
            const TNumberFormat format = book.NumberFormats().Item(cell->FormatIndex());
            std::cout << "{\"kind\":\"cell\",\"sheet\":" << s << ",\"row\":" << cell->Row()
                      << ",\"col\":" << cell->Col() << ",\"type\":\"" << type << "\",\"value\":" << value
                      << ",\"format_code\":" << format.Code << ",\"format\":" << quoted(format.FormatString)
                      << ",\"font\":" << quoted(cell->FontName()) << ",\"size\":" << cell->FontSize()
                      << ",\"bold\":" << boolean(cell->Bold()) << ",\"italic\":" << boolean(cell->Italic())
                      << ",\"halign\":" << int(cell->HAlign()) << ",\"wrap\":" << boolean(cell->WrapText())
                      << ",\"formula\":" << quoted(to_utf16(cell->Formula()))
                      << ",\"hyperlink\":" << quoted(cell->Hyperlink()) << "}\n";
        }
    }
}

}  // namespace

// Accepts only a file, or a file and a password. Without a password, Open gets an empty string.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: read_dump FILE [PASSWORD]\n";
        return 1;
    }
    try {
        register_xls_workbook_io();
        TXLSFile file;
        const std::u16string password = argc == 3 ? platform::utf8_to_utf16(argv[2]) : std::u16string();
        file.Open(platform::utf8_to_utf16(argv[1]), password);
        dump(file);
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    return 0;
}
