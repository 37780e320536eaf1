// TLargeKS6ToExcel: the composer of the KS-6 form. It lays out the template's sheet "КС-6" from the KS-6
// result table, one sheet row per table row in 48 columns, with formats and merged areas taken from the
// template's example rows, then fits the columns and removes the example rows and surplus columns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composer/prn_form_to_excel_file.hpp"
#include "estimate/host_interfaces.hpp"

namespace composer {

inline constexpr std::string_view kKS6SheetUtf8 = "КС-6";
// Columns 0..47 (A..AV) carry the form.
inline constexpr std::int32_t kKS6LastColumn = 47;

// A value the sheet cannot show (a text longer than a cell holds, a number beyond the largest shown).
class ECellValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An estimate of more rows than the sheet "КС-6" takes.
class ETooManyRows : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most table rows the sheet takes: a sheet holds 65536 rows, and the generated rows start under the
// template's heading and example rows.
inline constexpr std::int64_t kSheetRows = 65536;

// Raises ETooManyRows, with the count and the limit, when a table of that many rows does not fit the
// sheet. The export command asks it of the estimate before anything is collected.
void CheckKS6RowCount(std::int64_t rows);

class TLargeKS6ToExcel : public TPrnFormToExcelFile {
public:
    // Example rows of the template's sheet "КС-6".
    static constexpr std::int32_t kSectionExampleRow = 4;            // section heading, level 0 or 1
    static constexpr std::int32_t kPositionExampleRow = 5;           // position
    static constexpr std::int32_t kResultExampleRow = 6;             // result line of level 0
    static constexpr std::int32_t kDeepSectionExampleRow = 7;        // section heading, level 2 or more
    static constexpr std::int32_t kSubResultExampleRow = 8;          // result line of another level
    static constexpr std::int32_t kAfterOtherResultExampleRow = 10;  // result line after a row of kind -2
    static constexpr std::int32_t kFirstGeneratedRow = 20;
    static constexpr std::int32_t kFirstExampleRow = 4;
    static constexpr std::int32_t kLastExampleRow = 19;

    TLargeKS6ToExcel();

    void SetShowUnitCost(bool show) { show_unit_cost_ = show; }
    bool ShowUnitCost() const { return show_unit_cost_; }
    // "ВСЕГО" shows the total estimated cost columns; any other text the direct-cost columns.
    void SetTotalsKind(std::string_view kind) { totals_kind_ = std::string(kind); }
    const std::string& TotalsKind() const { return totals_kind_; }
    void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> table) { result_table_ = std::move(table); }
    // Pixel widths of columns 0..46 of the template's "КС-6", recorded by the template check.
    const std::array<std::int32_t, 47>& TemplateWidths() const { return template_widths_; }

    // Chosen once per Execute and kept: the numbered name beside the estimate (see output_file_name.hpp).
    std::string OutputFileName() override;
    void SetProgressWindow(ProgressBar* window) override { progress_window_ = window; }
    void FinishPage() override {}
    void BuildPage() override;
    std::int32_t PageCount() const override { return 1; }
    void PageDone() override;
    bool CheckTemplate() override;

private:
    // What a generated row takes from an example row: the XF index of each column and the column runs
    // whose cells carry ExtraFlag (the merged areas).
    struct ExampleRow {
        bool read = false;
        std::int32_t height_px = 0;
        std::array<std::uint32_t, kKS6LastColumn + 1> xf{};
        // Columns whose cell wraps its text on its own (not as part of a merged area).
        std::array<bool, kKS6LastColumn + 1> wraps{};
        std::vector<std::pair<std::int32_t, std::int32_t>> merged_runs;
    };

    // The cells of a generated row written so far, by column (none where nothing was written).
    using RowCells = std::array<xls::TCell*, kKS6LastColumn + 1>;

    const ExampleRow& example(xls::TSheet& sheet, std::int32_t row);
    void copy_example_row(xls::TSheet& sheet, std::int32_t source, std::int32_t target,
                          const RowCells* written = nullptr);
    void write_section(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target, int level);
    void write_position(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                        std::int32_t number);
    void write_result(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target, int level,
                      bool after_other_row);
    // Raises each generated row whose texts take more lines than its height holds, so that none is cut.
    void fit_row_heights(xls::TSheet& sheet);
    // "VSEGO" or "IPZ": the measure of the cost columns.
    std::string measure() const;
    // The result table's fields the sheet's columns show, named once per build.
    struct FieldNames {
        std::string cost;                    // VSEGO or IPZ
        std::array<std::string, 36> months;  // volume, cost, cost since the start of each month
        std::array<std::string, 12> month_results;
        std::string year_cost, all_cost;
    };
    FieldNames field_names() const;

    bool show_unit_cost_ = false;
    std::string totals_kind_;
    std::shared_ptr<estimate::IQuarnOLETable> result_table_;
    std::array<std::int32_t, 47> template_widths_{};
    std::array<ExampleRow, kLastExampleRow + 1> examples_{};
    std::vector<std::pair<std::int32_t, std::int32_t>> generated_examples_;  // (sheet row, example row)
    FieldNames fields_;
};

}  // namespace composer
