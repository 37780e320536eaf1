// TXLSReader: fills the workbook model from the BIFF8 "Workbook" stream of an Excel 97-2003 file,
// record by record, and afterwards resolves what needs the whole file (names, formulas, the XF and link
// tables, pictures and comments). The handlers live in one file per record family (reader_*.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xls/basics/variant.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/model/workbook_io.hpp"

namespace xls {

class TBIFFStream;
class TCFile;
class TCell;
class TEasyStream;
class TMSOData;
class TPtgParser;
class TSheet;
class TWorkbook;
class TXLSFile;
class TXLSLinkTable;

// The message of a read that ends on a record it cannot place; a plain exception (std::runtime_error),
// not EXLSError. Those of the file's protection are in xls/biff/filepass.hpp.
inline constexpr std::string_view kUnprocessedRecordMessage = "Error: BIFF record can not be processed";

// Merged areas and hyperlinks name rectangles whose cells the reader creates one by one; a few bytes
// of a hostile file could otherwise ask for 16 million cells per record. The reader refuses a file
// whose rectangles together cover more cells than this, or than the file itself could describe as cells
// when that is more (kMinRangeCellBytes a cell), so that a large file of large merged areas reads.
inline constexpr std::uint64_t kMaxRangeCells = std::uint64_t{1} << 22;
// The fewest bytes a cell can take in a sheet substream: a MULBLANK holds each further cell in 2 bytes.
inline constexpr std::uint64_t kMinRangeCellBytes = 2;

// The fewest bytes a cell of the usual kinds takes in a sheet substream (an RK or LABELSST record is 14,
// a NUMBER 18, a MULRK 6 a cell): room reserved from a sheet's DIMENSIONS never exceeds what the bytes
// of the stream can hold at this size.
inline constexpr std::uint64_t kMinCellBytes = 10;

class TXLSReader final : public IWorkbookReader {
public:
    TXLSReader(TXLSFile& file, ProgressEvent progress);
    TXLSReader(const TXLSReader&) = delete;
    TXLSReader& operator=(const TXLSReader&) = delete;
    ~TXLSReader() override;

    // Clears the workbook, opens the compound document and reads its "Workbook" stream.
    void ReadFile(std::u16string_view file_name, std::u16string_view password,
                  const TReadOptions& options) override;
    // The same for a compound document that is already open (one in memory, for tests and fuzzing).
    void ReadDocument(TCFile& document, std::u16string_view password, const TReadOptions& options);

private:
    // Main loop (reader.cpp).
    void read_stream();
    // The next record, or the current one once more when a handler looked ahead and left it.
    bool fetch();
    // Looks ahead for the continuation of the current record: true, with the next record consumed, when
    // it is a CONTINUE (or also_accepted); otherwise the record stays for the main loop.
    bool next_continue(std::uint16_t also_accepted = 0);
    // A record to its handler; a failure of the library (EXLSError) leaves with the record's place as
    // its cause.
    void dispatch();
    void dispatch_record();
    // "record NAME (0xTYPE) at offset N of the Workbook stream, sheet S".
    std::string record_place(std::uint16_t type, std::uint32_t offset) const;
    TEasyStream& data();
    TWorkbook& workbook();
    TXLSLinkTable& links();
    // The sheet whose substream is being read; none in the globals or past the sheets.
    TSheet* current_sheet();
    TPtgParser& decoder();
    void charge_range_cells(std::uint64_t cells);

    // Workbook globals (reader_globals.cpp).
    void read_bof();
    void read_eof();
    void read_boundsheet();
    void read_font();
    void read_format();
    void read_xf();
    void read_palette();
    void read_password();
    void read_protect();
    void read_datemode();
    void read_precision();
    void read_feat_header();
    void read_filepass();
    void read_link_record();
    void read_style();

    // Records the model does not hold (reader_kept.cpp).
    // Keeps the current record in its substream's kept records, at its slot; a CONTINUE stays with the
    // kept record before it.
    void keep_record(bool after_kept, std::int32_t formula_cell);
    // Every record from the current BOF to its matching EOF; the stream must not end first.
    std::vector<DrawingRecord> collect_substream();
    // A substream inside a sheet's (an embedded chart): given to the drawing that owns it, or reported.
    void read_nested_substream();
    // A sheet that is no worksheet (chart, macro, module): its substream is kept whole.
    void keep_whole_substream(TSheet& sheet, std::uint16_t substream_type);
    // The streams of the document beside the workbook stream.
    void keep_streams(TCFile& document);
    // "sheet NAME" for the loss report.
    std::string sheet_place() const;

    // Shared strings and string continuation (reader_sst.cpp).
    void read_sst();
    void read_string();
    // Reads count characters that start in the current record, following CONTINUE records, each of
    // which starts with a new option byte; false when the chain breaks first.
    bool read_continued_chars(std::size_t count, bool wide, std::u16string& text, bool& any_wide);
    // Copies bytes from the current record on into the following CONTINUE records.
    bool read_continued_bytes(std::size_t count, std::uint8_t* out);

    // Refuses the record being read for a fault of its structure (a length past its end, an index past
    // its table): "Error: the LABEL record at offset 00001A2C in sheet "S" " and the problem. type and
    // offset name another record than the current one (the SST whose CONTINUE chain broke).
    [[noreturn]] void record_fault(const std::string& problem);
    [[noreturn]] void record_fault(std::uint16_t type, std::uint32_t offset, const std::string& problem);
    // "holds 64 of the 116 characters its string announces".
    [[noreturn]] void string_past_end(std::size_t count, std::size_t read);

