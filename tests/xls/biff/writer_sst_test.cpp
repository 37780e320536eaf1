// The shared-string table: the serialised strings, their deduplication, and the SST record with its
// CONTINUE records at the 8224-byte boundary ([MS-XLS] 2.4.265, 2.5.293).
#include <gtest/gtest.h>

#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/variant.hpp"

namespace xls::test {
namespace {

struct Piece {
    std::uint16_t type;
    Bytes data;
};

// The records write_sst produced, EXTSST included.
std::vector<Piece> sst_records(const std::vector<std::string>& serialised) {
    SharedStrings strings;
    for (const std::string& s : serialised) strings.Add(s);
    Bytes out;
    write_sst(out, strings);
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at + 4 <= out.size();) {
        const std::uint16_t length = word_at(out, at + 2);
        pieces.push_back(
            {word_at(out, at), Bytes(out.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                     out.begin() + static_cast<std::ptrdiff_t>(at + 4 + length))});
        at += 4 + length;
    }
    return pieces;
}

std::string compressed(std::size_t count, char letter) {
    return serialise_shared_string(std::u16string(count, static_cast<char16_t>(letter)), true, {});
}

Bytes tail(const Bytes& data, std::size_t from) {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
}

TEST(WriterSST, SerialisedForms) {
    struct Case {
        std::u16string text;
        bool may_compress;
        Bytes runs;
        Bytes expected;
    };
    const Case cases[] = {
        {u"abc", true, {}, {0x03, 0x00, 0x00, 'a', 'b', 'c'}},
        {u"abc", false, {}, {0x03, 0x00, 0x01, 'a', 0, 'b', 0, 'c', 0}},  // UTF-16 cells stay UTF-16
        {u"Аб", true, {}, {0x02, 0x00, 0x01, 0x10, 0x04, 0x31, 0x04}},    // Cyrillic needs UTF-16
        {u"«é»", true, {}, {0x03, 0x00, 0x00, 0xAB, 0xE9, 0xBB}},         // the low bytes of UTF-16
        {u"", true, {}, {0x00, 0x00, 0x00}},
        {u"ab",
         true,
         {0x01, 0x00, 0x05, 0x00},
         {
             0x02, 0x00,              // 2 characters
             0x08,                    // compressed, rich
             0x01, 0x00,              // 1 run
             'a', 'b',                //
             0x01, 0x00, 0x05, 0x00,  // from character 1, font 5
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.expected));
        const std::string s = serialise_shared_string(c.text, c.may_compress, c.runs);
        EXPECT_EQ(Bytes(s.begin(), s.end()), c.expected);
    }
}

TEST(WriterSST, HeaderCountsAndSmallStrings) {
    const std::vector<Piece> records = sst_records({compressed(2, 'x'), compressed(1, 'y')});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, kSST);
    EXPECT_EQ(records[0].data, (Bytes{
                                   0x02,
                                   0x00,
                                   0x00,
                                   0x00,  // strings in the workbook
                                   0x02,
                                   0x00,
                                   0x00,
                                   0x00,  // unique strings
                                   0x02,
                                   0x00,
                                   0x00,
                                   'x',
                                   'x',
                                   0x01,
                                   0x00,
                                   0x00,
                                   'y',
                               }));
    EXPECT_EQ(records[1].type, kEXTSST);
}

TEST(WriterSST, StringFillingTheRecordExactlyLeavesTheNextToStartACONTINUE) {
    // 8 header bytes + 3 + 8213 characters = 8224.
    const std::vector<Piece> records = sst_records({compressed(8213, 'a'), compressed(2, 'b')});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data.size(), 8224u);
    EXPECT_EQ(records[1].type, kCONTINUE);
    EXPECT_EQ(records[1].data, (Bytes{0x02, 0x00, 0x00, 'b', 'b'}));  // no option byte before a new string
}

TEST(WriterSST, UTF16StringContinuesAfterAnOptionByteAndNeverSplitsACharacter) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text.push_back(static_cast<char16_t>(u'а' + i % 32));
    const std::string utf16 = serialise_shared_string(text, false, {});
    struct Case {
        std::size_t filler;      // characters of a compressed string in front
        std::size_t first_part;  // characters of the UTF-16 string in the SST record
        std::size_t sst_length;
    };
    // Room 213: header and 105 characters fill the record. Room 212: 104 characters, one byte unused.
    for (const Case& c : {Case{8000, 105, 8224}, Case{8001, 104, 8223}}) {
        SCOPED_TRACE(c.filler);
        const std::vector<Piece> records = sst_records({compressed(c.filler, 'f'), utf16});
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].data.size(), c.sst_length);
        const Bytes expected_first(utf16.begin(),
                                   utf16.begin() + static_cast<std::ptrdiff_t>(3 + 2 * c.first_part));
        EXPECT_EQ(tail(records[0].data, 8 + 3 + c.filler), expected_first);
        ASSERT_EQ(records[1].type, kCONTINUE);
        EXPECT_EQ(records[1].data[0], 0x01);
        EXPECT_EQ(tail(records[1].data, 1),
                  Bytes(utf16.begin() + static_cast<std::ptrdiff_t>(3 + 2 * c.first_part), utf16.end()));
    }
}

