// The plug-in library as the host loads it, and the ks6-export command line's contract: both are looked
// for beside this test program, where the build puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "estimate/ansi_text.hpp"
#include "host/handler_descriptor.hpp"
#include "platform/module.hpp"
#include "plugin/com_variant.hpp"

namespace {

namespace fs = std::filesystem;

// Backslashes in the module file name become slashes, so fs::path finds the parent folder
// whichever separator the name uses. The tool and the plug-in library are expected in that folder.
fs::path bin_folder() {
    std::string own = platform::own_module_file_name();
    for (char& c : own) {
        if (c == '\\') c = '/';
    }
    return fs::path(own).parent_path();
}

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs ks6-export with the arguments (already quoted for the shell).
ToolResult run_tool(const std::string& arguments) {
    const fs::path tool = bin_folder() / "ks6-export";
    EXPECT_TRUE(fs::exists(tool)) << "build the ks6-export target";
    // CTest runs the cases of this program side by side: every run gets files of its own.
    static int runs = 0;
    const std::string stem =
        "ks6_export_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(++runs);
    const fs::path out = fs::temp_directory_path() / (stem + ".out");
    const fs::path err = fs::temp_directory_path() / (stem + ".err");
    const std::string command =
        "'" + tool.string() + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    auto read = [](const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    // std::system returns a wait status here. Low 7 bits of 0 mean a normal exit, with the exit
    // code in bits 8 to 15, so exit 2 arrives as 512 and yields 2. A failed call or a signal
    // yields -1.
    ToolResult result{raw >= 0 && (raw & 0x7F) == 0 ? (raw >> 8) & 0xFF : -1, read(out), read(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

// Trailing newlines are dropped first, so "a\nb\n\n" gives "b", and a text of one line comes back
// whole.
std::string last_line(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const std::size_t newline = trimmed.find_last_of('\n');
    return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

// The library is loaded and its export called through a plain function pointer. Indices 1 and -1
// return 0 and leave the variant empty. Index 0 returns non-zero and fills the variant with the
// handler's description array.
TEST(PluginLibrary, ExportsGetEventHandlerInfo) {
    const fs::path library = bin_folder() / platform::shared_library_file_name("ks6export");
    ASSERT_TRUE(fs::exists(library)) << "build the ks6export target";
    platform::LoadedModule module(library.string());
    using Function = std::intptr_t (*)(std::int32_t, VARIANT*);
    const auto get_info = reinterpret_cast<Function>(module.Symbol("GetEventHandlerInfo"));
    ASSERT_NE(get_info, nullptr);
    for (std::int32_t index : {1, -1}) {
        plugin::OwnedVariant info;
        EXPECT_EQ(get_info(index, info.get()), 0);
        EXPECT_EQ(info->vt, VT_EMPTY);
    }
    plugin::OwnedVariant info;
    EXPECT_NE(get_info(0, info.get()), 0);
    const host::HandlerDescriptor d = host::ReadHandlerDescription(*info);
    EXPECT_EQ(d.name, "ExportKS6");
    // The integer at element 7 of that array is checked directly, beside the fields the descriptor
    // reader decodes.
    EXPECT_EQ(plugin::array_element(info->parray, 7).IntegerValue(), 600);
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_EQ(d.parameters[1].kind, 8);
    EXPECT_EQ(d.context[3], "EST_DOCUMENT");
}

TEST(Ks6ExportTool, ListsTheHandlerAndItsParameters) {
    // --list writes the handler's name, description and parameters to standard output and exits
    // with 0.
    const ToolResult r = run_tool("--list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Name: ExportKS6\n"), std::string::npos);
    EXPECT_NE(
        r.out.find("Description: Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта\n"),
        std::string::npos);
    EXPECT_NE(r.out.find("P0003\n  Caption: Исходные данные\n"), std::string::npos);
    EXPECT_NE(
        r.out.find(
            "  Default: \\Template\\Excel\\КС6-Простыня.xls\n  Choices: Шаблон MS Excel (*.xls)|*.xls\n"),
        std::string::npos);
}

// Switch values are taken in Russian or English in any letter case, or as digits, and reach the
// handler as 1 or 0. A choice is passed as typed.
TEST(Ks6ExportTool, OptionValuesAreThoseAUserTypes) {
    struct Case {
        std::string arguments;
        std::string passed;  // what the handler's dialog line shows
    };
    for (const Case& c :
         std::initializer_list<Case>{{"--unit-cost Нет", "P0001 Экспорт Актов по ф. КС-6: = 0\n"},
                                     {"--unit-cost да", "P0001 Экспорт Актов по ф. КС-6: = 1\n"},
                                     {"--unit-cost TRUE", "P0001 Экспорт Актов по ф. КС-6: = 1\n"},
                                     {"--unit-cost 0", "P0001 Экспорт Актов по ф. КС-6: = 0\n"},
                                     {"--totals ИПЗ", "P0003 Исходные данные = ИПЗ\n"}}) {
        SCOPED_TRACE(c.arguments);
        const fs::path out =
            fs::temp_directory_path() /
            ("ks6_tool_out_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // Each case gets its own output folder, named by the random seed and removed at the end of
        // the case.
        fs::create_directories(out);
        const ToolResult r = run_tool(c.arguments + " --out '" + out.string() + "'");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.passed), std::string::npos) << r.out;
        // --out: the workbook goes into that folder.
        EXPECT_EQ(fs::path(last_line(r.out)).parent_path(), out);
        fs::remove_all(out);
    }
}

// An error in the command line exits with 2, writes only to standard error and prints nothing on
// standard output.
TEST(Ks6ExportTool, AWrongCommandLineIsRefusedWithStatus2) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Choices are matched by exact text: "всего" is refused even though the list holds "ВСЕГО".
    // Switch values, by contrast, ignore letter case.
    for (const Case& c : std::initializer_list<Case>{
             {"--unit-cost abc",
              "--unit-cost: \"abc\" is not a switch value; give 1 or 0 (да or нет, true or false, yes or "
              "no)\n"},
             {"--totals всего", "--totals: \"всего\" is not one of the choices of P0003: ВСЕГО, ИПЗ\n"}}) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = run_tool(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // A missing --out folder is a command-line error too, and its message names the path.
    const ToolResult missing_folder = run_tool("--out /nonexistent/folder");
    EXPECT_EQ(missing_folder.status, 2);
    EXPECT_NE(missing_folder.err.find("/nonexistent/folder"), std::string::npos) << missing_folder.err;
    EXPECT_EQ(run_tool("--no-such-option").status, 2);
}

// Problems with the input exit with 1 instead. The cases are a row count that differs from the
// main table's, a file that cannot be opened, a folder, an unknown act ID, a number beyond the
// range of a double, and a year beyond the signed 64-bit range.
TEST(Ks6ExportTool, BadInputIsRefusedBeforeTheRun) {
    const fs::path bad = fs::temp_directory_path() / "ks6_bad_estimate.json";
    std::ofstream(bad)
        << R"({"file_name": "x.est", "environment": {"server_computer": "S", "books_path": "b"},
      "main_table": {"rows": [{"kind": "position", "fields": {"VOLUME": 1}}]},
      "acts": [{"id": "1", "year": 2024, "month": "май", "rows": []}]})";
    // 1e309 lies above the largest double, which is about 1.8e308.
    const fs::path overflow = fs::temp_directory_path() / "ks6_overflow_estimate.json";
    std::ofstream(overflow)
        << R"({"file_name": "x.est", "environment": {"server_computer": "S", "books_path": "b"},
      "main_table": {"rows": [{"kind": "position", "fields": {"VOLUME": 1e309}}]}, "acts": []})";
    // 18446744073709551615 is 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807.
    const fs::path wrapped = fs::temp_directory_path() / "ks6_wrapped_year_estimate.json";
    std::ofstream(wrapped)
        << R"({"file_name": "x.est", "environment": {"server_computer": "S", "books_path": "b"},
      "main_table": {"rows": [{"kind": "position", "fields": {"VOLUME": 1}}]},
      "acts": [{"id": "1", "year": 18446744073709551615, "month": "май", "rows": [null]}]})";
    struct Case {
        std::string arguments;
        std::string message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"'" + bad.string() + "'", bad.string() + ": acts[0].rows: 0 rows, the main table has 1\n"},
             {"/nonexistent/e.json",
              "/nonexistent/e.json: the file cannot be opened: No such file or directory\n"},
             {"'" + fs::temp_directory_path().string() + "'",
              fs::temp_directory_path().string() + ": is a folder, not an estimate file\n"},
             {"--act 99", "There is no act with the ID \"99\"\n"},
             {"'" + overflow.string() + "'",
              overflow.string() +
                  ": main_table.rows[0].fields.VOLUME: the number 1e309 is out of the range of a number\n"},
             {"'" + wrapped.string() + "'",
              wrapped.string() + ": acts[0].year: expected an integer from -9223372036854775808 to "
                                 "9223372036854775807, found 18446744073709551615\n"}}) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = run_tool(c.arguments);
        EXPECT_EQ(r.status, 1);  // refused input
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // The three input files have fixed names and are removed once all cases have run.
    fs::remove(bad);
    fs::remove(overflow);
    fs::remove(wrapped);
}

}  // namespace
