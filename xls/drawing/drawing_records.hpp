// Numbers of the drawing layer's records: the Office drawing ("Escher") records of [MS-ODRAW] 2.2, the
// picture (BLIP) types and the OBJ sub-records. The BIFF8 records that carry them are numbered in
// xls/basics/record_types.hpp with all the others.
#pragma once

#include <cstdint>

namespace xls::drawing_records {

// [MS-ODRAW] record types. 0xF000-0xF005 are containers.
inline constexpr std::uint16_t kDggContainer = 0xF000;
inline constexpr std::uint16_t kBStoreContainer = 0xF001;
inline constexpr std::uint16_t kDgContainer = 0xF002;
inline constexpr std::uint16_t kSpgrContainer = 0xF003;
inline constexpr std::uint16_t kSpContainer = 0xF004;
inline constexpr std::uint16_t kLastContainer = 0xF005;
inline constexpr std::uint16_t kFDGG = 0xF006;
inline constexpr std::uint16_t kFBSE = 0xF007;
inline constexpr std::uint16_t kFDG = 0xF008;
inline constexpr std::uint16_t kFSPGR = 0xF009;
inline constexpr std::uint16_t kFSP = 0xF00A;
inline constexpr std::uint16_t kFOPT = 0xF00B;
inline constexpr std::uint16_t kClientTextbox = 0xF00D;
inline constexpr std::uint16_t kClientAnchor = 0xF010;
inline constexpr std::uint16_t kClientData = 0xF011;
inline constexpr std::uint16_t kBlipFirst = 0xF018;  // the embedded BLIP record is 0xF018 + BLIP type
inline constexpr std::uint16_t kSplitMenuColors = 0xF11E;

// Shape types (the FSP instance) that the reader keeps.
inline constexpr std::uint16_t kShapePictureFrame = 75;
inline constexpr std::uint16_t kShapeTextBox = 202;

// Property identifiers ([MS-ODRAW] 2.3).
inline constexpr std::uint16_t kPropPib = 0x0104;

// BLIP types ([MS-ODRAW] 2.4.1 MSOBLIPTYPE).
inline constexpr std::uint8_t kBlipEMF = 2;
inline constexpr std::uint8_t kBlipWMF = 3;
inline constexpr std::uint8_t kBlipJPEG = 5;
inline constexpr std::uint8_t kBlipPNG = 6;
inline constexpr std::uint8_t kBlipDIB = 7;

// OBJ common-object sub-record ([MS-XLS] 2.5.143 FtCmo) and the object types the reader keeps.
inline constexpr std::uint16_t kFtCmo = 0x15;
inline constexpr std::uint16_t kObjectChart = 5;
inline constexpr std::uint16_t kObjectPicture = 8;
inline constexpr std::uint16_t kObjectComment = 25;

}  // namespace xls::drawing_records
