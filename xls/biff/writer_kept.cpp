// TXLSWriter: the records the model does not hold, written back where they stood - in the globals, in
// each worksheet after its edits, tied to their cells, or a whole substream - and the document's other
// streams.
#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/variant.hpp"
#include "xls/biff/kept_mapping.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/cell.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {

namespace {

std::uint32_t key_of(std::int64_t row, std::int64_t column) {
    return static_cast<std::uint32_t>(row << 8 | column);
}

// A FORMULA whose only token is tExp or tTbl: a cell of an array formula or a data table.
bool points_to_array_or_table(const std::vector<std::uint8_t>& formula) {
    return formula.size() >= 27 && platform::load_le16(std::span(formula).subspan(20)) == 5 &&
           (formula[22] == 0x01 || formula[22] == 0x02);
}

}  // namespace

void TXLSWriter::write_kept(const std::vector<KeptRecord>& records, std::uint16_t slot) {
    for (const KeptRecord& record : records)
        if (record.slot == slot && record.cell == kNoKeptCell) write_record(record.type, record.data);
}

void TXLSWriter::write_kept_globals(std::uint16_t slot) {
    write_kept(workbook_.Kept().Records(), slot);
}

void TXLSWriter::write_kept_sheet(std::uint16_t slot) {
    write_kept(sheet_kept_, slot);
}

void TXLSWriter::prepare_kept_sheet(const TSheet& sheet) {
    sheet_kept_ = map_kept_records(sheet.Kept(), workbook_.SaveLosses(), "sheet " + from_utf16(sheet.Name()));
    cell_kept_.clear();
    cells_written_kept_.clear();
    // The array formulas and data tables left: a cell whose tExp or tTbl names none of them is written
    // from its value.
    std::unordered_set<std::uint32_t> anchors;
    for (std::size_t i = 0; i < sheet_kept_.size(); ++i) {
        const KeptRecord& record = sheet_kept_[i];
        if (record.cell != kNoKeptCell && (record.type == kARRAY || record.type == kTABLE))
            anchors.insert(record.cell);
    }
    for (const KeptRecord& record : sheet_kept_) {
        if (record.cell == kNoKeptCell) continue;
        if (record.type == kFORMULA && points_to_array_or_table(record.data)) {
            const std::span<const std::uint8_t> data(record.data);
            if (!anchors.contains(key_of(platform::load_le16(data.subspan(23)),
                                         platform::load_le16(data.subspan(25)) & 0xFF))) {
                workbook_.SaveLosses().Add("array formula or data table cell (its value is kept)",
                                           "sheet " + from_utf16(sheet.Name()));
                continue;
            }
        } else if (record.type != kFORMULA && record.type != kBOOLERR && !cell_kept_.contains(record.cell)) {
            continue;  // the ARRAY of a FORMULA left out
        }
        cell_kept_[record.cell].push_back(&record);
    }
}

bool TXLSWriter::write_kept_cell(const TCell& cell, std::uint16_t xf) {
    const auto found = cell_kept_.find(key_of(cell.Row(), cell.Col()));
    if (found == cell_kept_.end()) return false;
    // A kept error value stands only while the model has left its cell empty.
    if (found->second.front()->type == kBOOLERR && cell.ValueType() != VarType::Empty) {
        cells_written_kept_.insert(found->first);  // the cell was given a value: it replaces the error
        return false;
    }
    bool string_result = false;
    for (const KeptRecord* record : found->second) {
        if (record->type != kFORMULA && record->type != kBOOLERR) {
            write_record(record->type, record->data);
            continue;
        }
        std::vector<std::uint8_t> data = record->data;
        const std::span<std::uint8_t> bytes(data);
        platform::store_le16(bytes.subspan(0), cell.Row());
        platform::store_le16(bytes.subspan(2), cell.Col());
        platform::store_le16(bytes.subspan(4), xf);
        if (record->type == kFORMULA) string_result = data[12] == 0xFF && data[13] == 0xFF && data[6] == 0;
        write_record(record->type, data);
    }
    if (string_result) write_string_result(cell.Value());
    cells_written_kept_.insert(found->first);
    return true;
}

void TXLSWriter::report_unwritten_kept_cells(const TSheet& sheet) {
    for (const auto& [key, records] : cell_kept_)
        if (!cells_written_kept_.contains(key))
            workbook_.SaveLosses().Add("formula or error value the model does not hold (the cell is gone)",
                                       "sheet " + from_utf16(sheet.Name()));
}

bool TXLSWriter::write_whole_substream(const TSheet& sheet) {
    if (sheet.SheetType == 0) return false;
    const std::vector<KeptRecord>& records = sheet.Kept().Records();
    if (records.empty() || records.front().slot != static_cast<std::uint16_t>(SheetSlot::Whole)) return false;
    for (const KeptRecord& record : records) write_record(record.type, record.data);
    flush_output();
    return true;
}

void TXLSWriter::write_kept_streams(TCFile& compound_file) {
    for (const KeptStream& kept : workbook_.Streams()) {
        TCFileStream& stream = compound_file.Root().CreateStream(kept.name);
        if (!kept.bytes.empty() &&
            !stream.WriteBytes(kept.bytes.data(), static_cast<std::uint32_t>(kept.bytes.size())))
            throw ECFileError(kCFileCannotCreateStream);
    }
}

}  // namespace xls
