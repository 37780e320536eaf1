// HLINK: the hyperlink object of [MS-OSHARED] 2.3.7.1 after a cell range, decoded into the text and kind
// the model keeps with each cell of the range.
#include <algorithm>
#include <array>
#include <string>

#include "xls/basics/code_page.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/reader.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// {79EAC9E0-BAF9-11CE-8C82-00AA004BA90B} and {00000303-0000-0000-C000-000000000046}, as stored.
constexpr Guid kUrlMoniker{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                           0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr Guid kFileMoniker{0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// [MS-OSHARED] 2.3.7 flags.
constexpr std::uint32_t kHasMoniker = 0x01;
constexpr std::uint32_t kHasLocation = 0x08;
constexpr std::uint32_t kHasDisplayName = 0x10;
constexpr std::uint32_t kHasFrameName = 0x80;
constexpr std::uint32_t kMonikerSavedAsString = 0x100;

constexpr std::uint8_t kKindUrl = 1;
constexpr std::uint8_t kKindFile = 2;
constexpr std::uint8_t kKindUnc = 3;
constexpr std::uint8_t kKindPlace = 4;

[[noreturn]] void fail() {
    throw EXLSError(16);
}

std::uint32_t read_dword(TEasyStream& body) {
    std::uint32_t value = 0;
    if (!body.ReadDWord(value)) fail();
    return value;
}

// UTF-16 units up to the first 0 unit.
std::u16string units_to_text(TEasyStream& body, std::size_t units) {
    if (units > body.Remaining() / 2) fail();
    std::u16string text(units, u'\0');
    for (char16_t& unit : text) {
        std::uint16_t value = 0;
        body.ReadWord(value);
        unit = static_cast<char16_t>(value);
    }
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    return text;
}

// HyperlinkString: a character count (terminator included) and the UTF-16 characters.
std::u16string hyperlink_string(TEasyStream& body) {
    return units_to_text(body, read_dword(body));
}

std::u16string url_moniker(TEasyStream& body) {
    // The byte length covers the string and, in newer files, a serial GUID and flags after it.
    const std::uint32_t length = read_dword(body);
    if (length > body.Remaining()) fail();
    const std::size_t end = body.Position() + length;
    std::u16string text = units_to_text(body, length / 2);
    body.Seek(static_cast<std::int64_t>(end), SeekFrom::Begin);
    return text;
}

std::u16string file_moniker(TEasyStream& body) {
    // [MS-OSHARED] 2.3.7.8 FileMoniker: cAnti, the ANSI path, endServer, version, 20 reserved bytes, then
    // optionally the Unicode path.
    std::uint16_t anti = 0;
    if (!body.ReadWord(anti)) fail();
    const std::uint32_t ansi_length = read_dword(body);
    std::string ansi;
    if (!body.ReadBytes(ansi_length, ansi)) fail();
    if (const std::size_t end = ansi.find('\0'); end != std::string::npos) ansi.resize(end);
    std::u16string path = to_utf16(ansi);
    body.Skip(24);
    if (body.Remaining() < 4) fail();
    const std::uint32_t unicode_size = read_dword(body);
    if (unicode_size == 0) return path;
    const std::uint32_t unicode_bytes = read_dword(body);
    body.Skip(2);
    std::u16string unicode = units_to_text(body, unicode_bytes / 2);
    return unicode.size() >= path.size() ? unicode : path;
}

}  // namespace

void TXLSReader::read_hyperlink() {
    TSheet* sheet = current_sheet();
    if (sheet == nullptr) return;
    TEasyStream& body = data();
    if (body.Size() < 32) fail();
    std::uint16_t first_row = 0;
    std::uint16_t last_row = 0;
    std::uint16_t first_column = 0;
    std::uint16_t last_column = 0;
    body.ReadWord(first_row);
    body.ReadWord(last_row);
    body.ReadWord(first_column);
    body.ReadWord(last_column);
    body.Seek(28, SeekFrom::Begin);  // the standard link's class identifier and version
    const std::uint32_t flags = read_dword(body);
    std::uint8_t kind = (flags & kMonikerSavedAsString) != 0 ? kKindUnc
                        : (flags & kHasMoniker) != 0         ? kKindUrl
                                                             : kKindPlace;
    // The display name is there whenever its flag is set ([MS-OSHARED] 2.3.7.1); it is not kept.
    if ((flags & kHasDisplayName) != 0) hyperlink_string(body);
    if ((flags & kHasFrameName) != 0) hyperlink_string(body);
    std::u16string text;
    if (kind == kKindUrl) {
        Guid moniker{};
        if (!body.ReadBytes(moniker)) fail();
        if (moniker == kUrlMoniker) {
            text = url_moniker(body);
        } else if (moniker == kFileMoniker) {
            kind = kKindFile;
            text = file_moniker(body);
        } else {
            fail();
        }
    } else if (kind == kKindUnc) {
        text = hyperlink_string(body);
    }
    // The location follows the moniker: a place in the workbook alone, or a place inside the target of a
    // URL or file, which the model keeps after a "#" as the link is typed.
    if ((flags & kHasLocation) != 0) {
        std::u16string location = hyperlink_string(body);
        if (kind == kKindPlace)
            text = std::move(location);
        else if (!location.empty())
            text.append(u"#").append(location);
    }
    if (text.empty()) return;
    if (first_row > last_row || first_column > last_column || first_column > 255) return;
    last_column = std::min<std::uint16_t>(last_column, 255);
    charge_range_cells(std::uint64_t{last_row - first_row + 1u} * (last_column - first_column + 1u));
    for (std::uint32_t row = first_row; row <= last_row; ++row)
        for (std::uint32_t column = first_column; column <= last_column; ++column) {
            TCell& cell = sheet->Cells().Cell(row, column);
            cell.SetHyperlink(std::u16string_view(text));
            cell.SetHyperlinkKind(kind);
        }
}

}  // namespace xls
