// TBIFFStream: records through 1024-byte blocks, plain and RC4-encrypted, on an in-memory stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory_stream.hpp"
#include "support/bytes.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/rc4.hpp"
#include "xls/biff/rc4_encryption.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {
namespace {

using test::MemoryStream;

struct Rec {
    std::uint16_t type;
    std::vector<std::uint8_t> data;
    bool operator==(const Rec&) const = default;
};

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 8));
    return out;
}

Rc4Key test_key() {
    Rc4Salt salt{};
    const std::vector<std::uint8_t> bytes = test_support::from_hex("e8772c1d91c56a37964761b280183217");
    std::copy(bytes.begin(), bytes.end(), salt.begin());
    return derive_intermediate_key(u"password1", salt);
}

// Writes the records and flushes; with a key, SetKey follows the record at key_after.
std::vector<std::uint8_t> write_stream(const std::vector<Rec>& records, std::optional<Rc4Key> key = {},
                                       std::size_t key_after = 0) {
    auto state = std::make_shared<MemoryStream::State>();
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    for (std::size_t i = 0; i < records.size(); ++i) {
        stream.Record().Assign(records[i].type, records[i].data);
        stream.WriteRecord();
        if (key && i == key_after) stream.SetKey(*key);
    }
    stream.Flush();
    return state->bytes;
}

struct ReadResult {
    std::vector<Rec> records;
    bool truncated = false;
};

// Reads to the end; with a key, decryption starts after the first FILEPASS, as the reader does it.
ReadResult read_stream(const std::vector<std::uint8_t>& bytes, std::optional<Rc4Key> key = {},
                       std::uint32_t max_read = 0xFFFFFFFF) {
    auto state = std::make_shared<MemoryStream::State>();
    state->bytes = bytes;
    state->max_read = max_read;
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    stream.Rewind();
    ReadResult result;
    while (stream.ReadRecord()) {
        const TBIFFRecord& r = stream.Record();
        EXPECT_EQ(r.Data().Position(), 0u);
        EXPECT_EQ(r.DataLength(), r.Data().Size());
        result.records.push_back({r.Type(), r.Data().Data()});
        if (key && r.Type() == kFILEPASS && !stream.Encrypting()) stream.SetKeyAndDecrypt(*key);
    }
    result.truncated = stream.Truncated();
    return result;
}

std::vector<std::uint8_t> bof_data() {
    return {0x00, 0x06, 0x05, 0x00, 0x46, 0x18, 0xCD, 0x07, 0xC1, 0x40, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00};
}

// The head of an encrypted stream as the writer lays it out: BOF, FILEPASS, INTERFACEHDR, then the key.
std::vector<Rec> encrypted_head() {
    std::vector<std::uint8_t> filepass = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
    const std::vector<std::uint8_t> header = pattern(48, 5);
    filepass.insert(filepass.end(), header.begin(), header.end());
    return {{kBOF, bof_data()}, {kFILEPASS, filepass}, {kINTERFACEHDR, {0xB0, 0x04}}};
}
constexpr std::size_t kHeadSize = (4 + 16) + (4 + 54) + (4 + 2);

TEST(BIFFStream, PlainStreamByteLevel) {
    const std::vector<std::uint8_t> expected = {
        0x09, 0x08, 0x10, 0x00,                                    // BOF, 16 bytes
        0x00, 0x06,                                                // version: BIFF8
        0x10, 0x00,                                                // substream: worksheet
        0x46, 0x18,                                                // build 6214
        0xCD, 0x07,                                                // year 1997
        0xC1, 0x40, 0x00, 0x00,                                    // file history flags
        0x06, 0x01, 0x00, 0x00,                                    // lowest version
        0x85, 0x00, 0x0E, 0x00,                                    // BOUNDSHEET, 14 bytes
        0x34, 0x12, 0x00, 0x00,                                    // substream position 0x1234
        0x00,                                                      // visible
        0x00,                                                      // worksheet
        0x06,                                                      // 6 characters
        0x00,                                                      // compressed
        'S',  'h',  'e',  'e',  't', '1', 0xC1, 0x00, 0x00, 0x00,  // MMS, no data
        0x0A, 0x00, 0x00, 0x00,                                    // EOF, no data
    };
    const std::vector<Rec> records = {
        {kBOF,
         {0x00, 0x06, 0x10, 0x00, 0x46, 0x18, 0xCD, 0x07, 0xC1, 0x40, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00}},
        {kBOUNDSHEET, {0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 'S', 'h', 'e', 'e', 't', '1'}},
        {kMMS, {}},
        {kEOF, {}}};

    // Encoding: the array, then zeros to the end of the block, which is written whole.
    std::vector<std::uint8_t> block = expected;
    block.resize(1024, 0);
    EXPECT_EQ(write_stream(records), block);

    // Decoding gives the fields back and stops at the zero padding.
    const ReadResult read = read_stream(expected);
    EXPECT_FALSE(read.truncated);
    ASSERT_EQ(read.records, records);
    auto state = std::make_shared<MemoryStream::State>();
    state->bytes = expected;
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    ASSERT_TRUE(stream.ReadRecord());
    ASSERT_TRUE(stream.ReadRecord());
    std::uint32_t position = 0;
    std::uint8_t visibility = 1;
    ASSERT_TRUE(stream.Record().Data().ReadDWord(position));
    ASSERT_TRUE(stream.Record().Data().ReadByte(visibility));
    EXPECT_EQ(position, 0x1234u);
    EXPECT_EQ(visibility, 0);
}

