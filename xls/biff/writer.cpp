// TXLSWriter: one save from start to end - the link table prepared for it, the compound document, the
// order of the substreams, the padding, progress and the record primitives.
#include "xls/biff/writer.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {

namespace {

constexpr std::size_t kStreamPadding = 512;
constexpr std::size_t kRecordHeaderSize = 4;

std::vector<LinkRect> link_rects(const TRangeRects& rects) {
    std::vector<LinkRect> result;
    for (std::int32_t i = 0; i < rects.Count(); ++i) {
        const TRangeRect& r = rects.Rect(i);
        result.push_back({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
    }
    return result;
}

// CompareString with the user's locale and no flags orders letters alphabetically before it looks at
// their case; the code page's lower-casing gives the alphabetical order, the bytes break the ties.
bool sheet_name_less(const std::string& a, const std::string& b) {
    const std::string la = lower_case(a);
    const std::string lb = lower_case(b);
    const auto as_unsigned = [](char c, char d) {
        return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
    };
    if (la != lb)
        return std::lexicographical_compare(la.begin(), la.end(), lb.begin(), lb.end(), as_unsigned);
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), as_unsigned);
}

// The failure of a write, carrying what the platform said about it.
[[noreturn]] void fail_with_cause(const std::exception_ptr& cause, const std::string& message) {
    if (!cause) throw std::runtime_error(message);
    try {
        std::rethrow_exception(cause);
    } catch (...) {
        std::throw_with_nested(std::runtime_error(message));
    }
}

}  // namespace

TXLSWriter::TXLSWriter(TXLSFile& file)
    : file_(file),
      workbook_(file.Workbook()),
      links_(link_table_of(file.Workbook())),
      formula_parser_(std::make_unique<TXLSFormulaParser>(links_)) {
    workbook_.SaveLosses().Clear();
    // A formula that does not compile ends the save here, before a destructor could empty the table.
    try {
        prepare_links();
    } catch (...) {
        links_.Reset();
        throw;
    }
}

// The link table is rebuilt for every save, so a save leaves the model as it found it.
TXLSWriter::~TXLSWriter() {
    links_.Reset();
}

void TXLSWriter::prepare_links() {
    TSheets& sheets = workbook_.Sheets();
    for (std::int32_t i = 0; i < sheets.Count(); ++i) links_.Internal().AddSheetName(sheets.Items(i).Name());
    links_.PrepareInternalSheets();

    std::vector<std::pair<std::string, std::int32_t>> by_name;
    for (std::int32_t i = 0; i < sheets.Count(); ++i)
        by_name.emplace_back(from_utf16(sheets.Items(i).Name()), i);
    std::stable_sort(by_name.begin(), by_name.end(),
                     [](const auto& a, const auto& b) { return sheet_name_less(a.first, b.first); });

    for (const auto& entry : by_name) {
        TSheet& sheet = sheets.Items(entry.second);
        const std::int32_t index = sheet.Index();
        for (std::int32_t r = 0; r < sheet.Ranges().Count(); ++r) {
            const TRange& range = sheet.Ranges().Items(r);
            if (range.Name().empty() && range.BuiltIn == 0) continue;
            const std::size_t position =
                links_.AddDefinedName(range.Name(), link_rects(range), index, range.BuiltIn);
            TXLSLinkName& link = links_.Internal().Names[position];
            link.Scope = range.Scope >= 0 && range.Scope < sheets.Count() ? range.Scope : -1;
            link.Hidden = range.HiddenName;
        }
        const TPageSetup& setup = sheet.PageSetup();
        if (setup.PrintArea.Count() > 0)
            links_.AddDefinedName(u"", link_rects(setup.PrintArea), index, kBuiltInPrintArea);
        std::vector<LinkRect> titles;
        if (setup.TitleRowFirst != -1 && setup.TitleRowLast != -1) {
            titles.push_back({static_cast<std::uint16_t>(setup.TitleRowFirst),
                              static_cast<std::uint16_t>(setup.TitleRowLast), 0, 255});
        }
        if (setup.TitleColFirst != -1 && setup.TitleColLast != -1) {
            titles.push_back({0, 0xFFFF, static_cast<std::uint8_t>(setup.TitleColFirst),
                              static_cast<std::uint8_t>(setup.TitleColLast)});
        }
        if (!titles.empty()) links_.AddDefinedName(u"", std::move(titles), index, kBuiltInPrintTitles);
    }

    // Names of constants and formulas come after the names of cells; their formulas are compiled once
    // every name is known, since they may use one another.
    const FormulaNames& names = workbook_.Names();
    std::vector<std::size_t> computed;
    for (std::int32_t i = 0; i < names.Count(); ++i) {
        const FormulaName& name = names.Items(i);
        const std::size_t position = links_.AddDefinedName(name.Name, {}, -1, 0);
        TXLSLinkName& entry = links_.Internal().Names[position];
        entry.Computed = true;
        entry.FormulaText = name.Formula;
        entry.Scope = name.Sheet >= 0 && name.Sheet < sheets.Count() ? name.Sheet : -1;
        computed.push_back(position);
    }

    // Compiling registers every document, sheet reference and name the formulas use, so that the link
    // records of the globals are complete before any cell is written.
    for (const std::size_t position : computed) {
        TXLSLinkName& entry = links_.Internal().Names[position];
        const std::string tokens = formula_parser_->Compile(entry.FormulaText);
        entry.Tokens.assign(tokens.begin(), tokens.end());
    }
    // The sizes of the records that cannot go on in CONTINUE are checked on the way, so that a save
    // refuses them before its file is touched.
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TSheet& sheet = sheets.Items(s);
        const TCells& cells = sheet.Cells();
        for (std::int32_t c = 0; c < cells.Count(); ++c) {
            const TCell& cell = cells.Items(c);
            if (cell.Attributes().empty()) continue;
            const std::string formula = cell.Formula();
            if (!formula.empty()) {
                const std::size_t length = kFormulaFixedData + formula_parser_->Compile(formula).size();
                if (length > kMaxRecordData)
                    throw_oversized(kFORMULA, length, "cell " + cell_place(sheet, cell));
            }
            check_hyperlink_size(sheet, cell);
        }
    }
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TCellValidations* validations = find_validations(sheets.Items(s));
        if (validations == nullptr) continue;
        for (std::size_t v = 0; v < validations->Count(); ++v) {
            const std::size_t length = validations->Items(v).DVBody(*formula_parser_).size();
            if (length > kMaxRecordData) {
                throw_oversized(kDV, length,
                                "data validation " + std::to_string(v + 1) + " of sheet " +
                                    from_utf16(sheets.Items(s).Name()));
            }
        }
    }
    check_record_sizes();
}

