// The HLINK data of a cell's hyperlink: the standard link object of [MS-OSHARED] 2.3.7.1 with a URL
// moniker, a file moniker, a UNC path or a place in this workbook.
#include <array>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/writer.hpp"

namespace xls {

namespace {

// {79EAC9D0-BAF9-11CE-8C82-00AA004BA90B}, {79EAC9E0-...} and {00000303-0000-0000-C000-000000000046} as
// stored: the first three fields little-endian.
constexpr std::array<std::uint8_t, 16> kStdLink{0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<std::uint8_t, 16> kURLMoniker{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                   0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<std::uint8_t, 16> kFileMoniker{0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

enum Kind : std::uint8_t { kURL = 1, kFile = 2, kUNC = 3, kPlace = 4 };

std::uint8_t kind_of_text(std::u16string_view lower) {
    if (lower.find(u'!') != std::u16string_view::npos) return kPlace;
    if (lower.starts_with(u"\\\\")) return kUNC;
    if (lower.starts_with(u"http") || lower.find(u'@') != std::u16string_view::npos ||
        (lower.find(u':') == std::u16string_view::npos && lower.find(u'\\') == std::u16string_view::npos))
        return kURL;
    return kFile;
}

class Body {
public:
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void byte(std::uint8_t v) { out_.push_back(v); }
    void word(std::uint16_t v) { platform::append_le16(out_, v); }
    void dword(std::uint32_t v) { platform::append_le32(out_, v); }
    void text(std::u16string_view t) {
        for (char16_t c : t) word(c);
    }
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> hyperlink_body(std::u16string_view text, std::uint8_t kind) {
    if (text.empty()) return {};
    const std::u16string lower = lower_case(text);
    if (kind == 0) kind = kind_of_text(lower);
    std::uint32_t flags = 0;
    switch (kind) {
        case kURL:
            flags = 0x03;
            break;
        case kFile:
            flags = lower.find(u':') == std::u16string::npos ? 0x01 : 0x03;
            break;
        case kUNC:
            flags = 0x103;
            break;
        case kPlace:
            flags = 0x08;
            break;
        default:
            return {};
    }
    // A URL or file with a "#" names a place inside its target: the moniker takes the part before it,
    // the location ([MS-OSHARED] 2.3.7.1 hyperlink.location) the part after.
    std::u16string_view location;
    if (kind == kURL || kind == kFile || kind == kUNC) {
        if (const std::size_t hash = text.find(u'#'); hash != std::u16string_view::npos) {
            location = text.substr(hash + 1);
            text = text.substr(0, hash);
            flags |= 0x08;
        }
    }
    const auto bytes_of_text = static_cast<std::uint32_t>(2 * text.size());
    Body body;
    body.bytes(kStdLink);
    body.dword(2);
    body.dword(flags);
    if (kind == kURL) {
        body.bytes(kURLMoniker);
        body.dword(bytes_of_text + 2);
        body.text(text);
        body.word(0);
    } else if (kind == kFile) {
        body.bytes(kFileMoniker);
        body.word(0);   // no parent directories
        body.dword(1);  // the 8-bit path: its terminator only
        body.byte(0);
        body.word(0xFFFF);
        body.word(0xDEAD);
        for (int i = 0; i < 20; ++i) body.byte(0);
        body.dword(bytes_of_text + 6);
        body.dword(bytes_of_text);
        body.word(3);
        body.text(text);
    } else {
        body.dword(static_cast<std::uint32_t>(text.size() + 1));
        body.text(text);
        body.word(0);
    }
    if ((flags & 0x08) != 0 && kind != kPlace) {
        body.dword(static_cast<std::uint32_t>(location.size() + 1));
        body.text(location);
        body.word(0);
    }
    return body.take();
}

}  // namespace xls
