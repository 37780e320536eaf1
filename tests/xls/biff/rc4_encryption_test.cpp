// Key derivation, block keys and the password verifier of [MS-OFFCRYPTO] 2.3.6, with reference values
// from msoffcrypto-tool (its documented example and its _makekey), an implementation independent of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/bytes.hpp"
#include "support/expect_error.hpp"
#include "xls/biff/md5.hpp"
#include "xls/biff/rc4.hpp"
#include "xls/biff/rc4_encryption.hpp"

namespace xls {
namespace {

using test_support::from_hex;
using test_support::to_hex;

// Parses hex into a fixed array: bytes beyond N are dropped, and a shorter input leaves the tail
// zero.
template <std::size_t N>
std::array<std::uint8_t, N> array_of(std::string_view hex) {
    std::array<std::uint8_t, N> out{};
    const std::vector<std::uint8_t> bytes = from_hex(hex);
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// The FILEPASS header of msoffcrypto-tool's example for the password "password1".
const Rc4Salt kSalt = array_of<16>("e8eea557c116c12a931a238b139cc036");
// The stored verifier and its hash that follow the salt in that header; CheckPassword must accept
// "password1" against all three.
const std::array<std::uint8_t, 16> kEncryptedVerifier = array_of<16>("c9e997d454973d310bb1ba701426837e");
const std::array<std::uint8_t, 16> kEncryptedVerifierHash = array_of<16>("b1de178f07e989c44dae5e4cf96ac407");

TEST(Rc4Encryption, BlockKeysMatchReference) {
    struct Case {
        std::u16string password;
        std::string salt;
        std::uint32_t block;
        std::string key;
    };
    // Blocks 0, 1 and 2 are consecutive keys for one password and salt, and the two large block
    // numbers check that all four bytes of the block number change the key.
    for (const Case& c : std::initializer_list<Case>{
             {u"password1", "e8eea557c116c12a931a238b139cc036", 0, "202bd38fc65f00857d07e8b054c4c7eb"},
             {u"password1", "e8eea557c116c12a931a238b139cc036", 1, "8dfe323c01b2e31f8b81bc96cde3d009"},
             {u"password1", "e8eea557c116c12a931a238b139cc036", 2, "27f5e8c3687c8ebbf14fb3fd9af5a56e"},
             // the block number is 4 bytes, little-endian
             {u"password1", "e8eea557c116c12a931a238b139cc036", 0x12345678,
              "30bc01ad9ae03ee7a3cb2149a6013e10"},
             {u"password1", "e8eea557c116c12a931a238b139cc036", 0xFFFFFFFF,
              "c1b027e2e09b183bd9e2aff77ec7030b"},
             {u"", "00000000000000000000000000000000", 0, "628db724470abb83f85d90bb7f23255b"},
             {u"VelvetSweatshop", "000102030405060708090a0b0c0d0e0f", 0, "e0f0f3ab5b2c55a6fff6d99ae30691fb"},
             // characters above 0xFF: the password is hashed as UTF-16LE, not in a code page
             {u"пароль", "000102030405060708090a0b0c0d0e0f", 3, "250c804bd53426afe390ed2069668e87"}}) {
        SCOPED_TRACE(std::to_string(c.block) + " " + c.salt);
        // The intermediate key depends only on password and salt; each block key comes from it and
        // the block number alone.
        const Rc4Key key = derive_intermediate_key(c.password, array_of<16>(c.salt));
        EXPECT_EQ(to_hex(derive_block_key(key, c.block)), c.key);
    }
}

TEST(Rc4Encryption, CheckPasswordAcceptsReferenceHeader) {
    Rc4Key key{};
    // On success CheckPassword writes the intermediate key into its last argument, and that key's
    // block-0 key matches the first reference case above.
    ASSERT_TRUE(CheckPassword(u"password1", kSalt, kEncryptedVerifier, kEncryptedVerifierHash, key));
    EXPECT_EQ(to_hex(derive_block_key(key, 0)), "202bd38fc65f00857d07e8b054c4c7eb");
}

TEST(Rc4Encryption, CheckPasswordRefusesOtherPasswordsAndKeepsKey) {
    // Near misses of the accepted password (missing digit, changed case, trailing space) plus the
    // empty one and another well-known password.
    for (const std::u16string password :
         {u"", u"password", u"Password1", u"password1 ", u"VelvetSweatshop"}) {
        SCOPED_TRACE(password.size());
        Rc4Key key{};
        // The 0xAB fill is a sentinel: a refused password must return false without writing any
        // byte of the output key.
        key.fill(0xAB);
        EXPECT_FALSE(CheckPassword(password, kSalt, kEncryptedVerifier, kEncryptedVerifierHash, key));
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0xAB; }));
    }
}