std::vector<std::uint8_t> read_fixture(const std::string& name) {
    std::ifstream in(std::string(KS6_TEST_DATA) + "/biff/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// rc4_stream_password1.bin is made by tests/data/biff/make_rc4_fixture.py with msoffcrypto-tool's key
// derivation and python3-cryptography's ARC4.
std::vector<Rec> fixture_records() {
    std::vector<std::uint8_t> filepass = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
    for (const char* hex : {"e8772c1d91c56a37964761b280183217", "c9e997d454973d310bb1ba701426837e",
                            "b1de178f07e989c44dae5e4cf96ac407"}) {
        const std::vector<std::uint8_t> part = test_support::from_hex(hex);
        filepass.insert(filepass.end(), part.begin(), part.end());
    }
    std::vector<std::uint8_t> long_data(1500);
    for (std::size_t i = 0; i < long_data.size(); ++i) long_data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return {{kBOF, bof_data()},
            {kFILEPASS, filepass},
            {kINTERFACEHDR, {0xB0, 0x04}},
            {kBOUNDSHEET, {0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 'S', 'h', 'e', 'e', 't', '1'}},
            {kCONTINUE, long_data},
            {kEOF, {}}};
}

TEST(BIFFStream, EncryptedStreamMatchesIndependentEncryption) {
    const std::vector<std::uint8_t> fixture = read_fixture("rc4_stream_password1.bin");
    ASSERT_EQ(fixture.size(), 2048u);
    EXPECT_EQ(write_stream(fixture_records(), test_key(), 2), fixture);

    const ReadResult read = read_stream(fixture, test_key());
    EXPECT_FALSE(read.truncated);
    EXPECT_EQ(read.records, fixture_records());
}

TEST(BIFFStream, RecordsCrossingBlockBoundaries) {
    struct Case {
        std::string name;
        std::vector<std::size_t> lengths;  // data lengths of the records after the head
    };
    for (const Case& c : std::initializer_list<Case>{
             {"one boundary", {1000, 200}},
             {"several boundaries", {3000, 10}},
             {"largest record", {65535, 1}},
             {"SST-sized records", {8224, 8224, 8224}},
             // the next header starts 3, 2 and 1 bytes before a boundary and is split by it
             {"header split 1|3", {1023 - kHeadSize - 4, 4}},
             {"header split 2|2", {1022 - kHeadSize - 4, 4}},
             {"header split 3|1", {1021 - kHeadSize - 4, 4}},
             {"record ends on a boundary", {1024 - kHeadSize - 4, 0, 7}},
             {"empty records", {0, 0, 0}}}) {
        for (const bool encrypted : {false, true}) {
            SCOPED_TRACE(c.name + (encrypted ? ", encrypted" : ", plain"));
            std::vector<Rec> records = encrypted_head();
            std::uint8_t seed = 1;
            for (std::size_t length : c.lengths) records.push_back({kLABELSST, pattern(length, seed++)});
            records.push_back({kEOF, {}});
            const std::optional<Rc4Key> key = encrypted ? std::optional(test_key()) : std::nullopt;

            const std::vector<std::uint8_t> bytes = write_stream(records, key, 2);
            EXPECT_EQ(bytes.size() % 1024, 0u);
            const ReadResult read = read_stream(bytes, key);
            EXPECT_FALSE(read.truncated);
            EXPECT_EQ(read.records, records);
            // Short reads from the source must not shift the block numbering.
            EXPECT_EQ(read_stream(bytes, key, 100).records, records);
            if (encrypted) {
                // Data after the key is really encrypted: read without the key, it differs.
                const ReadResult undecrypted = read_stream(bytes);
                ASSERT_EQ(undecrypted.records.size(), records.size());
                for (std::size_t i = 3; i < records.size(); ++i) {
                    if (records[i].data.size() > 8) {
                        EXPECT_NE(undecrypted.records[i], records[i]) << i;
                    }
                }
            }
        }
    }
}

// The source is read many blocks at a time; blocks stay 1024 bytes of the stream each, keyed by their
// number, however the source cuts its reads, and records of every length pass the read-ahead's edges.
TEST(BIFFStream, ReadingAheadKeepsBlocksAndPositions) {
    std::vector<Rec> records = encrypted_head();
    std::uint8_t seed = 1;
    for (std::size_t i = 0; records.size() < 400; ++i) {
        // Lengths from 0 to 8224 in a sequence that puts record headers at every offset of a block.
        const std::size_t length = (i * 1237 + i * i * 7) % 8225;
        records.push_back({i % 2 == 0 ? kLABELSST : kCONTINUE, pattern(length, seed++)});
    }
    records.push_back({kEOF, {}});
    for (const bool encrypted : {false, true}) {
        const std::optional<Rc4Key> key = encrypted ? std::optional(test_key()) : std::nullopt;
        const std::vector<std::uint8_t> bytes = write_stream(records, key, 2);
        ASSERT_GT(bytes.size(), 1000000u);
        for (const std::uint32_t max_read : {0xFFFFFFFFu, 1000u, 4103u, 32768u}) {
            SCOPED_TRACE(std::to_string(max_read) + (encrypted ? ", encrypted" : ", plain"));
            EXPECT_EQ(read_stream(bytes, key, max_read).records, records);
        }
        // The position the stream reports is the end of the block in use, whatever was read ahead.
        auto state = std::make_shared<MemoryStream::State>();
        state->bytes = bytes;
        auto source = test::workbook_stream(state);
        TBIFFStream stream(*source);
        stream.Rewind();
        EXPECT_EQ(stream.StreamPosition(), 0u);
        std::size_t consumed = 0;
        while (stream.ReadRecord()) {
            consumed += 4 + stream.Record().DataLength();
            const std::uint32_t position = stream.StreamPosition();
            ASSERT_EQ(position % 1024, 0u);
            ASSERT_GE(position, consumed);
            ASSERT_LT(position, consumed + 1024);
            ASSERT_EQ(static_cast<std::int64_t>(position / 1024) - 1, stream.BlockIndex());
            if (key && stream.Record().Type() == kFILEPASS) stream.SetKeyAndDecrypt(*key);
        }
        EXPECT_EQ(stream.StreamPosition(), bytes.size());
    }
}

TEST(BIFFStream, ZeroLengthRecordHasEmptyData) {
    const ReadResult read = read_stream({0xC1, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00});
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0], (Rec{kMMS, {}}));
    EXPECT_EQ(read.records[1], (Rec{kEOF, {}}));
    EXPECT_FALSE(read.truncated);
}

