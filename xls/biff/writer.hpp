// TXLSWriter: the workbook model as an Excel 97-2003 file: one BIFF8 stream "Workbook" in a new compound
// document, with the shared-string table, the drawing data and, with a password, RC4 encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xls/biff/rc4_encryption.hpp"
#include "xls/model/kept_records.hpp"
#include "xls/model/workbook_io.hpp"

namespace xls {

class TCFile;
class TCFileStream;
class TCell;
class Variant;
class TMSOData;
class TSheet;
class TWorkbook;
class TXLSFile;
class TXLSFormulaParser;
class TXLSLinkTable;

// The shared strings of one save, unique by their serialised form ([MS-XLS] XLUnicodeRichExtendedString:
// character count, option byte, run count when rich, the characters, the runs), in order of first use.
class SharedStrings {
public:
    SharedStrings();
    // The position of the serialised string, appended when new.
    std::uint32_t Add(std::string serialised);
    std::size_t Count() const { return strings_.size(); }
    const std::string& Item(std::size_t position) const { return strings_[position]; }
    // The serialised strings' bytes together.
    std::size_t Bytes() const { return bytes_; }

private:
    std::deque<std::string> strings_;  // stable addresses for the index's keys
    std::unordered_map<std::string_view, std::uint32_t> index_;
    std::size_t bytes_ = 0;
};

// The serialised form of a cell's text: compressed (the low bytes of the UTF-16 code units) when every
// code unit is below 0x100 and the text came as a byte string, else UTF-16LE; runs are 4 bytes each.
std::string serialise_shared_string(std::u16string_view text, bool may_compress,
                                    std::span<const std::uint8_t> runs);

// The SST record and its CONTINUE records for the serialised strings, each record complete with its
// header, followed by EXTSST. A string header is never split, nor a character nor a formatting run; a
// continued string resumes with its option byte only where its characters continue.
void write_sst(std::vector<std::uint8_t>& out, const SharedStrings& strings);

// The HLINK data after the cell range for a hyperlink text and kind (0: decided from the text); empty
// when the text is empty or the kind is unknown.
std::vector<std::uint8_t> hyperlink_body(std::u16string_view text, std::uint8_t kind);

// A date (days since 30.12.1899) as the serial number of the file: in the 1900 system, which counts the
// fictitious 29.02.1900, 1900-02-28 is 59 and 1900-03-01 is 61; in the 1904 system 1904-01-02 is 1. A
// time without a date is its fraction of a day in both.
double date_to_serial(double date, bool date1904 = false);

// Where a pixel offset from the corner of a start row (column) lands: the row (column) and the offset in
// it, in 1/256 of the row height (1/1024 of the column width).
struct AnchorPoint {
    std::int32_t index = 0;
    std::int32_t offset = 0;
};
AnchorPoint anchor_walk_rows(const TSheet& sheet, std::int32_t start_row, std::int64_t offset_px);
AnchorPoint anchor_walk_columns(const TSheet& sheet, std::int32_t start_column, std::int64_t offset_px);

// The text of HEADER or FOOTER: "&L", "&C", "&R" each followed by its section, for sections not empty.
std::u16string header_text(std::u16string_view left, std::u16string_view center, std::u16string_view right);

// FORMULA data before the tokens: cell (6), result (8), flags (2), chn (4), token length (2).
inline constexpr std::size_t kFormulaFixedData = 22;

// A record that [MS-XLS] does not let go on in CONTINUE and that would hold more than 8224 data bytes:
// a range error naming the record, its owner ("cell Лист1!A1") and its length.
[[noreturn]] void throw_oversized(std::uint16_t type, std::size_t length, const std::string& owner);
// "Лист1!B2": the sheet's name in the code page and the cell in A1 notation.
std::string cell_place(const TSheet& sheet, const TCell& cell);

class TXLSWriter : public IWorkbookWriter {
public:
    // Prepares the link table (sheet names, defined names, print areas and titles, every formula's
    // references); the destructor empties it again.
    explicit TXLSWriter(TXLSFile& file);
    TXLSWriter(const TXLSWriter&) = delete;
    TXLSWriter& operator=(const TXLSWriter&) = delete;
    ~TXLSWriter() override;

    void SetOnProgress(ProgressEvent event) { on_progress_ = std::move(event); }

    // Encrypted with the default password of [MS-XLS] 2.2.10 when the workbook has a protection hash.
    void SaveToFile(std::u16string_view file_name) override;
    void SaveToFileWithPassword(std::u16string_view file_name, std::u16string_view password) override;
    std::u16string SaveToNewFile(const NewFileNames& names, std::u16string_view password) override;

