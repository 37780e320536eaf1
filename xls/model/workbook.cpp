// TWorkbook: creating and resetting the workbook's tables and sheets.
#include "xls/model/workbook.hpp"

#include <string>

namespace xls {

// make_tables runs before any sheet is added, so sheets created here find the format context
// already pointing at the tables.
TWorkbook::TWorkbook(std::int32_t sheet_count) : sheets_(std::make_unique<TSheets>(*this)) {
    make_tables();
    for (std::int32_t n = 1; n <= sheet_count; ++n) {
        // The name is built in ASCII and widened character by character; n = 2 gives "Sheet2". A
        // sheet_count of 0 or less adds no sheets.
        const std::string name = "Sheet" + std::to_string(n);
        sheets_->Add(std::u16string(name.begin(), name.end()));
    }
}

TWorkbook::~TWorkbook() {
    // Sheets go first: their items reach the tables through the format context.
    sheets_.reset();
}

void TWorkbook::make_tables() {
    number_formats_ = std::make_unique<TFormatStrings>();
    fonts_ = std::make_unique<TVirtualFontTable>();
    xfs_ = std::make_unique<TVirtualXFTable>();
    // context_ holds raw pointers into the tables. Every make_tables call replaces the tables, so
    // the context must be repointed here or it would dangle.
    context_.Fonts = fonts_.get();
    context_.XFs = xfs_.get();
    context_.NumberFormats = number_formats_.get();
}

void TWorkbook::Reset() {
    // Sheets are cleared before the tables are replaced, because their items reach the tables
    // through context_.
    sheets_->Clear();
    make_tables();
    if (links_) links_->Clear();
    names_.Clear();
    kept_.Clear();
    streams_.clear();
    losses_.Clear();
    save_losses_.Clear();
    ProtectionHash = 0;
    Protected = false;
    Date1904 = false;
    Calculation = TCalcSettings{};
}

std::vector<std::string> TWorkbook::LossLines() const {
    // Read losses come first, then save losses.
    std::vector<std::string> lines = losses_.Lines();
    for (std::string& line : save_losses_.Lines()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace xls