TEST(WriterSST, CompressedStringContinuesAfterAZeroOptionByte) {
    const std::vector<Piece> records = sst_records({compressed(8000, 'f'), compressed(500, 'c')});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data.size(), 8224u);
    EXPECT_EQ(records[1].data.size(), 1u + 500 - (8224 - 8 - 8003 - 3));
    EXPECT_EQ(records[1].data[0], 0x00);
}

TEST(WriterSST, StringHeaderIsNeverSplit) {
    // Room 4 after the filler: a plain compressed string starts there (header and one character), a
    // UTF-16 or rich string, whose header and first character need 5 or more bytes, starts in a CONTINUE.
    const std::size_t filler = 8224 - 8 - 3 - 4;
    const std::vector<Piece> plain = sst_records({compressed(filler, 'f'), compressed(3, 'p')});
    EXPECT_EQ(plain[0].data.size(), 8224u);
    EXPECT_EQ(plain[1].data, (Bytes{0x00, 'p', 'p'}));

    const std::string rich = serialise_shared_string(u"r", true, Bytes{0x00, 0x00, 0x01, 0x00});
    const std::vector<Piece> rich_records = sst_records({compressed(filler, 'f'), rich});
    EXPECT_EQ(rich_records[0].data.size(), 8220u);
    EXPECT_EQ(rich_records[1].data, Bytes(rich.begin(), rich.end()));
}

TEST(WriterSST, FormattingRunsContinueWholeAndWithoutOptionByte) {
    // A rich string whose characters end 6 bytes before the record end: one run fits, the second moves.
    Bytes runs{0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x06, 0x00};
    const std::string rich = serialise_shared_string(u"abcd", true, runs);
    const std::size_t filler = 8224 - 8 - 3 - (5 + 4 + 6);
    const std::vector<Piece> records = sst_records({compressed(filler, 'f'), rich});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data.size(), 8222u);  // header, 4 characters and the first run
    EXPECT_EQ(records[1].data, (Bytes{0x02, 0x00, 0x06, 0x00}));
}

TEST(WriterSST, LongStringSpansSeveralContinueRecords) {
    std::u16string text(10000, u'ж');
    const std::string utf16 = serialise_shared_string(text, false, {});
    const std::vector<Piece> records = sst_records({utf16});
    ASSERT_EQ(records.size(), 4u);  // SST, CONTINUE, CONTINUE, EXTSST
    Bytes joined(records[0].data.begin() + 8, records[0].data.end());
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i].type, kCONTINUE);
        EXPECT_EQ(records[i].data[0], 0x01);
        EXPECT_EQ(records[i].data.size() % 2, 1u);  // option byte and whole characters
        joined.insert(joined.end(), records[i].data.begin() + 1, records[i].data.end());
    }
    EXPECT_EQ(joined, Bytes(utf16.begin(), utf16.end()));
}

TEST(WriterSST, CellsShareStringsByTextAndStorage) {
    TXLSFile file;
    TCells& cells = file.Workbook().Sheets().Items(0).Cells();
    cells.Cell(0, 0).SetValue(Variant::FromString("abc"));
    cells.Cell(1, 0).SetValue(Variant::FromOleStr(u"abc"));
    cells.Cell(2, 0).SetValue(Variant::FromString("abc"));
    cells.Cell(3, 0).SetValue(Variant::FromString(from_utf16(u"Смета")));  // code-page bytes above 0x7F
    cells.Cell(4, 0).SetValue(Variant::FromOleStr(u"Смета"));
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    std::vector<std::uint32_t> indexes;
    for (const WrittenRecord& r : of_type(records, kLABELSST)) indexes.push_back(dword_at(r.data, 6));
    // The Cyrillic byte string is stored as UTF-16, so it equals the UTF-16 cell's string.
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 0, 2, 2}));
    const Bytes sst = of_type(records, kSST).at(0).data;
    EXPECT_EQ(dword_at(sst, 0), 3u);
    EXPECT_EQ(dword_at(sst, 4), 3u);
    EXPECT_EQ(tail(sst, 8),
              (Bytes{0x03, 0x00, 0x00, 'a',  'b',  'c',                  //
                     0x03, 0x00, 0x01, 'a',  0,    'b',  0,    'c',  0,  //
                     0x05, 0x00, 0x01, 0x21, 0x04, 0x3C, 0x04, 0x35, 0x04, 0x42, 0x04, 0x30, 0x04}));
}

}  // namespace
}  // namespace xls::test