// The header as the writer makes it: the salt doubles as the stored verifier, and a reader that follows
// the standard (decrypt verifier, then hash, with one block-0 key stream) accepts it.
TEST(Rc4Encryption, MadeHeaderVerifiesTheStandardWay) {
    // Lengths from 0 up to the 15-character limit, including characters outside Latin-1.
    for (const std::u16string password : {u"", u"a", u"секрет", u"VelvetSweatshop", u"123456789012345"}) {
        SCOPED_TRACE(password.size());
        const EncryptionHeader header = MakeEncryptionHeader(password, kSalt);
        EXPECT_EQ(header.salt, kSalt);
        // The writer stores the salt itself as the encrypted verifier, so decrypting it yields 16
        // bytes whose MD5 the stored hash must hold.
        EXPECT_EQ(header.encrypted_verifier, kSalt);
        EXPECT_EQ(header.intermediate_key, derive_intermediate_key(password, kSalt));

        // One cipher serves both arrays, so the hash is decrypted with key-stream bytes 16 to 31,
        // continuing right after the verifier's 16.
        Rc4 cipher(derive_block_key(header.intermediate_key, 0));
        std::array<std::uint8_t, 16> verifier = header.encrypted_verifier;
        std::array<std::uint8_t, 16> verifier_hash = header.encrypted_verifier_hash;
        cipher.apply(verifier);
        cipher.apply(verifier_hash);
        EXPECT_EQ(md5(verifier), verifier_hash);

        Rc4Key key{};
        EXPECT_TRUE(CheckPassword(password, header.salt, header.encrypted_verifier,
                                  header.encrypted_verifier_hash, key));
        // Acceptance hands back the same intermediate key the header was built with, and a wrong
        // password is still refused afterwards.
        EXPECT_EQ(key, header.intermediate_key);
        EXPECT_FALSE(CheckPassword(u"wrong", header.salt, header.encrypted_verifier,
                                   header.encrypted_verifier_hash, key));
    }
}

// Without a salt argument MakeEncryptionHeader picks a fresh salt, so two calls with one password
// give different salts, and each header still verifies.
TEST(Rc4Encryption, RandomSaltDiffersPerHeader) {
    const EncryptionHeader first = MakeEncryptionHeader(u"pass");
    const EncryptionHeader second = MakeEncryptionHeader(u"pass");
    EXPECT_NE(first.salt, second.salt);
    Rc4Key key{};
    EXPECT_TRUE(
        CheckPassword(u"pass", second.salt, second.encrypted_verifier, second.encrypted_verifier_hash, key));
}

TEST(Rc4Encryption, PasswordOfSixteenCharactersIsRefused) {
    const std::u16string sixteen(16, u'x');
    // Every entry point that takes a password applies the same 15-character limit with the same
    // message, while 15 and 0 characters pass.
    const std::string message = "File protection password must have 0-15 characters.";
    EXPECT_RUNTIME_ERROR(MakeEncryptionHeader(sixteen), message);
    EXPECT_RUNTIME_ERROR(MakeEncryptionHeader(sixteen, kSalt), message);
    EXPECT_RUNTIME_ERROR(derive_intermediate_key(sixteen, kSalt), message);
    Rc4Key key{};
    EXPECT_RUNTIME_ERROR(CheckPassword(sixteen, kSalt, kEncryptedVerifier, kEncryptedVerifierHash, key),
                         message);
    EXPECT_NO_THROW(MakeEncryptionHeader(std::u16string(15, u'x')));
    EXPECT_NO_THROW(MakeEncryptionHeader(u""));
}

}  // namespace
}  // namespace xls
