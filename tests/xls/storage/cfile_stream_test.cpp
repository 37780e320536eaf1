// TCFileStream: reads, writes and positions with 32-bit sizes, and the typed little-endian writes.
#include <gtest/gtest.h>

#include "support/expect_error.hpp"
#include "xls/storage/cfile.hpp"

namespace {

using xls::TCFile;
using xls::TCFileStream;

// Reads from offset 0 up to GetSize and then seeks back, so callers can inspect the contents
// without losing their position. The vector is cut to what Read actually returned.
std::vector<std::uint8_t> contents(TCFileStream& stream) {
    const std::uint32_t position = stream.GetPosition();
    std::vector<std::uint8_t> out(stream.GetSize());
    stream.SeekTo(0);
    out.resize(stream.Read(out.data(), static_cast<std::uint32_t>(out.size())));
    stream.SeekTo(position);
    return out;
}

// Word and double-word writes put the low byte first. A zero-length write succeeds, while a null
// buffer with a nonzero length fails without writing anything, so 9 bytes end up in the stream.
TEST(TCFileStream, TypedWritesAreLittleEndian) {
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& s = file.Root().CreateStream("Workbook");
    const std::uint8_t bytes[] = {0xAA, 0xBB};
    EXPECT_TRUE(s.WriteByte(0x01));
    EXPECT_TRUE(s.WriteWord(0x0809));
    EXPECT_TRUE(s.WriteDWord(0x12345678));
    EXPECT_TRUE(s.WriteBytes(bytes, 2));
    EXPECT_TRUE(s.WriteBytes(bytes, 0));
    EXPECT_FALSE(s.WriteBytes(nullptr, 2));
    EXPECT_EQ(contents(s), (std::vector<std::uint8_t>{
                               0x01,                    // byte
                               0x09, 0x08,              // word 0809
                               0x78, 0x56, 0x34, 0x12,  // double word 12345678
                               0xAA, 0xBB,              // bytes
                           }));
    EXPECT_EQ(s.GetPosition(), 9u);
}

// Only one byte is left for the second ReadWord, so it returns false. It still stores that byte,
// 0x56, into the low half of word.
TEST(TCFileStream, TypedReadsAtTheEnd) {
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& s = file.Root().CreateStream("Workbook");
    s.WriteBytes(std::vector<std::uint8_t>{0x34, 0x12, 0x56}.data(), 3);
    s.SeekTo(0);
    std::uint16_t word = 0;
    EXPECT_TRUE(s.ReadWord(word));
    EXPECT_EQ(word, 0x1234);
    EXPECT_FALSE(s.ReadWord(word));  // one byte left
    EXPECT_EQ(word, 0x0056);
    std::uint8_t buffer[4] = {};
    // With the position at the end, ReadBytes has nothing to return and fails. From offset 1 it
    // succeeds with the two remaining bytes.
    EXPECT_FALSE(s.ReadBytes(buffer, 4));
    s.SeekTo(1);
    EXPECT_TRUE(s.ReadBytes(buffer, 4));  // at least one byte
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x56);
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. A target before
// 0, or origin 3, leaves the position at 100. Seeking past the end is allowed: 5000 + 100 gives
// 5100.
TEST(TCFileStream, SeekOriginsAndSizes) {
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& s = file.Root().CreateStream("Workbook");
    std::vector<std::uint8_t> data(5000, 7);
    s.Write(data.data(), 5000);
    struct Case {
        std::int32_t offset;
        int origin;
        std::uint32_t position;
    };
    // Each from position 100: a failed seek leaves the position and returns it.
    for (const Case& c : std::initializer_list<Case>{{10, 0, 10},
                                                     {10, 1, 110},
                                                     {-10, 2, 4990},
                                                     {-101, 1, 100},
                                                     {-1, 0, 100},
                                                     {0, 3, 100},
                                                     {100, 2, 5100}}) {
        SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
        s.SeekTo(100);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.position);
        EXPECT_EQ(s.GetPosition(), c.position);
    }
    // GetSize keeps the position.
    s.SeekTo(123);
    EXPECT_EQ(s.GetSize(), 5000u);
    EXPECT_EQ(s.GetPosition(), 123u);
}

TEST(TCFileStream, SeekToAPositionNotReached) {
    // Positions go to the platform as signed 32-bit offsets: 2 GB and beyond are never reached.
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& s = file.Root().CreateStream("Workbook");
    // 0x7FFFFFFF is accepted. One more throws ECFileError code 6 and leaves the position where it
    // was.
    s.SeekTo(0x7FFFFFFF);
    EXPECT_EQ(s.GetPosition(), 0x7FFFFFFFu);
    EXPECT_CFILE_ERROR(s.SeekTo(0x80000000u), 6, "Can not set stream position");
    EXPECT_EQ(s.GetPosition(), 0x7FFFFFFFu);
}

// A null buffer moves nothing in either direction, and the stream stays at size 0.
TEST(TCFileStream, NoBufferNoTransfer) {
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& s = file.Root().CreateStream("Workbook");
    EXPECT_EQ(s.Write(nullptr, 10), 0u);
    EXPECT_EQ(s.Read(nullptr, 10), 0u);
    EXPECT_FALSE(s.ReadBytes(nullptr, 10));
    EXPECT_EQ(s.GetSize(), 0u);
}

}  // namespace
