// TXLSReader: opening the document, the main loop with its look-ahead, and the dispatch by record type.
#include "xls/biff/reader.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {

namespace {

// The load state goes to "read done" on every way out, so that a workbook left by a failed read does
// not keep the reading rules for the cells its caller adds.
class LoadStateGuard {
public:
    // Sets Reading when built, and the destructor sets Finished whether the scope ends normally or
    // by an exception; copying is deleted so that only one guard resets the state.
    explicit LoadStateGuard(TFormatContext& context) : context_(context) {
        context_.State = LoadState::Reading;
    }
    LoadStateGuard(const LoadStateGuard&) = delete;
    LoadStateGuard& operator=(const LoadStateGuard&) = delete;
    ~LoadStateGuard() { context_.State = LoadState::Finished; }

private:
    TFormatContext& context_;
};

}  // namespace

TXLSReader::TXLSReader(TXLSFile& file, ProgressEvent progress)
    : file_(file), progress_(std::move(progress)), drawings_(std::make_unique<TMSOData>()) {}

TXLSReader::~TXLSReader() = default;

// Opens the compound file by name and hands it to ReadDocument, which sets the options and clears
// the file again itself.
void TXLSReader::ReadFile(std::u16string_view file_name, std::u16string_view password,
                          const TReadOptions& options) {
    options_ = options;
    password_ = password;
    file_.Clear();
    TCFile document(TCFile::kOpen, file_name);
    ReadDocument(document, password, options);
}

void TXLSReader::ReadDocument(TCFile& document, std::u16string_view password, const TReadOptions& options) {
    options_ = options;
    password_ = password;
    file_.Clear();
    links();  // the link table exists before the first link record or sheet name arrives
    TCFileStream* workbook_stream = document.Root().FindStream("Workbook");
    // An Excel 5.0/95 file names its stream "Book" and is refused here.
    if (workbook_stream == nullptr) throw EXLSError(kErrorStreamNotFound, ErrorArgument{"Workbook"});
    {
        // The guard's scope ends before keep_streams and post_process, so those two run with the
        // state Finished.
        LoadStateGuard state(workbook().FormatContext());
        TBIFFStream stream(*workbook_stream);
        // stream_ points at this local stream only while it lives; both the catch and the normal
        // path set it back to null.
        stream_ = &stream;
        stream.Rewind();
        stream.SetStopAtZeroType(false);
        stream_size_ = stream.StreamSize();
        // Bounds the number of cells that may be reserved for by how many cells a stream of this
        // size could hold.
        reserve_budget_ = stream_size_ / kMinCellBytes;
        shared_string_ids_owner_ = nullptr;
        // Counts as consumed so that the first fetch reads a new record instead of delivering one
        // again.
        consumed_ = true;
        try {
            read_stream();
            // An empty stream, or one of zeros, holds no workbook at all: not an empty one.
            if (!globals_done_ && depth_ == 0)
                throw std::runtime_error("Error: the Workbook stream of " + std::to_string(stream_size_) +
                                         " bytes holds no BOF record");
        } catch (...) {
            stream_ = nullptr;
            throw;
        }
        stream_ = nullptr;
    }
    keep_streams(document);
    post_process();
}

// Runs until the stream ends or fetch stops at zero bytes; a record cut short is an error only
// inside a substream (depth_ > 0).
void TXLSReader::read_stream() {
    while (fetch()) dispatch();
    if (stream_->Truncated() && depth_ > 0)
        throw std::runtime_error("Error: the workbook stream ends inside a record (stream of " +
                                 std::to_string(stream_->StreamSize()) + " bytes)");
    // Every sheet that BOUNDSHEET announces has its substream: a stream cut short before one (inside its
    // BOF, say) would leave sheets empty without a word.
    const std::int32_t sheets = workbook().Sheets().Count();
    // With three sheets announced and only two substreams read, sheet_index_ is 2, and the message
    // names the third sheet and says "2 of 3 sheets read".
    if (globals_done_ && sheet_index_ < sheets)
        throw std::runtime_error("Error: the workbook stream of " + std::to_string(stream_->StreamSize()) +
                                 " bytes ends before the substream of sheet \"" +
                                 from_utf16(workbook().Sheets().Items(sheet_index_).Name()) + "\" (" +
                                 std::to_string(sheet_index_) + " of " + std::to_string(sheets) +
                                 " sheets read)");
}