TEST(BIFFStream, EndOfStreamAndZeroPaddingEndReadingCleanly) {
    const std::vector<std::uint8_t> eof = {0x0A, 0x00, 0x00, 0x00};
    struct Case {
        std::string name;
        std::size_t padding;
    };
    for (const Case& c : std::initializer_list<Case>{{"no padding", 0},
                                                     {"padding to 512", 508},
                                                     {"padding over a block boundary", 2044},
                                                     {"a single zero byte", 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = eof;
        bytes.resize(eof.size() + c.padding, 0);
        const ReadResult read = read_stream(bytes);
        EXPECT_EQ(read.records, (std::vector<Rec>{{kEOF, {}}}));
        EXPECT_FALSE(read.truncated);
    }
}

// With StopAtZeroType off, zero bytes in a record header make a record of type 0 with the data its
// length announces (msoffcrypto-tool blanks FILEPASS so); zero padding cut short by the end of the
// stream still ends reading cleanly.
TEST(BIFFStream, RecordOfTypeZeroIsReadByItsLengthWhenAsked) {
    const std::vector<std::uint8_t> bytes = {
        0x00, 0x00, 0x03, 0x00,  // type 0, 3 bytes of data
        0x00, 0x00, 0x00,        //
        0x0A, 0x00, 0x00, 0x00,  // EOF
        0x00, 0x00, 0x00, 0x00,  // zero padding: a record of type 0 without data
        0x00, 0x00, 0x00,        // padding ending inside a header
    };
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopping at type 0" : "reading type 0");
        auto state = std::make_shared<MemoryStream::State>();
        state->bytes = bytes;
        auto source = test::workbook_stream(state);
        TBIFFStream stream(*source);
        stream.Rewind();
        EXPECT_TRUE(stream.StopAtZeroType());
        stream.SetStopAtZeroType(stop);
        std::vector<Rec> records;
        while (stream.ReadRecord())
            records.push_back({stream.Record().Type(), stream.Record().Data().Data()});
        EXPECT_FALSE(stream.Truncated());
        if (stop)
            EXPECT_TRUE(records.empty());
        else
            EXPECT_EQ(records, (std::vector<Rec>{{0, {0, 0, 0}}, {kEOF, {}}, {0, {}}}));
    }
}

// A stream that ends inside a record ends reading with Truncated() set; nothing beyond the end of the
// stream is read, also not the zeros that fill the rest of the last block's buffer.
TEST(BIFFStream, StreamEndingInsideRecordIsTruncated) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::size_t records_before;
    };
    // EOF, a LABELSST that fills block 0, then in block 1 a LABELSST of 8 bytes of which 2 are there.
    std::vector<std::uint8_t> second_block = {0x0A, 0x00, 0x00, 0x00, 0xFD, 0x00, 0xF8, 0x03};
    second_block.resize(1024, 0x55);
    for (std::uint8_t b : std::initializer_list<std::uint8_t>{0xFD, 0x00, 0x08, 0x00, 0x01, 0x02})
        second_block.push_back(b);
    for (const Case& c : std::initializer_list<Case>{
             {"one byte of a type", {0x0A, 0x00, 0x00, 0x00, 0x0A}, 1},
             {"type without length", {0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00}, 1},
             {"half a length", {0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x08}, 1},
             {"data short by one byte", {0x0A, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x03, 0x00, 0x01, 0x02}, 1},
             {"length far past the end", {0x0A, 0x00, 0x00, 0x00, 0xFD, 0x00, 0xFF, 0xFF, 0x01}, 1},
             {"data past the end of the last block", second_block, 2}}) {
        SCOPED_TRACE(c.name);
        const ReadResult read = read_stream(c.bytes);
        EXPECT_TRUE(read.truncated);
        EXPECT_EQ(read.records.size(), c.records_before);
    }
}

