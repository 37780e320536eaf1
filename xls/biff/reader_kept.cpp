// Records the model does not hold: kept in their substream at the place they stood, nested substreams
// kept whole, sheets that are no worksheets kept whole, and the document's other streams.
#include <stdexcept>
#include <string>

#include "xls/basics/code_page.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/reader.hpp"
#include "xls/model/workbook.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {

namespace {

// [MS-XLS] 2.4.21 BOF dt.
constexpr std::uint16_t kChartSubstream = 0x0020;
constexpr std::uint16_t kMacroSubstream = 0x0040;
constexpr std::uint16_t kModuleSubstream = 0x0006;

// The streams a rewrite makes itself: the workbook stream, and an Excel 5.0 copy of it that would
// contradict the new one.
bool workbook_stream_name(const std::string& name) {
    const std::string lower = lower_case(name);
    return lower == "workbook" || lower == "book";
}

}  // namespace

std::string TXLSReader::sheet_place() const {
    if (!globals_done_) return {};
    const TSheets& sheets = file_.Workbook().Sheets();
    if (sheet_index_ >= sheets.Count()) return "sheet " + std::to_string(sheet_index_ + 1);
    return "sheet " + from_utf16(sheets.Items(sheet_index_).Name());
}

void TXLSReader::keep_record(bool after_kept, std::int32_t formula_cell) {
    const std::uint16_t type = stream_->Record().Type();
    if (depth_ <= 0) return;  // nothing outside a substream belongs to the workbook
    TSheet* sheet = current_sheet();
    if (globals_done_ && sheet == nullptr) return;
    KeptRecords& target = sheet != nullptr ? sheet->Kept() : workbook().Kept();
    const std::span<const std::uint8_t> bytes = data().Bytes();
    KeptRecord record{slot_, type, {bytes.begin(), bytes.end()}, kNoKeptCell};
    switch (type) {
        case kCONTINUE:
            // A CONTINUE goes on with the kept record before it; after a record of the model it is a
            // stray piece that nothing reads.
            if (!after_kept || target.Empty()) return;
            record.slot = target.Records().back().slot;
            record.cell = target.Records().back().cell;
            break;
        case kSTYLEEXT:
            // The extension of a STYLE that was kept, or of a built-in style the writer writes itself.
            if (!after_kept) return;
            break;
        case kHLINKTOOLTIP:
            // The tooltip belongs to the HLINK before it, which the writer makes again per cell.
            workbook().Losses().Add("hyperlink tooltip", sheet_place());
            return;
        case kARRAY:
        case kTABLE:
            if (formula_cell < 0) {
                workbook().Losses().Add(type == kARRAY ? "array formula" : "data table", sheet_place());
                return;
            }
            record.slot = static_cast<std::uint16_t>(SheetSlot::Cells);
            record.cell = static_cast<std::uint32_t>(formula_cell);
            break;
        default: {
            const int own = sheet != nullptr ? sheet_kept_slot(type) : globals_kept_slot(type);
            if (own >= 0) record.slot = static_cast<std::uint16_t>(own);
            break;
        }
    }
    target.Add(std::move(record));
    last_kept_ = true;
}

std::vector<DrawingRecord> TXLSReader::collect_substream() {
    const std::uint32_t start = stream_->RecordOffset();
    std::vector<DrawingRecord> records;
    const auto take = [&] {
        const std::span<const std::uint8_t> bytes = data().Bytes();
        records.push_back({stream_->Record().Type(), {bytes.begin(), bytes.end()}});
    };
    take();
    for (std::int32_t depth = 1; depth > 0;) {
        consumed_ = true;
        if (!stream_->ReadRecord() || stream_->Truncated())
            throw std::runtime_error(
                "Error: the workbook stream ends inside the substream whose BOF is at offset " +
                std::to_string(start) + " (" + sheet_place() + ")");
        take();
        if (stream_->Record().Type() == kBOF) ++depth;
        if (stream_->Record().Type() == kEOF) --depth;
    }
    consumed_ = true;
    return records;
}

void TXLSReader::read_nested_substream() {
    std::vector<DrawingRecord> records = collect_substream();
    if (options_.ReadDrawings && drawings_->AttachSubstream(std::move(records), sheet_index_)) return;
    workbook().Losses().Add("chart", sheet_place());
}

void TXLSReader::keep_whole_substream(TSheet& sheet, std::uint16_t substream_type) {
    if (sheet.SheetType == 0) {
        sheet.SheetType = substream_type == kChartSubstream    ? 2
                          : substream_type == kMacroSubstream  ? 1
                          : substream_type == kModuleSubstream ? 6
                                                               : sheet.SheetType;
    }
    for (DrawingRecord& record : collect_substream())
        sheet.Kept().Add(
            {static_cast<std::uint16_t>(SheetSlot::Whole), record.type, std::move(record.data), kNoKeptCell});
    ++sheet_index_;
}

void TXLSReader::keep_streams(TCFile& document) {
    TCFileStorage& root = document.Root();
    for (std::size_t i = 0; i < root.Count(); ++i) {
        TCFileItem& item = root.Item(i);
        if (workbook_stream_name(item.Name())) continue;
        auto* stream = dynamic_cast<TCFileStream*>(&item);
        if (stream == nullptr) {
            workbook().Losses().Add("storage \"" + item.Name() + "\" of the document", {});
            continue;
        }
        KeptStream kept{item.Name(), std::vector<std::uint8_t>(stream->GetSize())};
        stream->SeekTo(0);
        if (!kept.bytes.empty() &&
            stream->Read(kept.bytes.data(), static_cast<std::uint32_t>(kept.bytes.size())) !=
                kept.bytes.size()) {
            workbook().Losses().Add("stream \"" + item.Name() + "\" of the document (unreadable)", {});
            continue;
        }
        workbook().Streams().push_back(std::move(kept));
    }
}

}  // namespace xls
