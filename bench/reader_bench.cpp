// reader_bench: the workbook reader on a large workbook - 4 sheets of 50,000 rows by 10 columns (an
// integer, three doubles, four text columns with many repeats and Cyrillic text, a date and a formatted
// number) - written by a generator of its own so that the figure does not depend on our writer.
//   reader_bench make FILE     writes the workbook
//   reader_bench read FILE     reads it with TXLSReader and prints the time and the cell count
// Compare with xlrd by whole-process CPU time and peak memory, run in turn several times:
//   /usr/bin/time -v reader_bench read FILE
//   /usr/bin/time -v /usr/bin/python3 -c "import sys,xlrd; xlrd.open_workbook(sys.argv[1])" FILE
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "bench/arguments.hpp"
#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace {

using namespace xls;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSheets = 4;
constexpr int kRows = 50000;
constexpr int kDistinctTexts = 500;

// The fields below are built from wider counters; a field keeps the low bits, as the format stores it.
void put16(Bytes& out, std::uint32_t v) {
    platform::append_le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}
void put32(Bytes& out, std::uint32_t v) {
    platform::append_le32(out, v);
}
void put_double(Bytes& out, double v) {
    platform::append_le_double(out, v);
}
void record(Bytes& out, std::uint16_t type, const Bytes& data) {
    put16(out, type);
    put16(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Builds the text for position n of a text column: the word is chosen by (column + n) % 6 and n is
// appended, so for one n the four columns take four different words and all 2,000 texts differ;
// text_of(1, 26), for example, takes word 27 % 6 = 3, "Работы по монтажу №26".
std::u16string text_of(int column, int n) {
    static const char16_t* const kWords[] = {u"Кирпич керамический", u"Бетон B25", u"Арматура A500C",
                                             u"Работы по монтажу",   u"Transport", u"Раствор М150"};
    return std::u16string(kWords[(column + n) % 6]) + u" №" + platform::utf8_to_utf16(std::to_string(n));
}

// The SST of every text, each whole in its record; a record is continued before it would pass 8224 bytes.
void shared_strings(Bytes& out, const std::vector<std::u16string>& texts, std::uint32_t uses) {
    Bytes current;
    put32(current, uses);
    put32(current, static_cast<std::uint32_t>(texts.size()));
    std::uint16_t type = kSST;
    for (const std::u16string& text : texts) {
        Bytes entry;
        put16(entry, static_cast<std::uint32_t>(text.size()));
        entry.push_back(1);
        for (char16_t unit : text) put16(entry, unit);
        // The size check comes before the entry is appended, so an entry goes whole into the next
        // record and a CONTINUE always begins at an entry; the first record also carries the 8
        // header bytes.
        if (current.size() + entry.size() > 8224) {
            record(out, type, current);
            current.clear();
            type = kCONTINUE;
        }
        current.insert(current.end(), entry.begin(), entry.end());
    }
    // Flushes the last, partly filled record; with few texts this is the only record and keeps the
    // SST type.
    record(out, type, current);
}

Bytes make_stream() {
    std::vector<std::u16string> texts;
    // Column-major order puts text_of(column, n) at index column × 500 + n, the same index the
    // LABELSST cells compute below.
    for (int column = 0; column < 4; ++column)
        for (int n = 0; n < kDistinctTexts; ++n) texts.push_back(text_of(column, n));
    Bytes bof_globals;
    put16(bof_globals, 0x0600);
    put16(bof_globals, 0x0005);
    put16(bof_globals, 0x0DBB);
    put16(bof_globals, 0x07CC);
    put32(bof_globals, 0);
    put32(bof_globals, 0x0206);
    // The sheet BOF is the globals BOF with only the low byte of its second field changed.
    Bytes bof_sheet = bof_globals;
    bof_sheet[2] = 0x10;

    Bytes globals;
    record(globals, kBOF, bof_globals);
    record(globals, kCODEPAGE, {0xB0, 0x04});
    for (int i = 0; i < 5; ++i) record(globals, kFONT, TVirtualFontTable::Encode(TFontRecord()));
    record(globals, kFORMAT, encode_format_body({164, u"#,##0.00\\ \"р.\""}));
    TFormatStrings formats;
    formats.AddOrReplace(164, u"#,##0.00\\ \"р.\"");
    TXFRecord style;
    style.IsStyleXF = 1;
    for (int i = 0; i < 15; ++i) record(globals, kXF, xf_to_file(style, formats));
    TXFRecord date;
    date.FormatIndex = static_cast<std::uint16_t>(formats.FindCode(14));
    TXFRecord money;
    money.FormatIndex = static_cast<std::uint16_t>(formats.FindCode(164));
    // The 15 style XFs take indices 0 to 14, so these three records are indices 15, 16 and 17, the
    // numbers the cells below use; changing the count or the order shifts the formats of every
    // cell.
    record(globals, kXF, xf_to_file(TXFRecord(), formats));  // 15: cells
    record(globals, kXF, xf_to_file(date, formats));         // 16
    record(globals, kXF, xf_to_file(money, formats));        // 17
    std::vector<std::size_t> positions;
    for (int s = 0; s < kSheets; ++s) {
        // Adds 4 to skip the record header, so the entry points at the first of the six zero bytes
        // of the BOUNDSHEET body; those first four bytes are overwritten later with the sheet's
        // offset in the stream.
        positions.push_back(globals.size() + 4);
        const std::string name = "Лист" + std::to_string(s + 1);
        // Six placeholder bytes, then the name's length in UTF-16 units, a flag byte of 1, and the
        // units themselves.
        Bytes body(6, 0);
        const std::u16string wide = platform::utf8_to_utf16(name);
        body.push_back(static_cast<std::uint8_t>(wide.size()));
        body.push_back(1);
        for (char16_t unit : wide) put16(body, unit);
        record(globals, kBOUNDSHEET, body);
    }
    shared_strings(globals, texts, kSheets * kRows * 4);
    record(globals, kEOF, {});

    // The stream begins with an exact copy of the globals, so the offsets saved in positions also
    // point into stream.
    Bytes stream = globals;
    for (int s = 0; s < kSheets; ++s) {
        // Taken before this sheet's BOF is appended, so the value patched into its BOUNDSHEET is
        // the offset at which that BOF starts.
        const auto at = static_cast<std::uint32_t>(stream.size());
        platform::store_le32(std::span(stream).subspan(positions[s]), at);
        record(stream, kBOF, bof_sheet);
        Bytes dimensions;
        put32(dimensions, 0);
        put32(dimensions, kRows);
        put16(dimensions, 0);
        put16(dimensions, 10);
        put16(dimensions, 0);
        record(stream, kDIMENSIONS, dimensions);
        for (int row = 0; row < kRows; ++row) {
            auto cell = [&](std::uint16_t type, int column, std::uint16_t xf, const Bytes& value) {
                Bytes body;
                put16(body, static_cast<std::uint32_t>(row));
                put16(body, static_cast<std::uint32_t>(column));
                put16(body, xf);
                body.insert(body.end(), value.begin(), value.end());
                record(stream, type, body);
            };
            Bytes value;
            // The row sits above the two low bits, with 2 in those bits; row 5, for example, is
            // stored as 5 << 2 | 2 = 22.
            put32(value, static_cast<std::uint32_t>(row) << 2 | 2);  // RK integer
            cell(kRK, 0, 15, value);
            for (int column = 1; column <= 3; ++column) {
                value.clear();
                put_double(value, row * 1.25 + column / 3.0);
                cell(kNUMBER, column, 15, value);
            }
            for (int column = 4; column <= 7; ++column) {
                value.clear();
                // Column 4 draws from indices 0 to 499, column 5 from 500 to 999, and so on; row
                // 3, column 5, for example, gives 500 + (21 + 5) % 500 = 526, which is text_of(1,
                // 26).
                put32(value, static_cast<std::uint32_t>((column - 4) * kDistinctTexts +
                                                        (row * 7 + column) % kDistinctTexts));
                cell(kLABELSST, column, 15, value);
            }
            value.clear();
            put_double(value, 40000 + row % 3000);
            cell(kNUMBER, 8, 16, value);
            value.clear();
            put_double(value, row * 10.5);
            cell(kNUMBER, 9, 17, value);
        }
        record(stream, kEOF, {});
    }
    return stream;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bench::Arguments arguments(
        argc, argv,
        "usage: reader_bench make FILE   writes the workbook of the benchmark\n"
        "       reader_bench read FILE   reads it and prints the time and the cell count\n");
    // Exactly two positional arguments are required, so given[0] and given[1] both exist.
    const std::vector<std::string> given = arguments.Positional(2, 2);
    const std::string& mode = given[0];
    if (mode != "make" && mode != "read") arguments.Refuse("unknown mode " + mode + " (make or read)");
    const std::u16string path = platform::utf8_to_utf16(given[1]);
    try {
        if (mode == "make") {
            const Bytes stream = make_stream();
            // Creates a new compound file and writes every record into its single stream named
            // "Workbook"; Flush writes it out before the byte count is printed.
            TCFile file(TCFile::kCreate, path);
            file.Root()
                .CreateStream("Workbook")
                .Write(stream.data(), static_cast<std::uint32_t>(stream.size()));
            file.Flush();
            std::cout << "wrote " << stream.size() << " bytes of records\n";
            return 0;
        }
        register_xls_workbook_io();
        // The clock starts after registration and stops as soon as Open returns, so only the read
        // itself is timed; counting the cells afterwards falls outside the figure.
        const auto start = std::chrono::steady_clock::now();
        TXLSFile file;
        file.Open(path);
        const double elapsed = seconds_since(start);
        std::size_t cells = 0;
        // The reported cell count is the sum of every sheet's cell count, 4 × 50,000 × 10 =
        // 2,000,000 for a workbook from make.
        for (std::int32_t s = 0; s < file.Workbook().Sheets().Count(); ++s)
            cells += static_cast<std::size_t>(file.Workbook().Sheets().Items(s).Cells().Count());
        std::printf("read %zu cells in %.3f s\n", cells, elapsed);
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    return 0;
}
