// TMSOBLIP: one stored picture of the drawing group's picture store ([MS-ODRAW] OfficeArtFBSE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// Bytes are kept normalised: JPEG and PNG as the whole file; a DIB without its 14-byte file header when
// built for writing, and behind the pseudo header "BM", 0x4B and 11 zero bytes when read; an EMF or WMF
// body (identifier, metafile header, data) as stored in the file, behind the 10-byte marker (eight 0xFF,
// the type, 0xFF) when read.
class TMSOBLIP {
public:
    std::vector<std::uint8_t> Data;
    std::u16string FileName;  // empty for a picture from a stream or read from a file
    std::int32_t RefCount = 0;
    std::int32_t Width = 0;  // pixels
    std::int32_t Height = 0;
    std::uint8_t BlipType = 0;  // 2 EMF, 3 WMF, 5 JPEG, 6 PNG, 7 DIB
    bool Empty = false;         // the file declared no bytes, or a type this library does not keep
    // A picture that only a kept shape of a read file shows: its OfficeArtFBSE record as read, written
    // back as it is but for the reference count.
    std::vector<std::uint8_t> Entry;
};

}  // namespace xls