    // The record primitives: they append to the output stream and count the bytes written.
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteDWord(std::uint32_t value);
    void WriteBytes(std::span<const std::uint8_t> bytes);

private:
    // writer.cpp
    void prepare_links();
    // What can be refused before any file is touched: the password's length, a workbook without sheets.
    void check_before_save(std::u16string_view password) const;
    // Writes the whole document into the compound file.
    void write_document(TCFile& compound_file, std::u16string_view password);
    void write_workbook();
    void report_progress();
    std::size_t begin_record(std::uint16_t type);
    // Patches the record's length; a body over 65535 bytes is refused.
    void end_record(std::size_t header_position);
    void write_record(std::uint16_t type, std::span<const std::uint8_t> body);
    void write_word_record(std::uint16_t type, std::uint16_t value);
    void write_double(double value);
    // Where the next byte goes in the workbook stream.
    std::size_t stream_position() const;
    // Hands what was assembled so far to the workbook stream (not while encrypting); called only between
    // records.
    void flush_output();
    void patch_dword(std::size_t position, std::uint32_t value);
    static constexpr std::size_t kFlushSize = std::size_t{1} << 20;
    // The XF index of a model item as the file numbers it; refused when it does not fit its field.
    std::uint16_t file_xf(std::uint32_t model_index, std::uint32_t limit = 0xFFFF) const;

    // writer_limits.cpp
    // The records of the globals and the page setup that cannot go on in CONTINUE, refused when too long.
    void check_record_sizes();
    void check_hyperlink_size(const TSheet& sheet, const TCell& cell) const;
    // writer_sst.cpp
    void prepare_sst();
    // writer_drawings.cpp
    void prepare_drawings();
    // writer_globals.cpp
    void write_globals();
    void write_bof(std::uint16_t substream);
    void write_filepass();
    void write_formats();
    void write_read_styles();
    void write_boundsheets();
    void write_link_records();
    void write_drawing_group();
    // writer_sheet.cpp
    void write_sheet(std::int32_t sheet_index);
    void write_calc_settings();
    void write_sheet_globals(const TSheet& sheet);
    void write_page_breaks(const TSheet& sheet);
    void write_page_setup(const TSheet& sheet);
    void write_header_footer(std::uint16_t type, std::u16string_view left, std::u16string_view center,
                             std::u16string_view right);
    void write_sheet_protection(const TSheet& sheet);
    void write_columns(const TSheet& sheet);
    void write_dimensions(const TSheet& sheet);
    void write_rows(const TSheet& sheet);
    void write_sheet_drawings(std::int32_t sheet_index);
    void write_window(const TSheet& sheet, bool first_sheet);
    void write_merged_cells(const TSheet& sheet);
    void write_hyperlinks(const TSheet& sheet);
    void write_validations(const TSheet& sheet);
    void write_sheet_ext(const TSheet& sheet);
    // writer_cells.cpp
    void write_cells(const TSheet& sheet, const std::vector<std::uint32_t>& sst_indexes);
    void write_formula(const TCell& cell, std::uint16_t xf, const std::string& formula);
    // writer_kept.cpp
    // The kept records of that slot that belong to no cell.
    void write_kept(const std::vector<KeptRecord>& records, std::uint16_t slot);
    void write_kept_globals(std::uint16_t slot);
    void write_kept_sheet(std::uint16_t slot);
    // Prepares the current sheet's kept records after its edits, and those tied to cells.
    void prepare_kept_sheet(const TSheet& sheet);
    // A sheet kept whole (a chart sheet, a macro sheet): its substream as it was read.
    bool write_whole_substream(const TSheet& sheet);
    // The kept FORMULA of an array or table cell with its ARRAY or TABLE; false when the cell has none.
    bool write_kept_cell(const TCell& cell, std::uint16_t xf);
    // Tied cells whose cell the model no longer has.
    void report_unwritten_kept_cells(const TSheet& sheet);
    void write_kept_streams(TCFile& compound_file);
    // The STRING record after a FORMULA whose cached result is a text.
    void write_string_result(const Variant& value);
    // writer_encryption.cpp
    void write_stream_encrypted(TCFileStream& stream);

    TXLSFile& file_;
    TWorkbook& workbook_;
    TXLSLinkTable& links_;
    std::unique_ptr<TXLSFormulaParser> formula_parser_;
    TCFileStream* stream_ = nullptr;    // the "Workbook" stream during a save
    std::vector<std::uint8_t> output_;  // records assembled and not yet handed to the stream
    std::size_t flushed_ = 0;           // bytes already in the stream
    std::u16string password_;
    Rc4Key intermediate_key_{};
    std::vector<std::vector<std::uint32_t>> sst_indexes_;
    std::unique_ptr<SharedStrings> shared_strings_;
    std::unique_ptr<TMSOData> drawing_data_;
    std::vector<std::size_t> sheet_positions_;  // stream positions of the BOUNDSHEET position fields
    ProgressEvent on_progress_;
    double progress_ = 0.0;
    double progress_step_ = 0.0;
    std::uint16_t xf_offset_ = 0;
    std::vector<KeptRecord> sheet_kept_;
    std::unordered_map<std::uint32_t, std::vector<const KeptRecord*>> cell_kept_;
    std::unordered_set<std::uint32_t> cells_written_kept_;
};

}  // namespace xls
