// TWorkbook: the sheets of a workbook and the tables they share: fonts, cell formats (XF), number
// formats and, set by the links layer, the link table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/formats/format_strings.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/model/attachment.hpp"
#include "xls/model/format_context.hpp"
#include "xls/model/formula_names.hpp"
#include "xls/model/kept_records.hpp"
#include "xls/model/sheets.hpp"

namespace xls {

// How the workbook calculates: the records CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA and
// SAVERECALC of every worksheet substream, and PRECISION of the globals.
struct TCalcSettings {
    enum Mode : std::uint8_t { kManual = 0, kAutomatic = 1, kAutomaticExceptTables = 2 };
    Mode CalcMode = kAutomatic;
    bool Iterate = false;               // circular references are iterated
    std::uint16_t MaxIterations = 100;  // CALCCOUNT: iterations at most
    double MaxChange = 0.001;           // DELTA: iteration stops when no value changes by more
    bool A1References = true;           // REFMODE: A1 notation, false: R1C1
    bool RecalcBeforeSave = true;       // SAVERECALC
    // PRECISION 0: values are calculated as they are displayed, with their format's precision.
    bool PrecisionAsDisplayed = false;

    bool operator==(const TCalcSettings&) const = default;
};

class TWorkbook {
public:
    // New format tables and sheet_count sheets named "Sheet1" .. "Sheet<n>".
    explicit TWorkbook(std::int32_t sheet_count = 1);
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;
    ~TWorkbook();

    TSheets& Sheets() { return *sheets_; }
    const TSheets& Sheets() const { return *sheets_; }
    TFormatStrings& NumberFormats() { return *number_formats_; }
    TVirtualFontTable& Fonts() { return *fonts_; }
    TVirtualXFTable& XFs() { return *xfs_; }
    TFormatContext& FormatContext() { return context_; }

    // The link table of the links layer (names and references), when one was set.
    ModelAttachment* Links() const { return links_.get(); }
    void SetLinks(std::unique_ptr<ModelAttachment> links) { links_ = std::move(links); }

    // Defined names holding a constant or a formula; names of cells are ranges of their sheets.
    FormulaNames& Names() { return names_; }
    const FormulaNames& Names() const { return names_; }

    // The sheet of exactly that name, or none.
    TSheet* SheetByName(std::u16string_view name) const { return sheets_->Find(name); }

    // No sheets, new empty format tables, an empty link table, no names, no protection, the 1900 date
    // system, the default calculation settings; the load state stays.
    void Reset();

    std::uint16_t ProtectionHash = 0;  // workbook protection password hash; 0: no password
    // The structure is protected: set by a protection without a password too (PROTECT 1 and no
    // PASSWORD, or hash 0). A non-zero ProtectionHash protects the workbook whatever this says.
    bool Protected = false;
    // Day numbers count from 1904-01-01 (DATEMODE 1, the Macintosh date system) instead of 1900-01-01.
    // The workbook keeps its system on save, so numbers that formulas or other programs take for dates
    // keep their meaning.
    bool Date1904 = false;
    TCalcSettings Calculation;

    bool IsProtected() const { return Protected || ProtectionHash != 0; }

    // The records of the globals substream that the model does not hold, as read.
    KeptRecords& Kept() { return kept_; }
    const KeptRecords& Kept() const { return kept_; }
    // The streams of the compound document beside "Workbook", as read.
    std::vector<KeptStream>& Streams() { return streams_; }
    const std::vector<KeptStream>& Streams() const { return streams_; }
    // What the last read could not keep.
    LossReport& Losses() { return losses_; }
    const LossReport& Losses() const { return losses_; }
    // What the last save could not keep of what was read (kept records that the edits since the read
    // left without a place).
    LossReport& SaveLosses() { return save_losses_; }
    const LossReport& SaveLosses() const { return save_losses_; }
    // Both, one line an entry.
    std::vector<std::string> LossLines() const;

private:
    void make_tables();

    TFormatContext context_;
    std::unique_ptr<TFormatStrings> number_formats_;
    std::unique_ptr<TVirtualFontTable> fonts_;
    std::unique_ptr<TVirtualXFTable> xfs_;
    std::unique_ptr<ModelAttachment> links_;
    FormulaNames names_;
    KeptRecords kept_;
    std::vector<KeptStream> streams_;
    LossReport losses_;
    LossReport save_losses_;
    std::unique_ptr<TSheets> sheets_;
};

}  // namespace xls
