// Drawing records for the interoperability tests.
//   drawing_records PICTURE OUT_PREFIX
// writes the drawing records of a small workbook, a picture and a comment on sheet 0: OUT_PREFIX.group
// (the MSODRAWINGGROUP data, not yet cut into records) and OUT_PREFIX.sheet0 (the sheet's BIFF records
// with their headers, cut into CONTINUE records by the record layer).
//   drawing_records copy IN OUT [rows|columns SHEET FIRST LAST]...
// reads IN, deletes the rows or columns given (0-based, in order), saves OUT and prints what the save
// could not keep, one line each, as the workbook reports it.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "xls/biff/continue_records.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/writer.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/xls_file.hpp"

namespace {

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    const std::string text(bytes.begin(), bytes.end());
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

int copy(int argc, char** argv) {
    xls::register_xls_workbook_io();
    xls::TXLSFile file;
    file.Open(platform::utf8_to_utf16(argv[2]));
    for (int i = 4; i + 3 < argc; i += 4) {
        xls::TSheet& sheet = file.Workbook().Sheets().Items(std::stoi(argv[i + 1]));
        const std::int64_t first = std::stoll(argv[i + 2]);
        const std::int64_t last = std::stoll(argv[i + 3]);
        if (std::string(argv[i]) == "rows") {
            sheet.Rows().DeleteRows(first, last);
        } else {
            sheet.Columns().DeleteColumns(first, last);
        }
    }
    file.Save(platform::utf8_to_utf16(argv[3]));
    for (const std::string& line : file.Workbook().Losses().Lines()) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "copy" && (argc - 4) % 4 == 0) {
        try {
            return copy(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc != 3) {
        std::fputs(
            "usage: drawing_records PICTURE OUT_PREFIX\n"
            "       drawing_records copy IN OUT [rows|columns SHEET FIRST LAST]...\n",
            stderr);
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
            xls::split_drawing_record(record, [&](std::uint16_t type, std::span<const std::uint8_t> piece) {
                platform::append_le16(sheet, type);
                platform::append_le16(sheet, static_cast<std::uint16_t>(piece.size()));
                sheet.insert(sheet.end(), piece.begin(), piece.end());
            });
        }
        write_file(std::string(argv[2]) + ".sheet0", sheet);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
