// Shapes of a sheet's drawing that the model does not hold (charts, text boxes, autoshapes, form
// controls, groups), kept as read to be written back with the sheet's pictures and comments: the
// shape's OfficeArt container, the BIFF records that stood between its pieces (OBJ, TXO and its
// CONTINUE records, a chart's substream), and the pictures it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/drawing/mso_shape.hpp"
#include "xls/model/attachment.hpp"
#include "xls/model/kept_records.hpp"

namespace xls {

class TSheet;

// One BIFF record of a sheet's drawing, whole: the record layer (xls/biff) cuts data longer than one
// record into CONTINUE records. A TXO also carries its text and formatting runs, which the record layer
// writes after it in CONTINUE records of their own.
struct DrawingRecord {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> data;
    std::u16string text{};
    std::vector<std::uint8_t> runs{};
    bool operator==(const DrawingRecord&) const = default;
};

// A BIFF record that stood after the first `at` bytes of the shape's container.
struct KeptClientRecord {
    std::size_t at = 0;
    DrawingRecord record;
};

// A picture of the read file's store that a kept shape shows: its OfficeArtFBSE record, whole, and the
// picture bytes as the store keeps them (TMSOBLIP::Data), so that the picture the model also holds is
// written once.
struct KeptPicture {
    std::vector<std::uint8_t> entry;
    std::vector<std::uint8_t> data;
    std::uint8_t type = 0;
};

struct KeptShape {
    // The OfficeArtSpContainer, or the OfficeArtSpgrContainer of a group, with its header. Its picture
    // references hold 1-based positions in the sheet's KeptPicture list.
    std::vector<std::uint8_t> art;
    std::vector<KeptClientRecord> clients;
    // The object type of the shape's first OBJ ([MS-XLS] 2.5.143 ot: 5 chart, 6 text box, 20 list
    // box...), -1 without one.
    std::int32_t object_type = -1;
    bool operator==(const KeptShape&) const = default;
};

// The kept shapes of one sheet, owned by the sheet through its drawing attachment.
class TKeptShapes : public ModelAttachment {
public:
    void Clear() override {
        shapes.clear();
        pictures.clear();
    }
    std::vector<KeptShape> shapes;
    std::vector<KeptPicture> pictures;
};

TKeptShapes& SheetKeptShapes(TSheet& sheet);
const TKeptShapes* FindSheetKeptShapes(const TSheet& sheet);

namespace kept_art {

// An OfficeArt record inside a container's bytes: header fields and where its data starts.
struct ArtRecord {
    std::uint16_t version = 0;
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::size_t data = 0;    // offset of the data in the bytes
    std::size_t length = 0;  // data length, cut to the bytes there are
};

// Visits every record of the bytes in order, containers (version 0xF) before what they hold.
void Walk(std::span<const std::uint8_t> art, const std::function<void(const ArtRecord&)>& visit);

// The picture references of the shape's property tables (pib, fillBlip and the line fill BLIPs, not
// complex): offsets of their 4-byte values in the bytes.
std::vector<std::size_t> PictureReferences(std::span<const std::uint8_t> art);

// Offsets of the FSP spid fields and of the properties that name another shape (hspMaster, hspNext).
std::vector<std::size_t> ShapeIdFields(std::span<const std::uint8_t> art);

// The offsets of the OfficeArtClientAnchor records' data (flags, then eight 16-bit cell values).
std::vector<std::size_t> ClientAnchors(std::span<const std::uint8_t> art);

// Moves a cell anchor by the edits in order as merged areas move; false when an edit deletes all the
// rows or all the columns it spans.
bool MoveAnchor(ClientAnchor& anchor, const std::vector<SheetEdit>& edits);

}  // namespace kept_art

}  // namespace xls
