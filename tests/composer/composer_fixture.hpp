// Test support for the composers: a scratch folder with system paths into it, a registry file of its
// own (on Windows, the print settings kept as the test found them), and small templates written with
// our writer (the sheets, example rows, merged areas and column widths that each test needs).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "composer/large_ks6_to_excel.hpp"
#include "composer/output_file_name.hpp"
#include "fake_host.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/registry.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/xls_file.hpp"

namespace composer_test {

// The system path (code page 1251, backslashes) of a native path. The path's UTF-16 form serves both
// backends: on Windows it is the path itself, on posix the UTF-8 name decoded.
inline std::string system_path(const std::filesystem::path& native) {
    std::string path = platform::from_utf16(1251, native.u16string());
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline std::filesystem::path native_of(std::string_view system) {
    std::u16string path = platform::to_utf16(1251, system);
    std::replace(path.begin(), path.end(), u'\\', u'/');  // Windows takes "/" as well
    return std::filesystem::path(path);
}

// Keeps the host's print settings ("XLPathType", "XLPath") as a test found them. The posix backend's
// registry is a file in the scratch folder; on Windows it is the user's real registry, so what a test
// wrote is put back (a value that was missing gets its default, which reads the same).
class PrintSettingsGuard {
public:
    PrintSettingsGuard()
        : section_(platform::RegistryKey::CreateCurrentUser(cp(composer::kPrintSettingsKeyUtf8))
                       .CreateSubKey(composer::kPrintParamsSection)),
          path_type_(section_.ReadInteger("XLPathType")),
          path_(section_.ReadText("XLPath")) {}
    // A failure to restore is reported, never thrown: this runs in a destructor.
    ~PrintSettingsGuard() {
        EXPECT_NO_THROW({
            if (section_.ReadInteger("XLPathType") != path_type_)
                section_.WriteInteger("XLPathType", path_type_.value_or(0));
            if (section_.ReadText("XLPath") != path_) section_.WriteText("XLPath", path_.value_or(""));
        }) << "the print settings could not be restored";
    }
    PrintSettingsGuard(const PrintSettingsGuard&) = delete;
    PrintSettingsGuard& operator=(const PrintSettingsGuard&) = delete;

private:
    platform::RegistryKey section_;
    std::optional<std::uint32_t> path_type_;
    std::optional<std::string> path_;
};

// A fresh folder under the system's temporary folder, removed with everything in it; the registry of the
// posix backend lives in it while the folder exists.
class ScratchFolder {
public:
    ScratchFolder() : path_(fresh_folder()) {
        platform::set_registry_file(platform::native_path(system_path(path_ / "registry.reg")));
        print_settings_.emplace();
    }
    ~ScratchFolder() {
        print_settings_.reset();
        platform::reset_registry_file();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Native() const { return path_; }
    // The system path of a file in the folder; the name is given in UTF-8.
    std::string File(std::string_view utf8_name) const {
        return system_path(path_ / std::filesystem::path(platform::utf8_to_utf16(utf8_name)));
    }

private:
    static std::filesystem::path fresh_folder() {
        std::random_device random;
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ks6-composer-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        return path;
    }

    std::filesystem::path path_;
    std::optional<PrintSettingsGuard> print_settings_;
};

struct TemplateSheets {
    bool requisites = true;
    bool title = true;
    bool ks6 = true;
    // The row of "КС-6" that numbers the columns 1-48 (-1: none), as a template edited out of shape has it.
    std::int32_t number_row = 3;
    // The position example row's name column wraps its text.
    bool wrap_names = false;
    // The position example row's merged areas (2-3 and 4-5); without them the name has its column alone.
    bool merge_position = true;
};

inline std::u16string u(std::string_view utf8) {
    return platform::utf8_to_utf16(utf8);
}

// Widths the template gives some columns of "КС-6": one wide column that autofit would narrow, one
// narrow column that autofit widens.
inline constexpr std::int32_t kWideTemplateColumn = 2;
inline constexpr std::int32_t kWideTemplateWidth = 300;
inline constexpr std::int32_t kNarrowTemplateColumn = 9;
inline constexpr std::int32_t kNarrowTemplateWidth = 20;

// A template with the three sheets (or fewer): the requisites sheet with a named placeholder for
// "Заказчик" at D21; a title sheet whose column 0 holds formulas; and "КС-6" with a heading, example rows
// 4-10 that differ in their fill colour, merged areas in the example rows and a cell right of the form.
inline void write_template(const std::string& system_file, TemplateSheets sheets = {}) {
    xls::register_xls_workbook_io();
    xls::TXLSFile file;
    xls::TWorkbook& book = file.Workbook();
    book.Reset();
    if (sheets.title) {
        xls::TSheet& title = book.Sheets().Items(book.Sheets().Add(u("Титул")));
        const std::vector<std::pair<const char*, const char*>> formulas = {
            {"АктМесяц", "?"},
            {"\"Акт № \"&Акт№", "?"},
            {"A10+1", "?"},
            {"Заказчик", "?"},
            {"\"№\"&ДоговорНомер&\" от \"&ДоговорДень&\".\"&ДоговорМесяц&\".\"&ДоговорГод", "?"},
            {"СметСтоимость&\" руб.\"", "?"},
            {"\"A&B \"&АктГод", "?"},
        };
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            xls::TCell& cell = title.Cells().Cell(static_cast<std::int64_t>(i), 0);
            cell.SetValue(xls::Variant::FromString(formulas[i].second));
            cell.SetFormula(cp(formulas[i].first));
        }
        title.Cells().Cell(9, 0).SetValue(xls::Variant::FromDouble(41));
    }
    if (sheets.ks6) {
        xls::TSheet& ks6 = book.Sheets().Items(book.Sheets().Add(u("КС-6")));
        for (std::int32_t c = 0; c <= 47; ++c) {
            ks6.Cells().Cell(0, c).SetValue(xls::Variant::FromString("H" + std::to_string(c)));
            ks6.Cells().Cell(0, c).SetWrapText(true);
            // The heading's last row numbers the columns; the example rows follow it.
            if (sheets.number_row >= 0)
                ks6.Cells()
                    .Cell(sheets.number_row, c)
                    .SetValue(xls::Variant::FromString(std::to_string(c + 1)));
        }
        if (sheets.wrap_names) ks6.Cells().Cell(5, kWideTemplateColumn).SetWrapText(true);
        // Example row r has fill colour 10 + r in every column, so a generated row tells its example.
        for (std::int32_t r = 4; r <= 10; ++r) {
            for (std::int32_t c = 0; c <= 47; ++c) {
                ks6.Cells().Cell(r, c).SetFillPattern(1);
                ks6.Cells().Cell(r, c).SetFillColor(static_cast<std::uint8_t>(10 + r));
            }
            ks6.Rows().Item(r).SetFillColor(static_cast<std::uint8_t>(10 + r));
        }
        const auto merge = [&](std::int32_t row, std::int32_t first, std::int32_t last) {
            xls::TRange& range = ks6.Ranges().Add();
            range.AddRect(row, row, first, last);
            range.Merge();
        };
        merge(4, 0, 47);  // a section heading over the whole form
        if (sheets.merge_position) {
            merge(5, 2, 3);  // two adjacent areas of a position: one area 2-5 in the generated rows
            merge(5, 4, 5);
        }
        merge(6, 2, 6);
        merge(9, 0, 1);  // inside the example rows only
        ks6.Columns().Item(kWideTemplateColumn).SetWidthPx(kWideTemplateWidth);
        ks6.Columns().Item(kNarrowTemplateColumn).SetWidthPx(kNarrowTemplateWidth);
        ks6.Columns().Item(60).SetWidthPx(100);
        ks6.Cells().Cell(2, 60).SetValue(xls::Variant::FromString("beyond the form"));
    }
    if (sheets.requisites) {
        xls::TSheet& requisites = book.Sheets().Items(book.Sheets().Add(u("Реквизиты")));
        requisites.Cells().Cell(20, 3).SetValue(xls::Variant::FromString("____"));
        xls::TRange& range = requisites.Ranges().Add();
        range.AddRect(20, 20, 3, 3);
        range.SetName(u("Заказчик"));
    }
    if (book.Sheets().Count() == 0) book.Sheets().Add(u("Лист1"));
    file.Save(xls::to_utf16(system_file));
}

}  // namespace composer_test
