// Encoding and decoding of the file names that SUPBOOK records carry.
#include "xls/links/virtual_path.hpp"

namespace xls {

namespace {

constexpr char16_t kVolumeOrUnc = 0x0001;    // a drive letter follows, or "@" for a UNC path
constexpr char16_t kSameVolume = 0x0002;     // the path starts at the root of the same drive
constexpr char16_t kDownDirectory = 0x0003;  // a path separator

bool is_blank(char16_t c) {
    return c <= u' ';
}

bool is_ascii_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

// Trims leading and trailing units at or below a space, control units included, then maps "\\" to
// 0x0001 "@" and each other "\" to 0x0003.
std::u16string encode_file_name(std::u16string_view file_name) {
    while (!file_name.empty() && is_blank(file_name.front())) file_name.remove_prefix(1);
    while (!file_name.empty() && is_blank(file_name.back())) file_name.remove_suffix(1);

    std::u16string units;
    for (std::size_t i = 0; i < file_name.size(); ++i) {
        if (file_name[i] == u'\\' && i + 1 < file_name.size() && file_name[i + 1] == u'\\') {
            units += kVolumeOrUnc;
            units += u'@';
            ++i;
        } else if (file_name[i] == u'\\') {
            units += kDownDirectory;
        } else {
            units += file_name[i];
        }
    }
    if (units.size() >= 2 && units[1] == u':') {
        const char16_t drive = units[0];
        // Example: "C:\dir" has become "C:" 0x0003 "dir"; dropping three units gives 0x0001
        // "Cdir", and the final prefix makes 0x0001 0x0001 "Cdir". "C:" without a separator drops
        // only two units.
        const std::size_t rest = units.size() > 2 && units[2] == kDownDirectory ? 3 : 2;
        units = std::u16string{kVolumeOrUnc, drive} + units.substr(rest);
    }
    // A text with "|" returns without the 0x0001 prefix, each "|" turned into 0x0003; ReadSupBook
    // turns 0x0003 back into "|" for 8-bit names.
    if (units.find(u'|') != std::u16string::npos) {
        for (char16_t& unit : units) {
            if (unit == u'|') unit = kDownDirectory;
        }
        return units;
    }
    return kVolumeOrUnc + units;
}

std::u16string decode_file_name(std::u16string_view encoded) {
    // Only a leading 0x0001 marks an encoded name; any other text is returned as it came.
    if (encoded.empty() || encoded.front() != kVolumeOrUnc) return std::u16string(encoded);
    encoded.remove_prefix(1);
    std::u16string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t unit = encoded[i];
        // Both the same-volume mark and the separator become a backslash.
        if (unit == kSameVolume || unit == kDownDirectory) {
            name += u'\\';
        } else if (unit == kVolumeOrUnc && i + 1 < encoded.size() && encoded[i + 1] == u'@') {
            name += u"\\\\";
            ++i;
        } else if (unit == kVolumeOrUnc && i + 1 < encoded.size() && is_ascii_letter(encoded[i + 1])) {
            name += encoded[i + 1];
            name += u":\\";
            ++i;
        } else {
            name += unit;
        }
    }
    // A name that ends in a separator loses the trailing backslash that this produced.
    if (!name.empty() && name.back() == u'\\') name.pop_back();
    return name;
}

}  // namespace xls
