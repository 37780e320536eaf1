// Pictures entering the store: type detection, natural size and the bytes kept, from files made by
// ImageMagick and by make_pictures.py, and the faults of truncated or unknown files.
#include <gtest/gtest.h>

#include "drawing_test_util.hpp"
#include "platform/byte_order.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/drawing/picture_format.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using drawing_test::fixture;
using xls::load_picture;
namespace dr = xls::drawing_records;

// Copies count bytes from offset from, or everything from there to the end when count is omitted.
// The caller keeps both inside the buffer.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count = std::string::npos) {
    const std::size_t end = count == std::string::npos ? bytes.size() : from + count;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Each fixture is recognized by its contents and measured. Raster files are measured in pixels,
// and both metafiles measure 96 by 48.
TEST(PictureFormat, EachTypeIsDetectedAndMeasured) {
    struct Case {
        const char* file;
        std::uint8_t type;
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case& c : std::initializer_list<Case>{{"picture_7x5.png", dr::kBlipPNG, 7, 5},
                                                     {"picture_9x4.jpg", dr::kBlipJPEG, 9, 4},
                                                     {"picture_6x3.bmp", dr::kBlipDIB, 6, 3},
                                                     {"picture_96x48.emf", dr::kBlipEMF, 96, 48},
                                                     {"picture_96x48.wmf", dr::kBlipWMF, 96, 48}}) {
        SCOPED_TRACE(c.file);
        // load_picture takes a file's bytes, not its name, so type and size come from the contents
        // alone.
        const xls::PictureData picture = load_picture(fixture(c.file));
        EXPECT_EQ(picture.blip_type, c.type);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

TEST(PictureFormat, RasterFilesAreKeptWholeAndABitmapWithoutItsFileHeader) {
    const Bytes png = fixture("picture_7x5.png");
    EXPECT_EQ(load_picture(png).bytes, png);
    const Bytes jpeg = fixture("picture_9x4.jpg");
    EXPECT_EQ(load_picture(jpeg).bytes, jpeg);
    const Bytes bmp = fixture("picture_6x3.bmp");
    // A bitmap keeps all but its 14-byte file header, so the stored DIB begins with its info
    // header.
    EXPECT_EQ(load_picture(bmp).bytes, slice(bmp, 14));
}

TEST(PictureFormat, MetafileFilesGetTheBlipMetafileHeader) {
    // [MS-ODRAW] 2.2.31: identifier (16), uncompressed size, bounds, size in EMUs, saved size,
    // compression 0 (DEFLATE), filter 0xFE; then the metafile (a WMF without its placeable header) as a
    // zlib stream of one stored block.
    struct Case {
        const char* file;
        // skip is how many leading file bytes the blip leaves out: none for EMF, and the 22-byte
        // placeable header for WMF.
        std::size_t skip;
        std::array<std::int32_t, 4> bounds;
    };
    for (const Case& c : std::initializer_list<Case>{{"picture_96x48.emf", 0, {0, 0, 95, 47}},
                                                     {"picture_96x48.wmf", 22, {0, 0, 1440, 720}}}) {
        SCOPED_TRACE(c.file);
        const Bytes file = fixture(c.file);
        const Bytes body = load_picture(file).bytes;
        const Bytes metafile = slice(file, c.skip);
        // The zlib stream is a 2-byte header, a 5-byte stored-block header (flags, length,
        // inverted length), the metafile itself and a 4-byte Adler-32 checksum.
        const std::size_t packed = 2 + 5 + metafile.size() + 4;
        // 50 bytes come before the stream: 16 identifier bytes plus 34 header bytes (uncompressed
        // size 4, bounds 16, size 8, saved size 4, compression 1, filter 1).
        ASSERT_EQ(body.size(), 50 + packed);
        EXPECT_EQ(slice(body, 0, 16), Bytes(16, 0));
        const auto header = std::span(body).subspan(16);
        // The uncompressed size counts the metafile only; for the WMF that is the file size less
        // 22.
        EXPECT_EQ(platform::load_le32(header), metafile.size());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(static_cast<std::int32_t>(platform::load_le32(header.subspan(4 + 4 * i))), c.bounds[i]);
        }
        EXPECT_EQ(platform::load_le32(header.subspan(20)), 914400u);  // one inch wide
        EXPECT_EQ(platform::load_le32(header.subspan(24)), 457200u);  // half an inch high
        EXPECT_EQ(platform::load_le32(header.subspan(28)), packed);
        EXPECT_EQ(header[32], 0x00);
        EXPECT_EQ(header[33], 0xFE);
        // Only the low byte of the block length is compared, followed by a zero high byte. The
        // expected bytes therefore hold only for fixture metafiles shorter than 256 bytes.
        const auto length = static_cast<std::uint8_t>(metafile.size());
        EXPECT_EQ(slice(body, 50, 7), (Bytes{0x78, 0x01,  // zlib header
                                             0x01,        // final stored block
                                             length, 0x00, static_cast<std::uint8_t>(~length), 0xFF}));
        EXPECT_EQ(slice(body, 57, metafile.size()), metafile);
    }
}

TEST(PictureFormat, MarkedMetafileBodiesKeepTheirBytesAndMeasureOne) {
    const Bytes body = {0x11, 0x22, 0x33};
    for (const std::uint8_t type : {dr::kBlipEMF, dr::kBlipWMF}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Eight 0xFF bytes, a blip type byte and another 0xFF in front make load_picture take the
        // body as that type without parsing it. No size can be read, so width and height are 1,
        // and only the body is kept.
        const xls::PictureData picture = load_picture(cat({Bytes(8, 0xFF), {type, 0xFF}, body}));
        EXPECT_EQ(picture.blip_type, type);
        EXPECT_EQ(picture.width, 1);
        EXPECT_EQ(picture.height, 1);
        EXPECT_EQ(picture.bytes, body);
    }
}

TEST(PictureFormat, JpegSizeComesFromTheFrameHeaderNotFromTablesBeforeIt) {
    // The quantization table's payload contains FF C0, a frame marker. The parser must step over
    // each segment by its length field, or it would take the size from inside the table. The real
    // frame is progressive (C2) and comes after a Huffman table.
    const Bytes jpeg = cat({
        {0xFF, 0xD8},                                        // SOI
        {0xFF, 0xE0, 0x00, 0x07, 'J', 'F', 'I', 'F', 0x00},  // APP0
        {0xFF, 0xDB, 0x00, 0x06, 0x00, 0xFF, 0xC0, 0x01},    // DQT whose values hold FF C0
        {0xFF, 0xC4, 0x00, 0x05, 0x00, 0x01, 0x02},          // DHT, before the frame
        {0xFF, 0xC2, 0x00, 0x0B, 0x08},                      // SOF2, 8 bits
        {0x01, 0x2C},                                        //   height 300
        {0x02, 0x58},                                        //   width 600
        {0x01, 0x01, 0x11, 0x00},
        {0xFF, 0xD9},  // EOI
    });
    // The frame stores height before width, big-endian: 0x012C = 300 and 0x0258 = 600.
    const xls::PictureData picture = load_picture(jpeg);
    EXPECT_EQ(picture.blip_type, dr::kBlipJPEG);
    EXPECT_EQ(picture.width, 600);
    EXPECT_EQ(picture.height, 300);
    EXPECT_EQ(picture.bytes, jpeg);
}

TEST(PictureFormat, ATopDownBitmapHasAPositiveHeight) {
    Bytes bmp = fixture("picture_6x3.bmp");
    // Offset 22 is the info header's height, after the 14-byte file header, the 4-byte header size
    // and the 4-byte width. A negative height marks a top-down bitmap, and the measured height is
    // its magnitude.
    platform::store_le32(std::span(bmp).subspan(22), static_cast<std::uint32_t>(-3));
    EXPECT_EQ(load_picture(bmp).height, 3);
}

TEST(PictureFormat, UnknownAndTruncatedFilesAreRefused) {
    const Bytes jpeg = fixture("picture_9x4.jpg");
    Bytes exif = jpeg;
    // "Exif" goes over the four bytes after the first segment's marker and length. The result is a
    // JPEG whose first segment is not JFIF, and it is refused as unsupported.
    std::copy_n("Exif", 4, exif.begin() + 6);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Files not recognized as any type, or cut before their size fields, give the general message.
    // Files recognized as JPEG give the JPEG message when no complete frame header comes before a
    // scan or the end.
    for (const Case& c : std::initializer_list<Case>{
             {"empty", {}, "Unsupported image file format"},
             {"text",
              {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
              "Unsupported image file format"},
             {"Exif JPEG", exif, "Unsupported image file format"},
             {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0}, "Unsupported image file format"},
             {"bitmap header cut", slice(fixture("picture_6x3.bmp"), 0, 20), "Unsupported image file format"},
             {"bitmap of width 0",
              cat({slice(fixture("picture_6x3.bmp"), 0, 18), Bytes(4, 0),
                   slice(fixture("picture_6x3.bmp"), 22)}),
              "Unsupported image file format"},
             {"PNG header cut", slice(fixture("picture_7x5.png"), 0, 20), "Unsupported image file format"},
             {"EMF header cut", slice(fixture("picture_96x48.emf"), 0, 60), "Unsupported image file format"},
             {"JPEG without frame", slice(jpeg, 0, 20), "Invalid JPEG file format"},
             {"JPEG frame cut", cat({slice(jpeg, 0, 20), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00}}),
              "Invalid JPEG file format"},
             {"JPEG scan before frame", cat({slice(jpeg, 0, 20), {0xFF, 0xDA, 0x00, 0x02}}),
              "Invalid JPEG file format"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_RUNTIME_ERROR(load_picture(c.file), c.message);
    }
}

// Adding one path twice returns the same position, and RefCount counts the two image shapes using
// it. The first shape on sheet 1 gets 2*1024+1 = 2049.
TEST(PictureStore, SamePictureOnTwoSheetsIsStoredOnce) {
    xls::TMSOData data;
    const std::string png = drawing_test::fixture_path("picture_7x5.png");
    const xls::PictureRef first = data.AddPicture(png);
    data.AddImageShape(0, first.position, {});
    const xls::PictureRef second = data.AddPicture(png);
    data.AddImageShape(1, second.position, {});
    EXPECT_EQ(second.position, first.position);
    EXPECT_EQ(second.width, 7);
    EXPECT_EQ(second.height, 5);
    ASSERT_EQ(data.BlipCount(), 1u);
    EXPECT_EQ(data.Blip(0).RefCount, 2);
    data.AssignShapeIds();
    EXPECT_EQ(data.Shape(0).ObjectId, 1);
    EXPECT_EQ(data.Shape(0).ShapeId, 1025);
    EXPECT_EQ(data.Shape(1).ObjectId, 1);
    EXPECT_EQ(data.Shape(1).ShapeId, 2049);
}

TEST(PictureStore, StreamsAreDeduplicatedByContent) {
    xls::TMSOData data;
    const Bytes png = fixture("picture_7x5.png");
    const Bytes jpeg = fixture("picture_9x4.jpg");
    // Positions index the store in order of first addition.
    EXPECT_EQ(data.AddPicture(png).position, 0);
    EXPECT_EQ(data.AddPicture(jpeg).position, 1);
    EXPECT_EQ(data.AddPicture(png).position, 0);
    // A file is matched by its name only; a stream by content, with the first equal entry.
    EXPECT_EQ(data.AddPicture(drawing_test::fixture_path("picture_9x4.jpg")).position, 2);
    // The stream matches entry 1 rather than entry 2, the first of the equal entries.
    EXPECT_EQ(data.AddPicture(jpeg).position, 1);
    EXPECT_EQ(data.BlipCount(), 3u);
    EXPECT_EQ(data.Blip(2).FileName.empty(), false);
    EXPECT_EQ(data.Blip(0).RefCount, 0);  // only shapes count
}

TEST(PictureStore, MissingFileAndBadPicturePositionAreRefused) {
    xls::TMSOData data;
    const std::string missing = drawing_test::fixture_path("no_such_picture.png");
    // The message wraps the reader's own error, which ends with the system's text for a missing
    // file.
    EXPECT_RUNTIME_ERROR(data.AddPicture(missing), "Cannot open file \"" + missing + "\": cannot read \"" +
                                                       missing + "\": No such file or directory");
    // Anything but a regular file is refused without waiting on it or reading it for ever.
    for (const std::string device : {"/dev/zero", "/tmp"})
        EXPECT_RUNTIME_ERROR(data.AddPicture(device), "Cannot open file \"" + device + "\": cannot read \"" +
                                                          device + "\": it is not a regular file");
    // Position 0 names no stored picture in an empty store, so the shape is refused and the shape
    // list stays empty.
    EXPECT_THROW(data.AddImageShape(0, 0, {}), std::out_of_range);
    EXPECT_EQ(data.ShapeCount(), 0u);
}

TEST(PictureStore, ABitmapReadFromAFileIsWrittenWithoutThePseudoHeader) {
    // A bitmap as the reader keeps it: "BM", 0x4B and 11 zero bytes, then the DIB.
    const Bytes dib = slice(fixture("picture_6x3.bmp"), 14);
    // read_form is that 14-byte header followed by the DIB. The store recognizes it as a bitmap,
    // measures the DIB and keeps only the DIB.
    const Bytes read_form = cat({{'B', 'M', 0x4B}, Bytes(11, 0), dib});
    xls::TMSOData data;
    const xls::PictureRef picture = data.AddPicture(read_form);
    EXPECT_EQ(picture.width, 6);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(data.Blip(0).BlipType, dr::kBlipDIB);
    EXPECT_EQ(data.Blip(0).Data, dib);
}

}  // namespace
