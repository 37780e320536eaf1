// TEasyStream: typed little-endian reads and writes, their end-of-data behaviour, seeking and sizing.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "xls/basics/easy_stream.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using xls::SeekFrom;
using xls::TEasyStream;

// Writes one value of each width into an empty stream and checks that the bytes are little-endian
// and the position is at the end. It then reads them back through a second stream built over those
// same bytes.
TEST(EasyStream, WritesEachWidthLittleEndianAndReadsItBack) {
    // 1.5 as an IEEE 754 double is 0x3FF8000000000000; written low byte first, that is six zero
    // bytes followed by F8 3F.
    const Bytes expected{
        0x7F,                                            // byte
        0x34, 0x12,                                      // word 0x1234
        0x78, 0x56, 0x34, 0x12,                          // dword 0x12345678
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // double 1.5
        'a',  0x00, 0xFF,                                // bytes
    };
    TEasyStream s;
    s.WriteByte(0x7F);
    s.WriteWord(0x1234);
    s.WriteDWord(0x12345678);
    s.WriteDouble(1.5);
    // The string_view is given length 3 so the zero byte in the middle is written and not treated
    // as the end.
    s.WriteBytes(std::string_view("a\0\xFF", 3));
    EXPECT_EQ(s.Data(), expected);
    EXPECT_EQ(s.Position(), expected.size());

    // A stream built from existing bytes starts at position 0, ready to read them.
    TEasyStream r(expected);
    std::uint8_t b = 0;
    std::uint16_t w = 0;
    std::uint32_t d = 0;
    double f = 0;
    std::string text;
    EXPECT_TRUE(r.ReadByte(b));
    EXPECT_TRUE(r.ReadWord(w));
    EXPECT_TRUE(r.ReadDWord(d));
    EXPECT_TRUE(r.ReadDouble(f));
    EXPECT_TRUE(r.ReadBytes(3, text));
    EXPECT_EQ(b, 0x7F);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(text, std::string("a\0\xFF", 3));
    EXPECT_EQ(r.Remaining(), 0u);
}

// A typed read that finds fewer bytes than its width still uses up what is left, assembling those
// bytes low byte first, and then returns false. For example, {01 02 03} read as a dword yields
// 0x030201, the position ends at 3 and the result is false.
TEST(EasyStream, TypedReadAtEndOfDataReadsWhatIsLeftAndFails) {
    struct Case {
        Bytes data;
        int width;
        bool ok;
        std::uint64_t value;
        std::size_t position_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{0x34, 0x12}, 2, true, 0x1234, 2},
             {{0x34}, 2, false, 0x34, 1},  // a short read eats the rest
             {{}, 2, false, 0, 0},
             {{}, 1, false, 0, 0},
             {{0x01, 0x02, 0x03}, 4, false, 0x030201, 3},
             {{0xAA, 0xBB, 0xCC, 0xDD}, 4, true, 0xDDCCBBAA, 4},
             {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8}, 8, false, 0x00F8000000000000, 7},
         }) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.data) << " width " << c.width);
        TEasyStream s(c.data);
        std::uint64_t value = 0xDEADBEEF;
        bool ok = false;
        if (c.width == 1) {
            // The 0xEE fill starts every variable non-zero. The empty-data cases expect 0, which
            // shows that a failed read overwrites the whole variable.
            std::uint8_t v = 0xEE;
            ok = s.ReadByte(v);
            value = v;
        } else if (c.width == 2) {
            std::uint16_t v = 0xEEEE;
            ok = s.ReadWord(v);
            value = v;
        } else if (c.width == 4) {
            std::uint32_t v = 0xEEEEEEEE;
            ok = s.ReadDWord(v);
            value = v;
        } else {
            double v = 0;
            ok = s.ReadDouble(v);
            // The double is compared by its raw bits. In the 7-byte case F8 sits in the seventh
            // byte and the missing eighth byte counts as zero, giving 0x00F8000000000000.
            value = std::bit_cast<std::uint64_t>(v);
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(s.Position(), c.position_after);
    }
}

