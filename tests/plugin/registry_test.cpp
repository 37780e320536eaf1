// The registry of the posix backend: keys created when missing, values read back, names without case,
// and the .reg text it keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "estimate/ansi_text.hpp"
#include "platform/registry.hpp"
#include "support/expect_error.hpp"

namespace {

namespace fs = std::filesystem;

class RegistryFile {
public:
    // A folder of each test's own: CTest runs the cases side by side.
    RegistryFile()
        : path_(fs::temp_directory_path() /
                ("ks6_registry_test_" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(std::random_device{}())) /
                "registry.reg") {
        fs::remove_all(path_.parent_path());
        platform::set_registry_file(path_.string());
    }
    ~RegistryFile() {
        platform::reset_registry_file();
        fs::remove_all(path_.parent_path());
    }
    std::string Text() const {
        std::ifstream f(path_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const std::string& text) const { std::ofstream(path_) << text; }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

TEST(Registry, KeysAreCreatedAndValuesReadBack) {
    RegistryFile file;
    const std::string path = estimate::ansi_text("SOFTWARE\\Norvelt\\Дорвант");
    const platform::RegistryKey key = platform::RegistryKey::CreateCurrentUser(path);
    const platform::RegistryKey params = key.CreateSubKey("PrintParams");
    EXPECT_EQ(params.ReadInteger("XLPathType"), std::nullopt);
    EXPECT_EQ(params.ReadText("XLPath"), std::nullopt);
    EXPECT_EQ(file.Text(),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvelt\\Дорвант]\n\n"
              "[HKEY_CURRENT_USER\\SOFTWARE\\Norvelt\\Дорвант\\PrintParams]\n");
    params.WriteInteger("XLPathType", 1);
    params.WriteText("XLPath", estimate::ansi_text("C:\\Выгрузка \"КС-6\""));
    const platform::RegistryKey again = platform::RegistryKey::CreateCurrentUser(
        estimate::ansi_text("software\\NORVELT\\дорвант\\printparams"));
    EXPECT_EQ(again.ReadInteger("xlpathtype"), 1u);
    EXPECT_EQ(again.ReadText("XLPATH"), estimate::ansi_text("C:\\Выгрузка \"КС-6\""));
    EXPECT_EQ(again.ReadText("XLPathType"), std::nullopt);  // an integer is not a text
    EXPECT_NE(file.Text().find("\"XLPath\"=\"C:\\\\Выгрузка \\\"КС-6\\\"\"\n"), std::string::npos);
    EXPECT_NE(file.Text().find("\"XLPathType\"=dword:00000001\n"), std::string::npos);
}

TEST(Registry, ADamagedFileIsReportedWithItsLine) {
    RegistryFile file;
    platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A");
    file.Write("[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"X\"=hex:01\n");
    EXPECT_ERROR(platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A").ReadInteger("X"),
                 platform::RegistryError, file.Path().string() + ": line 2 has a value of an unknown type");
}

// A registry file cut short (a full disk, a killed writer in an older version) is reported with its path
// and line, and no change writes over it: the file stays byte for byte as it was.
TEST(Registry, ACutFileIsReportedAndNeverWrittenOver) {
    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"X\"=dword:",
              ": line 2 has a dword value that is not 1 to 8 hexadecimal digits"},
             {"[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"X\"=dword:0000001g\n",
              ": line 2 has a dword value that is not 1 to 8 hexadecimal digits"},
             {"[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"X\"=\"C:\\\\Выгр",
              ": line 2 has a value of an unknown type"},
             {"[HKEY_CURRENT_USER\\SOFTWARE\\A]\n\"XLPa", ": line 2 is not a key or a value"},
             {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFT",
              ": line 3 opens a key but does not close it"},
         }) {
        SCOPED_TRACE(c.text);
        RegistryFile file;
        platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A");
        file.Write(c.text);
        EXPECT_ERROR(
            platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A").CreateSubKey("B").WriteInteger("Y", 2),
            platform::RegistryError, file.Path().string() + c.error);
        EXPECT_EQ(file.Text(), c.text);
    }
}

// A registry file that is there but cannot be read is an error, not an empty registry to write over.
TEST(Registry, AFileThatCannotBeReadIsNotWrittenOver) {
    RegistryFile file;
    platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A");
    fs::remove(file.Path());
    fs::create_directory(file.Path());
    EXPECT_ERROR(platform::RegistryKey::CreateCurrentUser("SOFTWARE\\A").WriteInteger("X", 1),
                 platform::RegistryError,
                 "Can not read the registry file " + file.Path().string() + ": it is not a regular file");
    EXPECT_TRUE(fs::is_directory(file.Path()));
}

}  // namespace
