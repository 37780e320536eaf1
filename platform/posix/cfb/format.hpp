// The constants of the compound-document format ([MS-CFB] 2.1-2.6), the error a damaged or misused
// document raises, and the rules for entry names.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::cfb {

// Raised for a document that cannot be read (damaged, truncated, not a compound document) and for an
// operation the document refuses (a name too long, a stream too large). The text names what was expected,
// what was found and where.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special values of FAT entries and sector numbers ([MS-CFB] 2.1).
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// The "no entry" value of the sibling and child links of the directory.
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kHeaderDifatEntries = 109;
inline constexpr std::size_t kDirectoryEntrySize = 128;
inline constexpr std::uint32_t kMiniSectorSize = 64;
// Streams shorter than this live in the mini stream ([MS-CFB] 2.2, Mini Stream Cutoff Size).
inline constexpr std::uint64_t kMiniStreamCutoff = 4096;
// 32 UTF-16 code units with the terminating zero.
inline constexpr std::size_t kMaxNameLength = 31;
// Version 3 keeps stream sizes in 32 bits ([MS-CFB] 2.6.3).
inline constexpr std::uint64_t kMaxVersion3StreamSize = 0xFFFFFFFFu;

enum class EntryType : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

// The order of siblings in a directory tree ([MS-CFB] 2.6.4): shorter names first, names of equal
// length by their upper-cased UTF-16 code units.
int compare_names(std::u16string_view a, std::u16string_view b);
bool names_equal(std::u16string_view a, std::u16string_view b);

// Empty when the name can be given to a new entry, else why not.
std::string name_problem(std::u16string_view name);

// The name in quotes, as UTF-8, for messages.
std::string quoted(std::u16string_view name);

}  // namespace platform::cfb
