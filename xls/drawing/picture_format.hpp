// Type detection, measuring and normalisation of a picture file before it enters the picture store.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace xls {

struct PictureData {
    std::uint8_t blip_type = 0;  // 2 EMF, 3 WMF, 5 JPEG, 6 PNG, 7 DIB
    std::int32_t width = 0;      // natural size in pixels
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;  // as the BLIP carries them (see TMSOBLIP)
};

// Detects the type from the first bytes, later tests winning: "BM" at 0 is a DIB, "JFIF" at 6 a JPEG,
// "PNG" at 1 a PNG, eight 0xFF then 3, 0xFF a WMF body and eight 0xFF then 2, 0xFF an EMF body (the marked
// form in which read metafiles travel); a metafile file itself ([MS-EMF] header record, [MS-WMF]
// placeable header) is recognised last. Raises std::runtime_error "Unsupported image file format" for
// anything else or a file too short for its header, "Invalid JPEG file format" for a JPEG without a
// frame header.
PictureData load_picture(std::span<const std::uint8_t> file);

}  // namespace xls