// Look-ahead: a record a handler fetched but did not accept is delivered again once; a second
// delivery in a row without consuming it throws, so no record can loop forever.
bool TXLSReader::fetch() {
    if (!consumed_) {
        if (++retries_ > 1) throw std::runtime_error(std::string(kUnprocessedRecordMessage));
        return true;
    }
    if (!stream_->ReadRecord()) return false;
    // Zero bytes where a record header belongs end the workbook only after the EOF of its last
    // substream; inside a substream such a record is skipped by its length like any unknown record.
    if (stream_->Record().Type() == 0 && depth_ == 0 && globals_done_ &&
        sheet_index_ >= workbook().Sheets().Count())
        return false;
    consumed_ = false;
    retries_ = 0;
    // Reports the fraction read; an empty stream reports 1.0 rather than dividing by zero.
    if (progress_)
        progress_(stream_size_ == 0 ? 1.0 : static_cast<double>(stream_->StreamPosition()) / stream_size_);
    return true;
}

// Consumes the current record and fetches the next; a CONTINUE, or also_accepted when it is
// nonzero, is taken, while any other record stays unconsumed for the main loop to dispatch.
bool TXLSReader::next_continue(std::uint16_t also_accepted) {
    consumed_ = true;
    if (!fetch()) return false;
    const std::uint16_t type = stream_->Record().Type();
    if (type != kCONTINUE && (also_accepted == 0 || type != also_accepted)) return false;
    consumed_ = true;
    return true;
}

TEasyStream& TXLSReader::data() {
    return stream_->Record().Data();
}

TWorkbook& TXLSReader::workbook() {
    return file_.Workbook();
}

TXLSLinkTable& TXLSReader::links() {
    return link_table_of(workbook());
}

// Null while the globals are read and after the last announced sheet.
TSheet* TXLSReader::current_sheet() {
    if (!globals_done_ || sheet_index_ >= workbook().Sheets().Count()) return nullptr;
    return &workbook().Sheets().Items(sheet_index_);
}

// Made on first use, tied to the link table of the workbook.
TPtgParser& TXLSReader::decoder() {
    if (!decoder_) decoder_ = std::make_unique<TPtgParser>(links());
    return *decoder_;
}

// The running total over the whole file throws once it passes the larger of a fixed cap and a
// limit that grows with the stream size.
void TXLSReader::charge_range_cells(std::uint64_t cells) {
    const std::uint64_t limit = std::max(kMaxRangeCells, std::uint64_t{stream_size_} / kMinRangeCellBytes);
    range_cells_ += cells;
    if (range_cells_ > limit)
        throw std::runtime_error("Error: merged areas and hyperlinks of the file cover more than " +
                                 std::to_string(limit) + " cells");
}

// Type and offset are taken before the handler runs, because a handler may fetch further records;
// the reported place is then that of the record that started.
void TXLSReader::dispatch() {
    const std::uint16_t type = stream_->Record().Type();
    const std::uint32_t offset = stream_->RecordOffset();
    try {
        dispatch_record();
    } catch (const EXLSError& failure) {
        // The system's fixed text stays the message and its code the code; where it arose is its cause.
        try {
            // Throwing and catching here makes the place the current exception, so
            // throw_with_nested attaches it under an object that is still an EXLSError with the
            // failure's code and message; other exceptions pass unchanged.
            throw std::runtime_error(record_place(type, offset));
        } catch (...) {
            std::throw_with_nested(failure);
        }
    }
}

std::string TXLSReader::record_place(std::uint16_t type, std::uint32_t offset) const {
    const std::string hex = hex_digits(type, 4);
    const std::string_view name = record_name(type);
    // With an empty record name the text reads "record (0x" plus four hex digits, then ") at
    // offset", the offset and "of the Workbook stream," followed by the globals or sheet place.
    std::string place = "record " + (name.empty() ? std::string() : std::string(name) + " ") + "(0x" + hex +
                        ") at offset " + std::to_string(offset) + " of the Workbook stream, ";
    if (!globals_done_) return place + "workbook globals";
    return place + sheet_place();
}

