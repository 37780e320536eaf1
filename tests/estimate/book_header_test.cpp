// Price-book headers: the sample books written by samples/books/make_books.py (an independent writer)
// decode, our encoder writes the same bytes, and damaged headers are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "estimate/ansi_text.hpp"
#include "estimate/book_header.hpp"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives no bytes, so the size
// assertion below fails before any decoding.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {bytes.begin(), bytes.end()};
}

const std::string kSample = std::string(KS6_TEST_DATA) + "/../../samples/books/FSSC2022.bkw";

// Decoding then re-encoding with the given second argument must give back exactly the first
// kBookHeaderSize bytes of the file, so any change to field order, padding or checksum in either
// direction breaks this test.
TEST(BookHeader, SampleBookDecodesAndEncodesToTheSameBytes) {
    const std::vector<std::uint8_t> bytes = read_file(kSample);
    ASSERT_GE(bytes.size(), estimate::kBookHeaderSize);
    const std::optional<estimate::BookHeader> header = estimate::DecodeBookHeader(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->kind, estimate::ansi_text("ФССЦ"));
    EXPECT_EQ(header->code, 5);
    EXPECT_EQ(header->flags, 1);
    EXPECT_EQ(header->classification, estimate::ansi_text("Сметные цены"));
    EXPECT_EQ(header->book_code, estimate::ansi_text("ФССЦ-2022"));
    EXPECT_EQ(header->title, estimate::ansi_text("Федеральный сборник сметных цен"));
    EXPECT_EQ(header->year, 2022);
    EXPECT_EQ(header->month, 3);
    EXPECT_EQ(header->day, 1);
    EXPECT_EQ(header->number, 112);
    // The block, integers and small arrays are each checked at one index only.
    EXPECT_EQ(header->block[31], 31);
    EXPECT_EQ(header->integers[3], 4);
    EXPECT_EQ(header->small[0], 7);
    const std::vector<std::uint8_t> encoded = estimate::EncodeBookHeader(*header, 0x5EED0003);
    EXPECT_EQ(encoded, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + estimate::kBookHeaderSize));
}

// Each case copies the first size bytes of the sample and XORs 0x40 into the byte at offset when
// it lies inside. Offset 2000 is past every size used, so those two cases test length alone, with
// 1023 bytes and with no bytes.
TEST(BookHeader, DamagedHeadersAreRefused) {
    const std::vector<std::uint8_t> good = read_file(kSample);
    struct Case {
        const char* what;
        std::size_t offset;  // a byte flipped; size cut when beyond
        std::size_t size;
    };
    for (const Case& c : std::initializer_list<Case>{{"signature", 0, 1024},
                                                     {"key", 9, 1024},
                                                     {"scrambled body", 100, 1024},
                                                     {"checksum", 1023, 1024},
                                                     {"one byte short", 2000, 1023},
                                                     {"empty", 2000, 0}}) {
        SCOPED_TRACE(c.what);
        // This needs the sample to hold at least 1024 bytes; with fewer, the end iterator passes
        // the end of good.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
        if (c.offset < bytes.size()) bytes[c.offset] ^= 0x40;
        EXPECT_FALSE(estimate::DecodeBookHeader(bytes).has_value());
    }
    // A default header with day 1 differs between the two encodings only in its month. The encoder
    // writes month 13 anyway, and the decoder refuses it but accepts 12, so the month range is
    // checked on decoding.
    estimate::BookHeader bad_date;
    bad_date.month = 13;
    bad_date.day = 1;
    EXPECT_FALSE(estimate::DecodeBookHeader(estimate::EncodeBookHeader(bad_date, 1)).has_value());
    bad_date.month = 12;
    EXPECT_TRUE(estimate::DecodeBookHeader(estimate::EncodeBookHeader(bad_date, 1)).has_value());
}

}  // namespace
