// System paths (code-page bytes or UTF-16 with backslashes) on posix, and file existence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.hpp"
#include "platform/files.hpp"

namespace {

// The narrow overload takes bytes in the ANSI code page, 1251 unless a test changes it. It gives
// UTF-8 and turns every backslash into a slash. An empty path stays empty, and a path already in
// native form passes through unchanged.
TEST(Files, NativePathIsUtf8WithSlashes) {
    struct Case {
        std::string system;  // code page 1251
        std::string native;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", ""},
             {"C:\\Template\\Excel\\a.xls", "C:/Template/Excel/a.xls"},
             {"\\Template\\Excel\\\xCA\xD1"
              "6-\xCF\xF0\xEE\xF1\xF2\xFB\xED\xFF.xls",
              "/Template/Excel/\xD0\x9A\xD0\xA1"
              "6-\xD0\x9F\xD1\x80\xD0\xBE\xD1\x81\xD1\x82\xD1\x8B\xD0\xBD\xD1\x8F.xls"},
             {"/already/native", "/already/native"},
         }) {
        EXPECT_EQ(platform::native_path(c.system), c.native);
    }
    // The UTF-16 overload converts the units straight to UTF-8, with the same change of
    // separators.
    EXPECT_EQ(platform::native_path(u"\\\u041A\u0421-6\\x"), "/\xD0\x9A\xD0\xA1-6/x");
}

// Under 1252 the byte 0xE9 turns into a different UTF-8 sequence than it would under 1251. The
// check is EXPECT rather than ASSERT, so the saved code page is restored even when it fails.
TEST(Files, NativePathFollowsTheAnsiCodePage) {
    const unsigned saved = platform::ansi_code_page();
    platform::set_ansi_code_page(1252);
    EXPECT_EQ(platform::native_path("\\caf\xE9"), "/caf\xC3\xA9");
    platform::set_ansi_code_page(saved);
}

// Each test gets its own folder under the system temporary folder. The folder is named after the
// random seed and the test, so repeated or concurrent runs do not meet. TearDown removes it with
// everything inside.
class FilesOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("ks6_files_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(FilesOnDisk, ExistenceOfFilesWithCyrillicNamesButNotOfFolders) {
    const std::string dir = dir_.string();
    // "Смета.xls" in UTF-8 on disk, asked for in code page 1251 with backslashes.
    std::ofstream(dir + "/\xD0\xA1\xD0\xBC\xD0\xB5\xD1\x82\xD0\xB0.xls") << "x";
    std::string system_dir = dir;
    // The same folder is written with backslashes so that the file is asked for in the system
    // form.
    for (char& c : system_dir) c = c == '/' ? '\\' : c;
    EXPECT_TRUE(platform::file_exists(system_dir + "\\\xD1\xEC\xE5\xF2\xE0.xls"));
    EXPECT_TRUE(
        platform::file_exists(platform::utf8_to_utf16(dir) + u"\\\u0421\u043C\u0435\u0442\u0430.xls"));
    EXPECT_FALSE(platform::file_exists(system_dir + "\\\xD1\xEC\xE5\xF2\xE0.xlsx"));
    // The folder exists on disk but is not a file. Empty paths of both kinds count as absent.
    EXPECT_FALSE(platform::file_exists(system_dir));
    EXPECT_FALSE(platform::file_exists(std::string_view{}));
    EXPECT_FALSE(platform::file_exists(std::u16string_view{}));
}

// A symbolic link whose target "nowhere" was never made still takes its name, while the missing
// target does not.
TEST_F(FilesOnDisk, ANameIsTakenByAFileAFolderOrALinkToNothing) {
    const std::string dir = dir_.string();
    std::ofstream(dir + "/file") << "x";
    std::filesystem::create_directory(dir + "/folder");
    std::filesystem::create_symlink(dir + "/nowhere", dir + "/link");
    for (const char* name : {"file", "folder", "link"})
        EXPECT_TRUE(platform::name_taken(dir + "/" + name)) << name;
    EXPECT_FALSE(platform::name_taken(dir + "/nowhere"));
    EXPECT_FALSE(platform::name_taken(std::string_view{}));
}

}  // namespace