// Byte positions in the written stream where each part of the records lies.
TEST(BIFFStream, EncryptionKeepsHeadersAndBoundsheetPositionInClear) {
    std::vector<Rec> records = encrypted_head();
    records.push_back({kMMS, {}});
    records.push_back({kBOUNDSHEET, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c'}});
    records.push_back({kLABELSST, pattern(1100, 9)});
    records.push_back({kBOF, bof_data()});  // a sheet's BOF: never encrypted
    records.push_back({kEOF, {}});
    std::vector<std::uint8_t> plain;
    std::vector<std::size_t> header_at;
    for (const Rec& r : records) {
        header_at.push_back(plain.size());
        platform::append_le16(plain, r.type);
        platform::append_le16(plain, static_cast<std::uint16_t>(r.data.size()));
        plain.insert(plain.end(), r.data.begin(), r.data.end());
    }
    const std::size_t blocks = (plain.size() + 1023) / 1024;
    const std::size_t end_of_records = plain.size();
    plain.resize(blocks * 1024, 0);

    const std::vector<std::uint8_t> bytes = write_stream(records, test_key(), 2);
    ASSERT_EQ(bytes.size(), plain.size());
    // The key stream of the whole stream: each block starts a new RC4 under its own key.
    std::vector<std::uint8_t> key_stream(plain.size(), 0);
    for (std::size_t b = 0; b < blocks; ++b)
        Rc4(derive_block_key(test_key(), static_cast<std::uint32_t>(b)))
            .apply(std::span(key_stream).subspan(b * 1024, 1024));

    // Clear: headers, the data of the head records and of BOF, the BOUNDSHEET position, and the zeros
    // after the last record.
    std::vector<bool> clear(plain.size(), false);
    std::fill(clear.begin() + static_cast<std::ptrdiff_t>(end_of_records), clear.end(), true);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::size_t keep = 4;
        if (i < 3 || records[i].type == kBOF) keep += records[i].data.size();
        if (records[i].type == kBOUNDSHEET) keep += 4;
        for (std::size_t k = 0; k < keep; ++k) clear[header_at[i] + k] = true;
    }
    for (std::size_t at = 0; at < plain.size(); ++at) {
        const std::uint8_t expected =
            clear[at] ? plain[at] : static_cast<std::uint8_t>(plain[at] ^ key_stream[at]);
        ASSERT_EQ(bytes[at], expected) << "at " << at << (clear[at] ? " (clear)" : " (encrypted)");
    }

    // Reading back gives the records, the BOUNDSHEET position included.
    EXPECT_EQ(read_stream(bytes, test_key()).records, records);
}

TEST(BIFFStream, BytesWrittenBeforeTheKeyStayInClear) {
    // MMS is not a record that [MS-XLS] keeps in clear; written before SetKey, it stays in clear.
    const std::vector<Rec> records = {{kBOF, bof_data()}, {kMMS, {0x11, 0x22}}, {kWINDOW1, pattern(18, 3)}};
    const std::vector<std::uint8_t> bytes = write_stream(records, test_key(), 1);
    const std::vector<std::uint8_t> mms = {0xC1, 0x00, 0x02, 0x00, 0x11, 0x22};
    EXPECT_TRUE(std::equal(mms.begin(), mms.end(), bytes.begin() + 20));
    // The WINDOW1 data after the key is encrypted.
    EXPECT_FALSE(std::equal(records[2].data.begin(), records[2].data.end(), bytes.begin() + 30));
}

TEST(BIFFStream, LastBlockIsWrittenWhole) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        const std::optional<Rc4Key> key = encrypted ? std::optional(test_key()) : std::nullopt;
        std::vector<Rec> records = encrypted_head();
        records.push_back({kLABELSST, pattern(1200, 4)});
        records.push_back({kEOF, {}});
        const std::vector<std::uint8_t> bytes = write_stream(records, key, 2);
        ASSERT_EQ(bytes.size(), 2048u);
        // The tail after EOF is zero padding in clear, also in an encrypted stream.
        EXPECT_TRUE(std::all_of(bytes.end() - 512, bytes.end(), [](std::uint8_t b) { return b == 0; }));
        // Nothing written at all: Flush writes no empty block.
        EXPECT_TRUE(write_stream({}, key, 0).empty());
    }
}

