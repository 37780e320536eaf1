// MD5 and RC4 against their published test vectors (RFC 1321 A.5, RFC 6229 and the classic RC4 triples).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.hpp"
#include "xls/biff/md5.hpp"
#include "xls/biff/rc4.hpp"

namespace xls {
namespace {

using test_support::ascii;
using test_support::from_hex;
using test_support::to_hex;

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        std::string message;
        std::string digest;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", "d41d8cd98f00b204e9800998ecf8427e"},
             {"a", "0cc175b9c0f1b6a831c399e269772661"},
             {"abc", "900150983cd24fb0d6963f7d28e17f72"},
             {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
             {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
             {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
              "d174ab98d277d9f5a5611c2c9f419d9f"},
             {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
              "57edf4a22be3c955ac49da2e2107b67a"}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(to_hex(md5(ascii(c.message))), c.digest);
    }
}

// Lengths around the 56-byte padding limit and the 64-byte block, where the length field moves into an
// extra block; digests from Python's hashlib.
TEST(Md5, PaddingAroundBlockBoundaries) {
    struct Case {
        std::size_t length;
        std::string digest;
    };
    for (const Case& c : std::initializer_list<Case>{{55, "ef1772b6dff9a122358552954ad0df65"},
                                                     {56, "3b0c8ac703f828b04c6c197006d17218"},
                                                     {63, "b06521f39153d618550606be297466d5"},
                                                     {64, "014842d480b571495a4a0363793f7367"},
                                                     {65, "c743a45e0d2e6a95cb859adae0248435"},
                                                     {127, "020406e1d05cdc2aa287641f7ae2cc39"},
                                                     {128, "e510683b3f5ffe4093d021808bc6ff70"},
                                                     {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"}}) {
        SCOPED_TRACE(c.length);
        const std::vector<std::uint8_t> message = ascii(std::string(c.length, 'a'));
        EXPECT_EQ(to_hex(md5(message)), c.digest);
        // The same message fed in uneven pieces, crossing the buffered block at every offset.
        Md5 hash;
        for (std::size_t at = 0, piece = 1; at < message.size(); at += piece, piece = piece % 13 + 1)
            hash.update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
        EXPECT_EQ(to_hex(hash.finish()), c.digest);
    }
}

TEST(Md5, StartsOverAfterFinish) {
    Md5 hash;
    hash.update(ascii("abc"));
    hash.finish();
    EXPECT_EQ(to_hex(hash.finish()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Rc4, ClassicVectors) {
    struct Case {
        std::string key;
        std::string plaintext;
        std::string ciphertext;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                                     {"Wiki", "pedia", "1021bf0420"},
                                     {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"}}) {
        SCOPED_TRACE(c.key);
        std::vector<std::uint8_t> data = ascii(c.plaintext);
        Rc4(ascii(c.key)).apply(data);
        EXPECT_EQ(to_hex(data), c.ciphertext);
        Rc4(ascii(c.key)).apply(data);  // the same key stream decrypts
        EXPECT_EQ(std::string(data.begin(), data.end()), c.plaintext);
    }
}

// RFC 6229 key streams at offsets 0, 16, 1008 and 1024: the last two sit on either side of the 1024-byte
// boundary at which the workbook encryption re-keys.
TEST(Rc4, Rfc6229KeyStreams) {
    struct Case {
        std::string key;
        std::size_t offset;
        std::string stream;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
             {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
             {"0102030405", 1008, "45129048e6a0ed0b56b490338f078da5"},
             {"0102030405", 1024, "30abbcc7c20b01609f23ee2d5f6bb7df"},
             {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
             {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
             {"0102030405060708090a0b0c0d0e0f10", 1008, "e7a72574f8782ae26aabcf9ebcd66065"},
             {"0102030405060708090a0b0c0d0e0f10", 1024, "bdf0324e6083dcc6d3cedd3ca8c53c16"}}) {
        SCOPED_TRACE(c.key + " @ " + std::to_string(c.offset));
        const std::vector<std::uint8_t> key = from_hex(c.key);
        // Skipping and applying must keep the same position in the key stream.
        Rc4 skipped(key);
        skipped.skip(c.offset);
        std::vector<std::uint8_t> out(16);
        skipped.apply(out);
        EXPECT_EQ(to_hex(out), c.stream);

        Rc4 whole(key);
        std::vector<std::uint8_t> zeros(c.offset + 16);
        std::vector<std::uint8_t> stream(zeros.size());
        whole.apply(zeros, stream);
        EXPECT_EQ(to_hex(std::span(stream).subspan(c.offset)), c.stream);
    }
}

}  // namespace
}  // namespace xls