void TXLSWriter::SaveToFile(std::u16string_view file_name) {
    SaveToFileWithPassword(file_name,
                           workbook_.ProtectionHash != 0 ? kDefaultPassword : std::u16string_view{});
}

void TXLSWriter::SaveToFileWithPassword(std::u16string_view file_name, std::u16string_view password) {
    check_before_save(password);
    TCFile compound_file(TCFile::kReplace, file_name);
    write_document(compound_file, password);
    compound_file.Commit();
}

std::u16string TXLSWriter::SaveToNewFile(const NewFileNames& names, std::u16string_view password) {
    if (password.empty() && workbook_.ProtectionHash != 0) password = kDefaultPassword;
    check_before_save(password);
    std::u16string name = names();
    TCFile compound_file(TCFile::kReplace, name);
    write_document(compound_file, password);
    // Another save may have taken the name meanwhile; the finished file takes the next one instead.
    constexpr int kMaxNames = 1000;
    for (int attempt = 1; !compound_file.CommitAsNew(name); ++attempt) {
        if (attempt == kMaxNames)
            throw std::runtime_error("No free name for the workbook: " + std::to_string(kMaxNames) +
                                     " names were taken, the last " + from_utf16(name));
        name = names();
    }
    return name;
}

void TXLSWriter::check_before_save(std::u16string_view password) const {
    check_password_length(password);
    if (workbook_.Sheets().Count() == 0) throw EXLSError(kErrorNoSheets);
}

void TXLSWriter::write_document(TCFile& compound_file, std::u16string_view password) {
    password_ = password;
    TCFileStream& stream = compound_file.Root().CreateStream("Workbook");
    struct Detach {
        TXLSWriter& writer;
        ~Detach() {
            writer.stream_ = nullptr;
            writer.output_ = {};
        }
    } detach{*this};
    stream_ = &stream;
    flushed_ = 0;
    output_.clear();
    write_workbook();
    if (stream_position() % kStreamPadding != 0)
        output_.resize(output_.size() + kStreamPadding - stream_position() % kStreamPadding, 0);
    if (password_.empty())
        flush_output();
    else
        write_stream_encrypted(stream);
    write_kept_streams(compound_file);
    compound_file.Flush();
}

std::size_t TXLSWriter::stream_position() const {
    return flushed_ + output_.size();
}

void TXLSWriter::flush_output() {
    // The encryption pass reads the finished stream, so an encrypted save keeps it whole until then.
    if (stream_ == nullptr || !password_.empty() || output_.empty()) return;
    const auto size = static_cast<std::uint32_t>(output_.size());
    if (stream_->Write(output_.data(), size) != size)
        fail_with_cause(stream_->LastFailure(), "Can not write " + std::to_string(size) +
                                                    " bytes to the Workbook stream at " +
                                                    std::to_string(flushed_));
    flushed_ += size;
    output_.clear();
}

