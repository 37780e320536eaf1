// Writes the drawing records of a small workbook for the interoperability tests: a picture and a
// comment on sheet 0. Usage: drawing_records PICTURE OUT_PREFIX. It writes OUT_PREFIX.group (the
// MSODRAWINGGROUP data, not yet cut into records) and OUT_PREFIX.sheet0 (the sheet's BIFF records with
// their headers).
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "xls/drawing/mso_data.hpp"

namespace {

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    const std::string text(bytes.begin(), bytes.end());
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

void append_le16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: drawing_records PICTURE OUT_PREFIX\n", stderr);
        return 2;
    }
    try {
        xls::TMSOData data;
        const xls::PictureRef picture = data.AddPicture(std::string(argv[1]));
        // The picture covers B3:D6 from a quarter into B3; the comment belongs to B2.
        data.AddImageShape(0, picture.position, {1, 256, 2, 64, 3, 512, 5, 128});
        const std::u16string text = u"Привет, мир";
        std::vector<std::uint8_t> runs(16, 0);
        runs[8] = static_cast<std::uint8_t>(text.size());
        data.AddCommentShape(0, 1, 1, {2, 15, 0, 10, 4, 15, 5, 10}, text, u"Иванов", runs);
        data.AssignShapeIds();
        write_file(std::string(argv[2]) + ".group", data.DrawingGroupData());
        std::vector<std::uint8_t> sheet;
        for (const xls::DrawingRecord& record : data.SheetDrawingRecords(0)) {
            append_le16(sheet, record.type);
            append_le16(sheet, record.data.size());
            sheet.insert(sheet.end(), record.data.begin(), record.data.end());
        }
        write_file(std::string(argv[2]) + ".sheet0", sheet);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
