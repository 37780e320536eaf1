// Faults inside a record: a string whose length runs past its record, a shared string table cut short,
// an index past its table, formula tokens past their record, an empty Workbook stream. Each is refused
// with the record, its offset and the sheet named, never read on as an empty or shorter cell. A
// generator cuts each string record of real files in half to show the same there. (A cell record too
// short for its fixed fields still makes no cell, as it always did.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "reader_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/model/sheet.hpp"

namespace xls {
namespace {

using test::ascii;
using test::Bytes;
using test::cat;
using test::cell_header;
using test::le16;
using test::le32;
using test::StreamBuilder;

class ReaderFaults : public ::testing::Test {
protected:
    ReaderFaults() { set_library_code_page(1251); }
    ~ReaderFaults() override { reset_library_state(); }

    TXLSFile file;
};

// In a one-sheet stream without extra globals: the globals' BOF (20 bytes), BOUNDSHEET "S" (13), EOF
// (4), the sheet's BOF (20); the first sheet record starts at 57 (0x39).
constexpr char kFirstSheetRecord[] = "00000039";

// An XLUnicodeString of compressed characters that announces count of them.
Bytes short_string(std::uint16_t count, std::string_view chars) {
    return cat({le16(count), {0}, ascii(chars)});
}

TEST_F(ReaderFaults, RecordFaultsAreRefusedWithRecordOffsetAndSheet) {
    const std::string in_sheet = std::string(" at offset ") + kFirstSheetRecord + " in sheet \"S\" ";
    const Bytes formula_fixed = cat({cell_header(0, 0, 0), test::f64(1), le16(0), le32(0)});
    const struct {
        const char* what;
        std::vector<std::pair<std::uint16_t, Bytes>> globals;
        std::vector<std::pair<std::uint16_t, Bytes>> sheet;
        std::string message;
    } cases[] = {
        {"a string past its record",
         {},
         {{kLABEL, cat({cell_header(0, 0, 0), short_string(116, "abc")})}},
         "Error: the LABEL record" + in_sheet + "holds 3 of the 116 characters its string announces"},
        {"UTF-16 characters past the record",
         {},
         {{kLABEL, cat({cell_header(0, 0, 0), le16(4), {1}, test::utf16le(u"ab"), {0x41}})}},
         "Error: the LABEL record" + in_sheet + "holds 2 of the 4 characters its string announces"},
        {"an index past the string table",
         {},
         {{kLABELSST, cat({cell_header(0, 0, 0), le32(7)})}},
         "Error: the LABELSST record" + in_sheet + "names shared string 7; the table has 0"},
        {"an index past the table an SST has",
         {{kSST, cat({le32(1), le32(1), short_string(1, "a")})}},
         {{kLABELSST, cat({cell_header(0, 0, 0), le32(1)})}},
         // The SST takes 4 + 12 bytes of the globals: the sheet's records move on by 16.
         "Error: the LABELSST record at offset 00000049 in sheet \"S\" names shared string 1; the table has "
         "1"},
        {"an SST that ends inside a string",
         {{kSST, cat({le32(2), le32(2), short_string(3, "abc"), short_string(5, "ab")})}},
         {},
         "Error: the SST record at offset 00000014 in the workbook globals ends inside string 2 of 2: its "
         "CONTINUE records end first"},
        {"an SST whose CONTINUE ends inside a string",
         {{kSST, cat({le32(1), le32(1), short_string(6, "abc")})}, {kCONTINUE, cat({{0}, ascii("d")})}},
         {},
         "Error: the SST record at offset 00000014 in the workbook globals ends inside string 1 of 1: its "
         "CONTINUE records end first"},
        {"an SST whose runs run past the table",
         {{kSST, cat({le32(1), le32(1), le16(1), {0x08}, le16(3), ascii("a"), le32(0)})}},
         {},
         "Error: the SST record at offset 00000014 in the workbook globals ends inside string 1 of 1: its "
         "CONTINUE records end first"},
        {"RSTRING runs past its record",
         {},
         {{kRSTRING, cat({cell_header(0, 0, 0), short_string(2, "ab"), le16(5), le32(0)})}},
         "Error: the RSTRING record" + in_sheet + "announces 5 formatting runs; 4 bytes are left for them"},
        {"RSTRING text past its record",
         {},
         {{kRSTRING, cat({cell_header(0, 0, 0), short_string(9, "ab")})}},
         "Error: the RSTRING record" + in_sheet + "holds 2 of the 9 characters its string announces"},
        {"FORMULA tokens past the record",
         {},
         {{kFORMULA, cat({formula_fixed, le16(9), {0x1E, 1, 0}})}},
         "Error: the FORMULA record" + in_sheet + "announces 9 bytes of formula tokens; 3 are left for them"},
        {"a string result past its record",
         {},
         {{kFORMULA, cat({cell_header(0, 0, 0),
                          {0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
                          le16(0),
                          le32(0),
                          le16(3),
                          {0x17, 0, 0}})},
          {kSTRING, short_string(4, "ab")}},
         // The FORMULA record is 4 + 25 bytes.
         "Error: the STRING record at offset 00000056 in sheet \"S\" holds 2 of the 4 characters its string "
         "announces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSFile target;
        EXPECT_RUNTIME_ERROR(test::read_stream(target, StreamBuilder::OneSheet(c.globals, c.sheet).bytes()),
                             c.message);
    }
}

TEST_F(ReaderFaults, CellRecordsInTheGlobalsAreNamedSo) {
    StreamBuilder b;
    b.Bof(0x0005).Record(kLABEL, cat({cell_header(0, 0, 0), short_string(4, "a")})).Eof();
    EXPECT_RUNTIME_ERROR(
        test::read_stream(file, b.bytes()),
        "Error: the LABEL record at offset 00000014 in the workbook globals holds 1 of the 4 "
        "characters its string announces");
}

TEST_F(ReaderFaults, AStreamWithoutAnyRecordIsNoEmptyWorkbook) {
    EXPECT_RUNTIME_ERROR(test::read_stream(file, Bytes{}),
                         "Error: the Workbook stream of 0 bytes holds no BOF record");
    EXPECT_RUNTIME_ERROR(test::read_stream(file, Bytes(4096, 0)),
                         "Error: the Workbook stream of 4096 bytes holds no BOF record");
}

TEST_F(ReaderFaults, WholeRecordsStillRead) {
    // The same records whole: strings that end where their records end, in CONTINUE too.
    const auto stream = StreamBuilder::OneSheet(
        {{kSST, cat({le32(2), le32(2), short_string(2, "ab"), short_string(5, "cde")})},
         {kCONTINUE, cat({{0}, ascii("fg")})}},
        {{kLABELSST, cat({cell_header(0, 0, 0), le32(1)})},
         {kLABEL, cat({cell_header(1, 0, 0), short_string(3, "xyz")})},
         {kRSTRING, cat({cell_header(2, 0, 0), short_string(2, "rs"), le16(1), le16(0), le16(0)})}});
    test::read_stream(file, stream.bytes());
    const TCells& cells = file.Workbook().Sheets().Items(0).Cells();
    EXPECT_EQ(cells.Find(0, 0)->Value().StringValue(), "cdefg");
    EXPECT_EQ(cells.Find(1, 0)->Value().StringValue(), "xyz");
    EXPECT_EQ(cells.Find(2, 0)->Value().StringValue(), "rs");
}

// The Workbook stream of a fixture file.
Bytes fixture_stream(const std::string& path) {
    std::ifstream in(std::string(KS6_TEST_DATA) + "/" + path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::unique_ptr<TCFile> document = TCFile::CreateFromStream(TEasyStream(bytes));
    TCFileStream* stream = document->Root().FindStream("Workbook");
    Bytes data(stream->GetSize());
    stream->Read(data.data(), static_cast<std::uint32_t>(data.size()));
    return data;
}

struct RecordAt {
    std::uint16_t type;
    std::size_t offset;
    std::size_t length;
};

std::vector<RecordAt> records_of(const Bytes& stream) {
    std::vector<RecordAt> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
        const std::size_t length = static_cast<std::size_t>(stream[at + 2] | stream[at + 3] << 8);
        if (type == 0 || at + 4 + length > stream.size()) break;
        records.push_back({type, at, length});
        at += 4 + length;
    }
    return records;
}

std::string hex8(std::size_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i) text[static_cast<std::size_t>(7 - i)] = kDigits[(value >> (4 * i)) & 0xF];
    return text;
}

TEST_F(ReaderFaults, EachStringAndCellRecordOfRealFilesCutInHalfIsRefused) {
    // The first record of each type, its data cut to half and its length with it; the records after
    // it stay as they were. A string record may end inside its SST's CONTINUE: the SST is named then.
    const std::map<std::uint16_t, std::string_view> refused{
        {kSST, "SST"}, {kLABEL, "LABEL"}, {kRSTRING, "RSTRING"}, {kSTRING, "STRING"}};
    int cut = 0;
    for (const std::string fixture : {"tools/xlwt_small.xls", "reader/libreoffice_mixed.xls",
                                      "reader/xlwt_mixed.xls", "export/ks6-sample-ipz.xls"}) {
        const Bytes stream = fixture_stream(fixture);
        std::map<std::uint16_t, bool> done;
        for (const RecordAt& record : records_of(stream)) {
            if (!refused.contains(record.type) || done[record.type] || record.length < 2) continue;
            done[record.type] = true;
            Bytes mutated(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(record.offset));
            const std::size_t half = record.length / 2;
            const Bytes header = cat({le16(record.type), le16(static_cast<std::uint32_t>(half))});
            mutated.insert(mutated.end(), header.begin(), header.end());
            const auto data = stream.begin() + static_cast<std::ptrdiff_t>(record.offset + 4);
            mutated.insert(mutated.end(), data, data + static_cast<std::ptrdiff_t>(half));
            mutated.insert(mutated.end(), data + static_cast<std::ptrdiff_t>(record.length), stream.end());
            SCOPED_TRACE(fixture + ": " + std::string(refused.at(record.type)) + " at " +
                         hex8(record.offset));
            std::string message;
            try {
                TXLSFile target;
                test::read_stream(target, mutated);
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            // The record cut, or the one that then finds its string missing.
            const std::string own = "Error: the " + std::string(refused.at(record.type)) +
                                    " record at offset " + hex8(record.offset) + " ";
            EXPECT_TRUE(message.starts_with(own) ||
                        message.starts_with("Error: the LABELSST record at offset "))
                << message;
            ++cut;
        }
    }
    EXPECT_GE(cut, 4);
}

TEST_F(ReaderFaults, EveryRecordOfARealFileCutInHalfIsRefusedOrRead) {
    // The other records may be read on with what they hold; none may bring the reader down.
    const Bytes stream = fixture_stream("tools/xlwt_small.xls");
    for (const RecordAt& record : records_of(stream)) {
        Bytes mutated = stream;
        const std::size_t half = record.length / 2;
        mutated[record.offset + 2] = static_cast<std::uint8_t>(half & 0xFF);
        mutated[record.offset + 3] = static_cast<std::uint8_t>(half >> 8);
        mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(record.offset + 4 + half),
                      mutated.begin() + static_cast<std::ptrdiff_t>(record.offset + 4 + record.length));
        TXLSFile target;
        try {
            test::read_stream(target, mutated);
        } catch (const std::exception&) {
            // A refusal is one of the two outcomes this test allows.
        }
    }
}

}  // namespace
}  // namespace xls
