// TXFRecord: the byte string the XF table compares.
#include "xls/formats/xf_record.hpp"

#include "platform/byte_order.hpp"

namespace xls {
namespace {

// Two 16-bit indices, nine single bytes, four border colours, four border styles and four flags
// make 25 bytes, the only length FromBytes accepts.
constexpr std::size_t kXFBytes = 4 + 9 + 4 + 4 + 4;

}  // namespace

std::string TXFRecord::Bytes() const {
    std::string out;
    out.reserve(kXFBytes);
    auto push = [&](std::uint8_t b) { out.push_back(static_cast<char>(b)); };
    // The indices go little-endian, low byte first, which is how FromBytes rebuilds them from
    // bytes 0 to 3.
    for (std::uint16_t word : {FontIndex, FormatIndex}) platform::append_le16(out, word);
    for (std::uint8_t b :
         {HAlign, VAlign, Rotation, WrapText, FillPattern, PatternColor, FillColor, ExtraFlag, Indent}) {
        push(b);
    }
    for (std::uint8_t b : BorderColor) push(b);
    for (std::uint8_t b : BorderStyle) push(b);
    push(IsStyleXF);
    push(Locked);
    push(ShrinkToFit);
    push(FormulaHidden);
    return out;
}

TXFRecord TXFRecord::FromBytes(std::string_view bytes) {
    TXFRecord xf;
    // Any other length returns the defaults instead of reading past the end.
    if (bytes.size() != kXFBytes) return xf;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    xf.FontIndex = static_cast<std::uint16_t>(byte(0) | (byte(1) << 8));
    xf.FormatIndex = static_cast<std::uint16_t>(byte(2) | (byte(3) << 8));
    xf.HAlign = byte(4);
    xf.VAlign = byte(5);
    xf.Rotation = byte(6);
    xf.WrapText = byte(7);
    xf.FillPattern = byte(8);
    xf.PatternColor = byte(9);
    xf.FillColor = byte(10);
    xf.ExtraFlag = byte(11);
    xf.Indent = byte(12);
    // Colours sit at bytes 13 to 16 and styles at 17 to 20, as Bytes writes all colours before the
    // styles.
    for (std::size_t i = 0; i < 4; ++i) {
        xf.BorderColor[i] = byte(13 + i);
        xf.BorderStyle[i] = byte(17 + i);
    }
    // The four flags follow at bytes 21 to 24, in the order Bytes writes them.
    xf.IsStyleXF = byte(21);
    xf.Locked = byte(22);
    xf.ShrinkToFit = byte(23);
    xf.FormulaHidden = byte(24);
    return xf;
}

}  // namespace xls