TEST(BIFFStream, DecryptionStartsInsideTheLoadedBlockOrAtTheNext) {
    // FILEPASS ending mid-block (the usual case) and exactly on the block boundary, where SetKeyAndDecrypt
    // finds the block used up and the next block is decrypted when it is loaded.
    for (const std::size_t filler : {std::size_t{0}, std::size_t{1024 - 4 - 16 - 4 - 4 - 54}}) {
        SCOPED_TRACE(filler);
        std::vector<std::uint8_t> filepass = encrypted_head()[1].data;
        std::vector<Rec> records = {{kBOF, bof_data()},
                                    {kWRITEACCESS, pattern(filler, 1)},
                                    {kFILEPASS, filepass},
                                    {kLABELSST, pattern(40, 2)},
                                    {kEOF, {}}};
        if (filler == 0) records.erase(records.begin() + 1);
        const std::vector<std::uint8_t> bytes = write_stream(records, test_key(), records.size() - 3);
        EXPECT_EQ(read_stream(bytes, test_key()).records, records);
    }
}

TEST(BIFFStream, RecordOverMaximumLengthIsRefused) {
    auto state = std::make_shared<MemoryStream::State>();
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    stream.Record().Assign(kSST, pattern(65536, 0));
    try {
        stream.WriteRecord();
        ADD_FAILURE() << "a record of 65536 bytes was written";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()),
                  "BIFF record 0x00FC has 65536 data bytes; a record holds at most 65535");
    }
    stream.Flush();
    EXPECT_TRUE(state->bytes.empty());
}