void TXLSReader::dispatch_record() {
    // Marked consumed up front, so a handler that returns without fetching lets the loop read the
    // next record.
    consumed_ = true;
    const std::uint16_t type = stream_->Record().Type();
    // std::exchange reads and clears both flags, so they describe only the record just before this
    // one and reach keep_record only through the default branch.
    const bool after_kept = std::exchange(last_kept_, false);
    const std::int32_t formula_cell = std::exchange(kept_formula_cell_, -1);
    // A record of the model, or one the writer makes again itself (INDEX, WINDOW1, DBCELL and the like,
    // which the default branch then drops), sets the place of the kept records after it.
    int model_slot = -1;
    // BOF and EOF never move the slot; otherwise slot_ keeps the slot of the last model record,
    // and kept records that follow are placed after it.
    if (type != kBOF && type != kEOF) {
        model_slot = globals_done_ ? sheet_model_slot(type) : globals_model_slot(type);
        if (model_slot >= 0) slot_ = static_cast<std::uint16_t>(model_slot);
    }
    switch (type) {
        case kBOF:
            read_bof();
            break;
        case kEOF:
            read_eof();
            break;
        case kBOUNDSHEET:
            read_boundsheet();
            break;
        case kSST:
            read_sst();
            break;
        case kFONT:
            read_font();
            break;
        case kFORMAT:
            read_format();
            break;
        case kXF:
            read_xf();
            break;
        case kPALETTE:
            read_palette();
            break;
        case kPASSWORD:
            read_password();
            break;
        case kPROTECT:
            read_protect();
            break;
        case kDATEMODE:
            read_datemode();
            break;
        case kPRECISION:
            read_precision();
            break;
        case kCALCMODE:
        case kCALCCOUNT:
        case kREFMODE:
        case kITERATION:
        case kDELTA:
        case kSAVERECALC:
            read_calc_setting();
            break;
        case kDEFAULTROWHEIGHT:
            read_default_row_height();
            break;
        case kDEFCOLWIDTH:
            read_default_column_width();
            break;
        case kSHEETEXT:
            read_sheet_ext();
            break;
        case kFEATHEADR:
            read_feat_header();
            break;
        case kFILEPASS:
            read_filepass();
            break;
        case kSUPBOOK:
        case kEXTERNNAME:
        case kEXTERNSHEET:
        case kNAME:
            read_link_record();
            break;
        case kDIMENSIONS:
            read_dimensions();
            break;
        case kNUMBER:
            read_number();
            break;
        case kRK:
            read_rk();
            break;
        case kMULRK:
            read_mulrk();
            break;
        case kLABELSST:
            read_labelsst();
            break;
        case kLABEL:
            read_label();
            break;
        case kRSTRING:
            read_rstring();
            break;
        case kBLANK:
            // With the option off a BLANK is dropped, not kept: it has a case of its own, so the
            // default branch never sees it.
            if (options_.ReadBlankCells) read_blank();
            break;
        case kMULBLANK:
            if (options_.ReadBlankCells) read_mulblank();
            break;
        case kBOOLERR:
            read_boolerr();
            break;
        case kFORMULA:
            read_formula();
            break;
        case kSTRING:
            read_string();
            break;
        case kSHRFMLA:
            if (options_.ReadFormulas) read_shrfmla();
            break;
        case kROW:
            if (options_.ReadRows) read_row();
            break;
        case kCOLINFO:
            if (options_.ReadColumns) read_colinfo();
            break;
        case kMERGEDCELLS:
            read_merged_cells();
            break;
        case kSETUP:
            read_setup();
            break;
        case kWSBOOL:
            read_wsbool();
            break;
        case kPRINTHEADERS:
        case kPRINTGRIDLINES:
        case kHCENTER:
        case kVCENTER:
            read_page_flag();
            break;
        case kTOPMARGIN:
        case kBOTTOMMARGIN:
        case kLEFTMARGIN:
        case kRIGHTMARGIN:
            read_margin();
            break;
        case kHEADER:
        case kFOOTER:
            read_header_footer();
            break;
        case kWINDOW2:
            read_window2();
            break;
        case kPANE:
            read_pane();
            break;
        case kHORIZONTALPAGEBREAKS:
        case kVERTICALPAGEBREAKS:
            read_page_breaks();
            break;
        case kSCL:
            read_scl();
            break;
        case kHLINK:
            read_hyperlink();
            break;
        case kDV:
            read_dv();
            break;
        case kMSODRAWINGGROUP:
            if (options_.ReadDrawings) read_drawing_group();
            break;
        case kMSODRAWING:
        case kOBJ:
        case kTXO:
        case kNOTE:
            // With drawings off, each OBJ records a loss at the sheet's place, while MSODRAWING,
            // TXO and NOTE are dropped silently.
            if (!options_.ReadDrawings) {
                if (type == kOBJ)
                    workbook().Losses().Add("drawing object (drawings not read)", sheet_place());
                break;
            }
            if (type == kMSODRAWING) read_drawing();
            if (type == kOBJ) read_obj();
            if (type == kTXO) read_txo();
            if (type == kNOTE) read_note();
            break;
        case kSTYLE:
            read_style();
            break;
        case kIMDATA:
            if (options_.ReadDrawings) read_image_data();
            break;
        default:
            // Only a record with no model slot is kept; records the writer makes again itself are
            // dropped here.
            if (model_slot < 0) keep_record(after_kept, formula_cell);
            break;
    }
}

}  // namespace xls
