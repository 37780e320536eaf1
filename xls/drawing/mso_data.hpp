// TMSOData: the drawing data of one read or one save - the picture store, the shapes of every sheet
// and the shape map - with the decoding and encoding of the drawing records ([MS-ODRAW], [MS-XLS]).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/basics/easy_stream.hpp"
#include "xls/drawing/kept_shapes.hpp"
#include "xls/drawing/mso_blip.hpp"
#include "xls/drawing/mso_shape.hpp"
#include "xls/drawing/mso_shape_comment.hpp"
#include "xls/drawing/mso_shape_image.hpp"
#include "xls/drawing/mso_shape_map.hpp"
#include "xls/drawing/picture_format.hpp"

namespace xls {

// A picture in the store: its position and natural size in pixels.
struct PictureRef {
    std::int32_t position = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class TMSOData {
public:
    TMSOData();
    ~TMSOData();
    TMSOData(const TMSOData&) = delete;
    TMSOData& operator=(const TMSOData&) = delete;

    // Reading. Malformed data raises EXLSError 15 ("Invalid data. Error in drawing stream.").
    // The concatenated MSODRAWINGGROUP data of the globals.
    void ReadDrawingGroup(std::span<const std::uint8_t> data);
    // One MSODRAWING record of a sheet.
    void ReadDrawing(std::span<const std::uint8_t> data, std::int32_t sheet);
    // An OBJ of a sheet: it belongs to the shape whose client data came just before it; the form
    // without a sheet takes the sheet of the last drawing record.
    void ReadObj(std::span<const std::uint8_t> data, std::int32_t sheet);
    void ReadObj(std::span<const std::uint8_t> data);
    // Part 0 is the TXO record, part 1 the CONTINUE with the text, part 2 the CONTINUE with the
    // formatting runs. Text longer than one record continues in further CONTINUE records:
    // TextPartPending tells whether the text or the runs the TXO announced are still incomplete, and
    // such records are read as part 2 (text first, then runs).
    void ReadTextPart(std::span<const std::uint8_t> data, int part);
    bool TextPartPending() const;
    void ReadNote(std::span<const std::uint8_t> data, std::int32_t sheet);
    // The picture of an old-style picture OBJ (cObj, ot 8, the anchor in the OBJ itself, as xlwt
    // writes it) that came just before: an IMDATA bitmap becomes a picture of the sheet. False when
    // there is no such OBJ or the data is not a bitmap.
    bool ReadImageData(std::span<const std::uint8_t> data, std::int32_t sheet);
    // A chart's own substream (BOF ... EOF, every record of it) that followed the last OBJ read on
    // that sheet; true when a kept shape took it, false when the caller must keep or report it.
    bool AttachSubstream(std::vector<DrawingRecord> records, std::int32_t sheet);
    // Every shape that cannot become a picture or a comment of the model is kept as read (KeptShapes),
    // or dropped when it cannot be (DroppedShapes).
    void FinishRead();
    // The shapes the last FinishRead dropped and did not keep, per sheet (sheet index -> count).
    const std::vector<std::uint32_t>& DroppedShapes() const { return dropped_shapes_; }
    // The shapes the last FinishRead kept, by sheet, with the pictures they show.
    std::map<std::int32_t, TKeptShapes>& KeptShapes() { return kept_; }

    std::size_t BlipCount() const { return blips_.size(); }
    TMSOBLIP& Blip(std::size_t position);
    const TMSOBLIP& Blip(std::size_t position) const;
    std::size_t ShapeCount() const { return shapes_.size(); }
    TMSOShape& Shape(std::size_t position);
    const TMSOShape& Shape(std::size_t position) const;
    // The position of the shape with that object identifier on that sheet, or -1.
    std::int32_t FindShape(std::int32_t object_id, std::int32_t sheet) const;
    std::int32_t LastObjectType() const { return last_object_type_; }

    // Writing. A picture by file name (a byte string in the library code page) or from its bytes;
    // an equal picture already in the store is returned instead of a new one.
    PictureRef AddPicture(std::string_view file_name);
    PictureRef AddPicture(std::span<const std::uint8_t> bytes);
    // blip_position is 0-based; the picture's reference count grows by one.
    void AddImageShape(std::int32_t sheet, std::int32_t blip_position, const ClientAnchor& anchor);
    // runs: text-object formatting runs, 8 bytes each, the closing run included.
    void AddCommentShape(std::int32_t sheet, std::int32_t row, std::int32_t column,
                         const ClientAnchor& anchor, std::u16string text, std::u16string author,
                         std::vector<std::uint8_t> runs);
    // A kept shape of a read file on a sheet: its anchor moved by the sheet's edits, its pictures
    // (1-based in `pictures`) shared with the store's equal ones or added. False, and nothing added,
    // when the edits deleted its whole anchor.
    bool AddKeptShape(std::int32_t sheet, const KeptShape& shape, const std::vector<KeptPicture>& pictures,
                      const std::vector<SheetEdit>& edits);
    // Registers every shape in list order in the shape map, giving it its identifiers.
    void AssignShapeIds();
    const TMSOShapeMap& ShapeMap() const { return map_; }
    // The MSODRAWINGGROUP data; empty when there are no shapes.
    std::vector<std::uint8_t> DrawingGroupData() const;
    // MSODRAWING, OBJ, TXO and NOTE records of one sheet; none when it has no shapes.
    std::vector<DrawingRecord> SheetDrawingRecords(std::int32_t sheet) const;

private:
    PictureRef add_blip(PictureData picture, std::u16string file_name);
    void read_blip_entry(TEasyStream& stream, std::uint16_t instance, std::size_t end);
    TMSOShapeComment& last_comment();
    TMSOShape* current_shape();
    void keep_client(std::uint16_t type, std::span<const std::uint8_t> data);
    void begin_shape(std::size_t start, std::size_t end, std::size_t depth);
    void read_shape_record(TEasyStream& s, std::uint16_t instance, std::uint16_t type, std::size_t depth);

    std::vector<std::unique_ptr<TMSOBLIP>> blips_;
    std::vector<std::unique_ptr<TMSOShape>> shapes_;
    TMSOShapeMap map_;
    std::int32_t last_object_type_ = -1;
    std::vector<std::uint32_t> dropped_shapes_;
    std::map<std::int32_t, TKeptShapes> kept_;
    // The OfficeArtFBSE records of a read, whole, by store position.
    std::vector<std::vector<std::uint8_t>> blip_entries_;
    // The containers open in the sheet's drawing: type and end, as positions in the concatenated data of
    // the sheet's MSODRAWING records; the top-level shape being read and where its bytes start and end.
    struct OpenContainer {
        std::uint16_t type = 0;
        std::size_t end = 0;
    };
    std::vector<OpenContainer> open_;
    std::size_t drawing_position_ = 0;
    TMSOShape* capture_ = nullptr;
    bool shape_has_fsp_ = false;
    // The shape is a bare FSP outside the drawing's containers: nothing of it is kept.
    bool capture_bare_ = false;
    // The container depth of the shape's own records.
    std::size_t shape_depth_ = 0;
    bool shape_has_anchor_ = false;
    // Client data was read and no OBJ has followed it yet; the last OBJ went with a shape.
    bool client_ready_ = false;
    bool object_kept_ = false;
    // OBJ records that came without a shape, per sheet (an old writer's picture with IMDATA).
    std::vector<std::uint32_t> stray_objects_;
    // The last OBJ was an old-style picture OBJ on that sheet, with that anchor and identifier.
    bool legacy_picture_ = false;
    std::int32_t legacy_sheet_ = -1;
    std::int32_t legacy_id_ = 0;
    ClientAnchor legacy_anchor_;
    std::size_t capture_start_ = 0;
    std::size_t capture_end_ = 0;
    std::int32_t sheet_ = 0;
    // What the last TXO announced: characters of text and bytes of runs still to come.
    std::size_t text_pending_ = 0;
    std::size_t runs_pending_ = 0;
};

}  // namespace xls