TEST(BIFFStream, FailedBlockWriteRaises) {
    auto state = std::make_shared<MemoryStream::State>();
    state->write_limit = 1500;
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    stream.Record().Assign(kLABELSST, pattern(2000, 0));
    stream.WriteRecord();  // fills block 0, which is written
    try {
        stream.Flush();
        ADD_FAILURE() << "a short write went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Can not write block 1 to stream Workbook: 476 of 1024 bytes written");
    }
}

TEST(BIFFStream, RewindStartsReadingAgain) {
    std::vector<Rec> records = encrypted_head();
    records.push_back({kLABELSST, pattern(1500, 4)});
    records.push_back({kEOF, {}});
    auto state = std::make_shared<MemoryStream::State>();
    state->bytes = write_stream(records, test_key(), 2);
    auto source = test::workbook_stream(state);
    TBIFFStream stream(*source);
    EXPECT_EQ(stream.StreamSize(), 2048u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        stream.Rewind();
        EXPECT_EQ(stream.BlockIndex(), -1);
        EXPECT_FALSE(stream.Encrypting());
        std::vector<Rec> read;
        while (stream.ReadRecord()) {
            read.push_back({stream.Record().Type(), stream.Record().Data().Data()});
            if (stream.Record().Type() == kFILEPASS) stream.SetKeyAndDecrypt(test_key());
        }
        EXPECT_EQ(read, records);
        EXPECT_EQ(stream.StreamPosition(), 2048u);
    }
}

// The stream on a real compound document in memory, written, saved, opened again and read.
TEST(BIFFStream, EncryptedRecordsThroughCompoundDocument) {
    std::vector<Rec> records = encrypted_head();
    records.push_back({kBOUNDSHEET, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 'X'}});
    records.push_back({kSST, pattern(5000, 8)});
    records.push_back({kEOF, {}});
    std::vector<std::uint8_t> document;
    {
        TCFile file(TCFile::kCreateInMemory, u"");
        TCFileStream& workbook = file.Root().CreateStream("Workbook");
        TBIFFStream stream(workbook);
        for (std::size_t i = 0; i < records.size(); ++i) {
            stream.Record().Assign(records[i].type, records[i].data);
            stream.WriteRecord();
            if (i == 2) stream.SetKey(test_key());
        }
        stream.Flush();
        EXPECT_EQ(stream.StreamSize(), 5120u);  // 5105 bytes of records in whole blocks
        file.Flush();
        document = file.MemoryBytes();
    }
    std::unique_ptr<TCFile> file = TCFile::CreateFromStream(TEasyStream(document));
    TCFileStream* workbook = file->Root().FindStream("WORKBOOK");
    ASSERT_NE(workbook, nullptr);
    TBIFFStream stream(*workbook);
    stream.Rewind();
    std::vector<Rec> read;
    while (stream.ReadRecord()) {
        read.push_back({stream.Record().Type(), stream.Record().Data().Data()});
        if (stream.Record().Type() == kFILEPASS) stream.SetKeyAndDecrypt(test_key());
    }
    EXPECT_FALSE(stream.Truncated());
    EXPECT_EQ(read, records);
}

TEST(RecordTypes, NamesForListing) {
    EXPECT_EQ(record_name(0x0809), "BOF");
    EXPECT_EQ(record_name(0x000A), "EOF");
    EXPECT_EQ(record_name(0x0085), "BOUNDSHEET");
    EXPECT_EQ(record_name(0x002F), "FILEPASS");
    EXPECT_EQ(record_name(0x003C), "CONTINUE");
    EXPECT_EQ(record_name(0x00FC), "SST");
    EXPECT_EQ(record_name(0x00FD), "LABELSST");
    EXPECT_EQ(record_name(0x0000), "");
    EXPECT_EQ(record_name(0x9999), "");
    for (std::size_t i = 0; i < kRecordTypeNames.size(); ++i)
        for (std::size_t j = i + 1; j < kRecordTypeNames.size(); ++j) {
            EXPECT_NE(kRecordTypeNames[i].type, kRecordTypeNames[j].type) << kRecordTypeNames[i].name;
            EXPECT_NE(kRecordTypeNames[i].name, kRecordTypeNames[j].name);
        }
}

}  // namespace
}  // namespace xls