void TXLSWriter::patch_dword(std::size_t position, std::uint32_t value) {
    if (position >= flushed_) {
        platform::store_le32(std::span(output_).subspan(position - flushed_), value);
        return;
    }
    stream_->SeekTo(static_cast<std::uint32_t>(position));
    const bool written = stream_->WriteDWord(value);
    stream_->SeekTo(static_cast<std::uint32_t>(flushed_));
    if (!written)
        fail_with_cause(stream_->LastFailure(),
                        "Can not patch the Workbook stream at " + std::to_string(position));
}

void TXLSWriter::write_workbook() {
    progress_ = 0.0;
    report_progress();
    if (workbook_.Sheets().Count() == 0) throw EXLSError(kErrorNoSheets);
    xf_offset_ = file_.Loaded() ? 0 : kBuiltInXFCount;

    // The shared strings and the drawing data live for this one write.
    struct Release {
        TXLSWriter& writer;
        ~Release() {
            writer.shared_strings_.reset();
            writer.sst_indexes_.clear();
            writer.drawing_data_.reset();
        }
    } release{*this};

    prepare_sst();
    std::int64_t cell_count = 0;
    for (std::int32_t s = 0; s < workbook_.Sheets().Count(); ++s)
        cell_count += workbook_.Sheets().Items(s).Cells().Count();
    // An unencrypted stream goes out in pieces; the globals hold the shared strings whole. An encrypted
    // stream stays whole: NUMBER is the longest of the common cell records, and the shared strings get a
    // CONTINUE header every 8224 bytes.
    const std::size_t strings = shared_strings_->Bytes() * 8232 / 8224 + (std::size_t{1} << 16);
    output_.reserve(password_.empty() ? strings + kFlushSize + (std::size_t{1} << 16)
                                      : strings + static_cast<std::size_t>(cell_count) * 18);
    progress_ = 0.05;
    report_progress();
    prepare_drawings();
    progress_ = 0.06;
    report_progress();
    write_globals();
    progress_ = 0.10;
    report_progress();

    if (cell_count > 0) progress_step_ = (0.9 - progress_) / static_cast<double>(cell_count);
    for (std::int32_t s = 0; s < workbook_.Sheets().Count(); ++s) write_sheet(s);

    progress_ = 1.0;
    report_progress();
}

void TXLSWriter::report_progress() {
    if (on_progress_) on_progress_(std::clamp(progress_, 0.0, 1.0));
}

void TXLSWriter::WriteByte(std::uint8_t value) {
    output_.push_back(value);
}

void TXLSWriter::WriteWord(std::uint16_t value) {
    platform::append_le16(output_, value);
}

void TXLSWriter::WriteDWord(std::uint32_t value) {
    platform::append_le32(output_, value);
}

void TXLSWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void TXLSWriter::write_double(double value) {
    platform::append_le_double(output_, value);
}

std::size_t TXLSWriter::begin_record(std::uint16_t type) {
    const std::size_t position = output_.size();
    WriteWord(type);
    WriteWord(0);
    return position;
}

void TXLSWriter::end_record(std::size_t header_position) {
    const std::size_t length = output_.size() - header_position - kRecordHeaderSize;
    const std::uint16_t type = platform::load_le16(std::span(output_).subspan(header_position));
    // The records that go on in CONTINUE are cut before they come here; the checks before the save
    // refuse the others, and this is the last guard.
    if (length > kMaxRecordData) {
        const std::string_view name = record_name(type);
        throw std::out_of_range("The " + std::string(name.empty() ? "BIFF" : name) + " record has " +
                                std::to_string(length) + " data bytes; a record holds at most 8224");
    }
    platform::store_le16(std::span(output_).subspan(header_position + 2), static_cast<std::uint16_t>(length));
}

void TXLSWriter::write_record(std::uint16_t type, std::span<const std::uint8_t> body) {
    const std::size_t header = begin_record(type);
    WriteBytes(body);
    end_record(header);
}

void TXLSWriter::write_word_record(std::uint16_t type, std::uint16_t value) {
    WriteWord(type);
    WriteWord(2);
    WriteWord(value);
}

std::uint16_t TXLSWriter::file_xf(std::uint32_t model_index, std::uint32_t limit) const {
    const std::uint64_t index = std::uint64_t{model_index} + xf_offset_;
    if (index > limit) {
        throw std::out_of_range("XF index " + std::to_string(index) + " does not fit its field (at most " +
                                std::to_string(limit) + ")");
    }
    return static_cast<std::uint16_t>(index);
}

}  // namespace xls
