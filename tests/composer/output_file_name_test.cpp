// The output workbook's name: numbering beside the estimate, the print settings' folder, and the
// temporary folder when the chosen one cannot be written.
#include <gtest/gtest.h>

#include <fstream>

#include "composer/output_file_name.hpp"
#include "composer_fixture.hpp"
#include "platform/files.hpp"

namespace {

using composer::choose_output_file_name;
using composer_test::cp;
using composer_test::ScratchFolder;

void touch(const std::string& system_file) {
    std::ofstream(composer_test::native_of(system_file)) << "x";
}

TEST(OutputFileName, NumberedBesideTheEstimate) {
    const ScratchFolder folder;
    const std::string estimate = folder.File("Объект.est");
    const std::string first = choose_output_file_name(estimate);
    EXPECT_EQ(first, folder.File("Объект1.xls"));
    touch(first);
    EXPECT_EQ(choose_output_file_name(estimate), folder.File("Объект2.xls"));
    EXPECT_FALSE(platform::file_exists(folder.File("$$ACCS$.TMP")));
}

TEST(OutputFileName, PrintSettingsChooseTheFolder) {
    const ScratchFolder folder;
    std::filesystem::create_directory(folder.Native() / "out");
    const platform::RegistryKey section =
        platform::RegistryKey::CreateCurrentUser(cp("SOFTWARE\\Norvelt\\Дорвант"))
            .CreateSubKey("PrintParams");
    section.WriteText("XLPath", folder.File("out"));
    section.WriteInteger("XLPathType", 0);
    EXPECT_EQ(choose_output_file_name(folder.File("Смета.est")), folder.File("Смета1.xls"));
    section.WriteInteger("XLPathType", 1);
    EXPECT_EQ(choose_output_file_name("C:\\elsewhere\\" + cp("Смета.est")), folder.File("out/Смета1.xls"));
}

// The folder of /proc refuses new files even to the superuser: the workbook goes to the temporary
// folder under a name the system made there ("bxl" and up to four hexadecimal digits), numbered.
TEST(OutputFileName, UnwritableFolderFallsBackToATemporaryFile) {
    const ScratchFolder folder;
    for (const std::string& estimate :
         {std::string("\\proc\\") + cp("Объект.est"), folder.File("missing/Объект.est")}) {
        SCOPED_TRACE(estimate);
        const std::string chosen = choose_output_file_name(estimate);
        const std::string name = composer::extract_file_name(chosen);
        // Wine's GetTempFileName writes the number without leading zeros: one to four digits.
        ASSERT_GE(name.size(), std::string("bxl01.xls").size() + 1) << name;
        ASSERT_LE(name.size(), std::string("bxl0000.xls").size() + 1) << name;
        EXPECT_EQ(name.substr(0, 3), "bxl");
        EXPECT_EQ(name.find_first_not_of("0123456789abcdefABCDEF", 3), name.size() - 4) << name;
        EXPECT_EQ(name.substr(name.size() - 5), "1.xls");
        const std::string made = chosen.substr(0, chosen.size() - 5) + ".tmp";
        EXPECT_FALSE(platform::name_taken(made)) << made;  // the system's empty file is gone at once
        EXPECT_TRUE(composer::folder_writable(composer::extract_file_path(chosen)));
    }
}

// Anything that has a name takes it: a folder, a link that leads nowhere, as a file does.
TEST(OutputFileName, FoldersAndDanglingLinksTakeTheirNames) {
    const ScratchFolder folder;
    const std::string estimate = folder.File("Объект.est");
    std::filesystem::create_directory(composer_test::native_of(folder.File("Объект1.xls")));
    std::filesystem::create_symlink(folder.Native() / "nowhere",
                                    composer_test::native_of(folder.File("Объект2.xls")));
    EXPECT_EQ(choose_output_file_name(estimate), folder.File("Объект3.xls"));
}

// A line break or another control character of the estimate's name does not reach the workbook's.
TEST(OutputFileName, ControlCharactersOfTheNameBecomeUnderscores) {
    const ScratchFolder folder;
    EXPECT_EQ(choose_output_file_name(folder.File("Объект\n\x1B[31m.est")), folder.File("Объект__[31m1.xls"));
}

TEST(OutputFileName, PathPieces) {
    EXPECT_EQ(composer::extract_file_path("C:\\a.b\\c"), "C:\\a.b\\");
    EXPECT_EQ(composer::extract_file_name("C:\\a.b\\c"), "c");
    EXPECT_EQ(composer::extract_file_ext("C:\\a.b\\c"), "");
    EXPECT_EQ(composer::extract_file_ext("C:\\a\\c.est"), ".est");
    EXPECT_EQ(composer::change_file_ext("C:\\a.b\\c", ".xls"), "C:\\a.b\\c.xls");
    EXPECT_EQ(composer::change_file_ext("c.tar.gz", ".xls"), "c.tar.xls");
    EXPECT_EQ(composer::extract_file_path("C:c.est"), "C:");
}

}  // namespace