    // Cell records (reader_cells.cpp).
    void read_number();
    void read_rk();
    void read_mulrk();
    void read_labelsst();
    void read_label();
    void read_rstring();
    // Formatting runs of 4 bytes ([MS-XLS] 2.5.129 FormatRun) as a rich-text run descriptor over a
    // text of length characters; runs in the cell's own font add no entry.
    std::string sst_runs_to_descriptor(std::span<const std::uint8_t> runs, std::size_t length,
                                       std::int32_t base_font);
    void read_blank();
    void read_mulblank();
    void read_boolerr();
    void read_formula();
    void read_shrfmla();
    TCell& cell_at(std::uint16_t row, std::uint16_t column);
    void set_cell(std::uint16_t row, std::uint16_t column, std::uint16_t xf, const Variant& value);
    // A number cell: its XF first, then the number, or the date it denotes in a date-formatted cell;
    // the same end as set_cell without storing the number twice.
    void set_number(std::uint16_t row, std::uint16_t column, std::uint16_t xf, const Variant& number);
    // Gives the cell its XF and turns a number in a date-formatted cell into a date.
    void apply_xf(TCell& cell, std::uint16_t xf);
    // The class of the number format of an XF below the XF count, cached for the last XF asked for.
    FormatClass xf_class(std::uint16_t xf);
    // Sizes the current sheet's cell list and index from DIMENSIONS (reader_cells.cpp).
    void read_dimensions();
    bool blank_kept(std::uint16_t xf);
    void blank_cell(std::uint16_t row, std::uint16_t column, std::uint16_t xf);

    // Sheet settings (reader_sheet.cpp).
    void read_row();
    void read_colinfo();
    void read_merged_cells();
    void read_setup();
    void read_wsbool();
    void read_page_flag();
    void read_margin();
    void read_header_footer();
    void read_window2();
    void read_pane();
    void read_page_breaks();
    // Gives the current sheet the breaks of its HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS, paired
    // entry by entry as the model keeps them, when its substream ends.
    void flush_page_breaks();
    void read_scl();
    void read_dv();
    // The calculation records of the first worksheet, which hold the workbook's settings.
    void read_calc_setting();
    void read_default_row_height();
    void read_default_column_width();
    void read_sheet_ext();

    // HLINK (reader_hyperlink.cpp).
    void read_hyperlink();

    // Drawing records (reader_drawings.cpp).
    void read_drawing_group();
    void read_drawing();
    void read_obj();
    void read_txo();
    void read_note();
    // The picture of an old-style picture OBJ ([MS-XLS] 2.4.140 IMDATA, with its CONTINUE records).
    void read_image_data();
    // A CONTINUE after OBJ or TXO that is not part of them holds drawing data.
    void continue_as_drawing();

    // After the last record (reader_post.cpp).
    void post_process();
    void post_names();
    void post_formulas();
    void post_drawings();
    // A formula that cannot be decoded, or whose text would name another sheet, kept whole at its cell.
    void keep_formula(TSheet& sheet, const TCell& cell, const std::string& entry);

    TXLSFile& file_;
    ProgressEvent progress_;
    TReadOptions options_;
    std::u16string password_;
    TBIFFStream* stream_ = nullptr;
    std::int32_t depth_ = 0;
    bool globals_done_ = false;
    std::int32_t sheet_index_ = 0;
    bool consumed_ = true;
    std::int32_t retries_ = 0;
    bool fonts_cleared_ = false;
    bool xfs_cleared_ = false;
    std::vector<Variant> shared_strings_;
    // The formatting runs of the shared strings that have them, by position.
    std::unordered_map<std::size_t, std::vector<std::uint8_t>> shared_string_runs_;
    // For the sheet whose cells they belong to: the id in its string pool of each shared string met
    // so far (kNoItem before), so that a repeated shared string is not looked up again.
    std::vector<std::uint32_t> shared_string_ids_;
    const void* shared_string_ids_owner_ = nullptr;
    // Substream positions from BOUNDSHEET, a hint of where each sheet ends.
    std::vector<std::uint32_t> sheet_positions_;
    std::uint32_t stream_size_ = 0;
    // Cells the whole stream can hold, less what DIMENSIONS records have reserved room for so far.
    std::uint64_t reserve_budget_ = 0;
    std::vector<std::string> formulas_;
    std::int32_t pending_row_ = -1;
    std::int32_t pending_column_ = -1;
    std::int32_t pending_xf_ = -1;
    std::int32_t last_xf_ = -1;
    FormatClass last_xf_class_ = FormatClass::None;
    std::int32_t last_blank_xf_ = -1;
    bool last_blank_kept_ = false;
    std::uint64_t range_cells_ = 0;
    // The frozen flag of the current sheet's WINDOW2: its PANE gives frozen rows and columns only then.
    bool window_frozen_ = false;
    std::vector<std::uint16_t> horizontal_breaks_;
    std::vector<std::uint16_t> vertical_breaks_;
    std::unique_ptr<TPtgParser> decoder_;
    std::unique_ptr<TMSOData> drawings_;
    // The slot of the last record the model holds in the current substream, where kept records go.
    std::uint16_t slot_ = 0;
    bool last_kept_ = false;
    // The cell of the FORMULA just read when it was kept whole (an array or table formula), for the
    // ARRAY or TABLE record that follows it; -1 otherwise.
    std::int32_t kept_formula_cell_ = -1;
};

}  // namespace xls
