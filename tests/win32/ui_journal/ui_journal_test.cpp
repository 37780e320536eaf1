// The user-interface journal of the win32 backend: with KS6_UI_JOURNAL naming a file and no hook set,
// boxes, beeps, shell requests and progress changes become lines of that file (UTF-8, tab-separated,
// control characters escaped), boxes answer IDOK and the shell reports nothing opened. A hook, when set,
// takes precedence, and without the variable nothing is journalled.
//
// A program of its own: after a change of the environment, wine's ole32 documents in memory
// (Ole32Interop.DocumentsInMemoryBothWays in test_win32) carry stale heap bytes that our reader refuses
// ("directory entry 1 has the object type 68").
#include "platform/win32/windows_api.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui.hpp"

namespace {

// Sets KS6_UI_JOURNAL to a fresh file for one test and removes both afterwards.
class JournalGuard {
public:
    JournalGuard() : file_(std::filesystem::temp_directory_path() / "ks6_ui_journal_test.txt") {
        std::filesystem::remove(file_);
        SetEnvironmentVariableW(L"KS6_UI_JOURNAL", file_.wstring().c_str());
    }
    JournalGuard(const JournalGuard&) = delete;
    JournalGuard& operator=(const JournalGuard&) = delete;
    ~JournalGuard() {
        SetEnvironmentVariableW(L"KS6_UI_JOURNAL", nullptr);
        std::filesystem::remove(file_);
    }

    std::vector<std::string> Lines() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Exists() const { return std::filesystem::exists(file_); }

private:
    std::filesystem::path file_;
};

class SilentHook : public platform::UiHook {
public:
    platform::WindowHandle FindWindow(const char*, std::string_view) override { return nullptr; }
    int MessageBox(platform::WindowHandle, std::string_view, std::string_view, unsigned) override {
        ++boxes;
        return IDCANCEL;
    }
    void MessageBeep(unsigned) override {}
    bool ShellExecute(const platform::ShellExecuteInfo&) override { return true; }
    void ProgressChanged(const platform::ProgressState&) override {}
    void ProgressClosed() override {}
    int boxes = 0;
};

TEST(Win32UiJournal, EveryEventIsOneLineWithTextsInUtf8AndControlsEscaped) {
    JournalGuard journal;
    ASSERT_NE(platform::ui_hook(), nullptr);
    // "Выполнено!" and "Внимание! Ошибка!" in code page 1251; a text with a line break, a tab and a
    // backslash.
    const std::string done = "\xC2\xFB\xEF\xEE\xEB\xED\xE5\xED\xEE!";
    const std::string warning = "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5! \xCE\xF8\xE8\xE1\xEA\xE0!";
    EXPECT_EQ(platform::message_box(nullptr, "line\r" + done + "\ta\\b", warning,
                                    platform::kMbSystemModal | platform::kMbIconError),
              IDOK);
    platform::message_beep(0);
    platform::ShellExecuteInfo info;
    info.mask = platform::kSeeMaskNoCloseProcess | platform::kSeeMaskNoAsync;
    info.verb = "open";
    info.file = "C:\\out\\" + done + ".xls";
    info.directory = "C:\\out\\";
    info.show = platform::kSwShowNormal;
    EXPECT_FALSE(platform::shell_execute(info));
    {
        platform::ProgressWindow window(274, 75);
        window.SetCaption("caption");
        window.SetRange(0, 20);
        window.SetPosition(5);
        window.Show();
    }
    const std::vector<std::string> lines = journal.Lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "box\t\xD0\x92\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5! "
              "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0!\t"
              "line\\r\xD0\x92\xD1\x8B\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xBE!"
              "\\ta\\\\b\t0x1010\t0");
    EXPECT_EQ(lines[1], "beep\t0");
    EXPECT_EQ(
        lines[2],
        "shell\topen\tC:\\\\out\\\\\xD0\x92\xD1\x8B\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xBE!"
        ".xls\t\tC:\\\\out\\\\\t0x140\t1");
    EXPECT_EQ(lines[lines.size() - 2], "progress\t1\tcaption\t\t\t0\t20\t5");
    EXPECT_EQ(lines.back(), "progress-closed");
}

TEST(Win32UiJournal, AHookSetTakesPrecedenceOverTheJournal) {
    JournalGuard journal;
    SilentHook hook;
    platform::set_ui_hook(&hook);
    EXPECT_EQ(platform::message_box(nullptr, "text", "", platform::kMbIconInformation), IDCANCEL);
    EXPECT_TRUE(platform::shell_execute(platform::ShellExecuteInfo{}));
    platform::set_ui_hook(nullptr);
    EXPECT_EQ(hook.boxes, 1);
    EXPECT_FALSE(journal.Exists());
}

TEST(Win32UiJournal, WithoutTheVariableThereIsNoJournal) {
    SetEnvironmentVariableW(L"KS6_UI_JOURNAL", nullptr);
    EXPECT_EQ(platform::ui_hook(), nullptr);
    SetEnvironmentVariableW(L"KS6_UI_JOURNAL", L"");
    EXPECT_EQ(platform::ui_hook(), nullptr);
    SetEnvironmentVariableW(L"KS6_UI_JOURNAL", nullptr);
}

}  // namespace
