// Records of a read file that the model does not hold, kept to be written back where they stood, the
// edits of the model that those records must follow, and the report of what a read, an edit or a save
// could not keep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// One record as the file held it: its type and data; a CONTINUE that went on with it follows it as a
// record of its own.
struct KeptRecord {
    // Where the writer puts it back: after the records it writes for this place of the substream
    // (xls/biff numbers the places).
    std::uint16_t slot = 0;
    std::uint16_t type = 0;
    std::vector<std::uint8_t> data;
    // The cell a record belongs to (ARRAY and TABLE after their FORMULA): row << 8 | column, else
    // kNoKeptCell.
    std::uint32_t cell = 0xFFFFFFFF;
};
inline constexpr std::uint32_t kNoKeptCell = 0xFFFFFFFF;

// An edit of a sheet that moves what kept records point at: rows or columns first..last deleted.
struct SheetEdit {
    bool rows = true;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The kept records of one substream (the workbook globals, or one sheet) and the edits made since the
// read, which the writer applies to them when it saves.
class KeptRecords {
public:
    std::vector<KeptRecord>& Records() { return records_; }
    const std::vector<KeptRecord>& Records() const { return records_; }
    const std::vector<SheetEdit>& Edits() const { return edits_; }
    bool Empty() const { return records_.empty(); }
    void Add(KeptRecord record) { records_.push_back(std::move(record)); }
    // Remembered only while there is something to map.
    void NoteEdit(const SheetEdit& edit) {
        if (!records_.empty() || keep_edits_) edits_.push_back(edit);
    }
    // Edits are remembered even without kept records (a sheet whose drawing holds kept shapes).
    void KeepEdits() { keep_edits_ = true; }
    void Clear() {
        records_.clear();
        edits_.clear();
        keep_edits_ = false;
    }

private:
    std::vector<KeptRecord> records_;
    std::vector<SheetEdit> edits_;
    bool keep_edits_ = false;
};

// A stream of the compound document other than "Workbook" (document properties, and the like): kept
// as it was and written back beside the workbook stream.
struct KeptStream {
    std::string name;  // as the document names it, in the code page
    std::vector<std::uint8_t> bytes;
};

// What could not be kept: one entry per kind and place, with how many.
struct Loss {
    std::string what;   // "conditional format", "chart", "stream \"Macros\""
    std::string where;  // "sheet КС-6" (code page), or empty for the workbook
    std::uint32_t count = 0;
};

class LossReport {
public:
    // Adds count to the entry of that kind and place, or a new entry.
    void Add(std::string_view what, std::string_view where, std::uint32_t count = 1);
    const std::vector<Loss>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    void Clear() { items_.clear(); }
    // One line an entry: "what: count (where)".
    std::vector<std::string> Lines() const;

private:
    std::vector<Loss> items_;
};

}  // namespace xls