// Unlike the typed reads, ReadBytes is all or nothing. With 3 bytes left, a request for 4 empties
// out, keeps the position at 0 and returns false. A request for 0 bytes succeeds and also empties
// out.
TEST(EasyStream, ReadBytesReadsNothingWhenFewerRemain) {
    TEasyStream s(Bytes{1, 2, 3});
    std::string out = "stale";
    EXPECT_FALSE(s.ReadBytes(4, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(s.Position(), 0u);
    std::array<std::uint8_t, 4> four{};
    // The array overload takes its length from the array size, here 4, and likewise reads nothing.
    EXPECT_FALSE(s.ReadBytes(four));
    EXPECT_EQ(s.Position(), 0u);
    EXPECT_TRUE(s.ReadBytes(3, out));
    EXPECT_EQ(out, "\x01\x02\x03");
    EXPECT_TRUE(s.ReadBytes(0, out));
    EXPECT_EQ(out, "");
}

TEST(EasyStream, SeekClampsBeforeTheStartAndAllowsBeyondTheEnd) {
    struct Case {
        std::int64_t offset;
        SeekFrom origin;
        std::size_t position;
        std::size_t remaining;
    };
    // Every case first seeks to 1, so Current offsets count from 1. An End offset of int64 min
    // clamps to 0 rather than overflowing. A position past the end, such as 15, leaves 0
    // remaining.
    for (const Case& c : std::initializer_list<Case>{
             {2, SeekFrom::Begin, 2, 3},
             {-1, SeekFrom::End, 4, 1},
             {-2, SeekFrom::Current, 0, 5},  // from 1: before the start becomes 0
             {3, SeekFrom::Current, 4, 1},
             {10, SeekFrom::End, 15, 0},
             {std::numeric_limits<std::int64_t>::min(), SeekFrom::End, 0, 5},
         }) {
        TEasyStream s(Bytes{1, 2, 3, 4, 5});
        s.Seek(1, SeekFrom::Begin);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.position);
        EXPECT_EQ(s.Remaining(), c.remaining);
        std::uint8_t b = 0;
        // A byte can be read exactly when at least one byte remains after the seek.
        EXPECT_EQ(s.ReadByte(b), c.remaining > 0);
    }
    TEasyStream s(Bytes{1, 2, 3});
    // Skip moves from the current position and returns the new one. From 2, a skip of -5 clamps to
    // 0.
    EXPECT_EQ(s.Skip(2), 2u);
    EXPECT_EQ(s.Skip(-5), 0u);
}

TEST(EasyStream, WritingBeyondTheEndFillsTheGapWithZeros) {
    TEasyStream s(Bytes{1, 2});
    // The position is set two bytes past the end. The write that follows fills positions 2 and 3
    // with zeros before storing its own bytes.
    s.Seek(4, SeekFrom::Begin);
    s.WriteWord(0xBBAA);
    EXPECT_EQ(s.Data(), (Bytes{1, 2, 0, 0, 0xAA, 0xBB}));
    s.Seek(1, SeekFrom::Begin);
    s.WriteByte(9);  // overwrites in place
    EXPECT_EQ(s.Data(), (Bytes{1, 9, 0, 0, 0xAA, 0xBB}));
    // After the one-byte overwrite at 1, the position has moved past it to 2.
    EXPECT_EQ(s.Position(), 2u);
}

TEST(EasyStream, AWriteThatWouldPassTheLargestSizeIsRefused) {
    TEasyStream s;
    // The Current seeks add offsets: 2^63-1, then 2^64-2, then a sum beyond the range of size_t.
    // The position stops at size_t max (2^64-1) instead of wrapping.
    s.Seek(std::numeric_limits<std::int64_t>::max(), SeekFrom::Begin);
    s.Seek(std::numeric_limits<std::int64_t>::max(), SeekFrom::Current);
    s.Seek(std::numeric_limits<std::int64_t>::max(), SeekFrom::Current);
    EXPECT_EQ(s.Position(), std::numeric_limits<std::size_t>::max());
    try {
        // A 2-byte write at that position would need a size larger than size_t can hold. It throws
        // length_error with this exact text, and the stream is left empty.
        s.WriteWord(1);
        ADD_FAILURE() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(
            e.what(),
            "TEasyStream: a write of 2 bytes at position 18446744073709551615 passes the largest size");
    }
    EXPECT_EQ(s.Size(), 0u);
}

// SetSize pads a larger size with zeros and keeps the position. A smaller size pulls a position
// beyond it back to the new end. TakeData hands over the bytes and leaves the stream empty at
// position 0.
TEST(EasyStream, SetSizeClearAndTakeData) {
    TEasyStream s(Bytes{1, 2, 3, 4});
    s.Seek(3, SeekFrom::Begin);
    s.SetSize(6);
    EXPECT_EQ(s.Data(), (Bytes{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(s.Position(), 3u);
    s.SetSize(2);  // the position lay beyond the new end
    EXPECT_EQ(s.Position(), 2u);
    EXPECT_EQ(s.Data(), (Bytes{1, 2}));
    EXPECT_EQ(s.TakeData(), (Bytes{1, 2}));
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Position(), 0u);
    s.WriteByte(7);
    s.Clear();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Position(), 0u);
}

// Read copies as many bytes as remain, up to the array size, and returns that count; the rest of
// the array is left as it was. From a position past the end it copies nothing and leaves the
// position at 10.
TEST(EasyStream, ReadCopiesUpToWhatRemains) {
    TEasyStream s(Bytes{1, 2, 3});
    std::array<std::uint8_t, 5> out{};
    s.Seek(1, SeekFrom::Begin);
    EXPECT_EQ(s.Read(out), 2u);
    EXPECT_EQ(out, (std::array<std::uint8_t, 5>{2, 3, 0, 0, 0}));
    EXPECT_EQ(s.Read(out), 0u);
    s.Seek(10, SeekFrom::Begin);
    EXPECT_EQ(s.Read(out), 0u);
    EXPECT_EQ(s.Position(), 10u);
}

}  // namespace
