// The win32 backend's own answers: the Russian locale of the system, files with Cyrillic names, ole32's
// refusals with their codes, a caller's byte array failing under ole32, the registry, modules, GDI text
// measuring and DrawText heights, and the user interface observed through its hook. Run under a Russian
// locale (LANG=ru_RU.UTF-8): the suite's CTest entry sets it.
#include "platform/win32/windows_api.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/directory.hpp"
#include "platform/files.hpp"
#include "platform/locale_settings.hpp"
#include "platform/module.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"
#include "platform/storage_support.hpp"
#include "platform/text_metrics.hpp"
#include "platform/ui.hpp"

namespace {

using namespace storage_test;

// "Смета" in code page 1251.
const std::string kEstimate = "\xD1\xEC\xE5\xF2\xE0";

std::string system_path(const std::filesystem::path& path) {
    return platform::from_utf16(1251, path.u16string());
}

TEST(Win32Locale, TheSystemsRussianSettings) {
    ASSERT_EQ(platform::ansi_code_page(), 1251u) << "run under LANG=ru_RU.UTF-8 with the locale generated";
    const platform::LocaleSettings s = platform::user_locale_settings();
    EXPECT_EQ(s.decimal_separator, ',');
    EXPECT_EQ(s.list_separator, ';');
    EXPECT_EQ(s.thousands_separator, '\xA0');
    EXPECT_EQ(s.date_separator, '.');
    EXPECT_EQ(s.time_separator, ':');
    EXPECT_EQ(s.short_date_pattern, "dd.MM.yyyy");
    // Январь / январь: the case of month names differs between Windows and Wine's data.
    EXPECT_EQ(platform::lower_case(1251, s.long_month_names[0]), "\xFF\xED\xE2\xE0\xF0\xFC");
    for (const auto& name : s.long_month_names) {
        ASSERT_FALSE(name.empty());
        EXPECT_GE(static_cast<unsigned char>(name[0]), 0xC0) << "not a Cyrillic letter in 1251: " << name;
    }
    EXPECT_EQ(s.currency_decimals, 2);
    // The rouble sign "₽" of current Windows (and Wine) is not in code page 1251: "р." stands for it.
    EXPECT_EQ(s.currency_symbol, "\xF0.");
}

TEST(Win32Files, CyrillicNamesCreatedFoundListedAndDeleted) {
    TempFolder folder;
    const std::string dir = system_path(folder.native(""));
    const std::string file = dir + kEstimate + ".xls";
    EXPECT_EQ(platform::native_path(file), file);
    EXPECT_TRUE(platform::create_new_file(file));
    EXPECT_FALSE(platform::create_new_file(file));  // CREATE_NEW: it exists
    EXPECT_TRUE(platform::create_new_file(dir + "book.xlsx"));
    EXPECT_TRUE(platform::file_exists(file));
    EXPECT_TRUE(platform::file_exists(platform::to_utf16(1251, file)));
    EXPECT_FALSE(platform::file_exists(dir));
    EXPECT_TRUE(platform::directory_exists(dir));
    EXPECT_TRUE(std::filesystem::exists(folder.native("") / u"\u0421\u043C\u0435\u0442\u0430.xls"));
    // The mask matches long names only: "*.XLS" finds neither "book.xlsx" nor a folder's 8.3 twin.
    const auto found = platform::find_files(dir, "*.XLS");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, kEstimate + ".xls");
    EXPECT_EQ(found[0].size, 0u);
    EXPECT_GT(found[0].write_time, 0u);
    EXPECT_EQ(found[0].attributes & platform::kAttributeDirectory, 0u);
    EXPECT_TRUE(platform::delete_file(file));
    EXPECT_FALSE(platform::delete_file(file));
    EXPECT_FALSE(platform::file_exists(file));
    EXPECT_TRUE(platform::find_files(dir + "missing", "*").empty());
}

TEST(Win32Files, TemporaryFilesFollowGetTempFileName) {
    const std::string path = platform::create_temporary_file("ks6export");
    const std::string name = platform::lower_case(1251, path.substr(path.find_last_of('\\') + 1));
    // "ks6", one to four hexadecimal digits, ".tmp".
    ASSERT_GE(name.size(), 8u) << name;
    ASSERT_LE(name.size(), 11u) << name;
    EXPECT_EQ(name.substr(0, 3), "ks6");
    EXPECT_EQ(name.substr(3, name.size() - 7).find_first_not_of("0123456789abcdef"), std::string::npos)
        << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_TRUE(platform::file_exists(path));
    EXPECT_TRUE(platform::delete_file(path));
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Win32Storage, Ole32RefusalsNameTheFileAndTheCode) {
    TempFolder folder;
    const std::u16string missing = folder.path("missing.xls");
    const std::string opened = storage_error_of([&] { platform::open_docfile(missing); });
    EXPECT_EQ(opened.rfind("cannot open \"" + platform::from_utf16(1251, missing) + "\": ", 0), 0u) << opened;
    EXPECT_TRUE(ends_with(opened, "(0x80030002)")) << opened;  // STG_E_FILENOTFOUND

    const std::u16string path = folder.path(platform::utf16_to_utf8(u"\u0421\u043C\u0435\u0442\u0430.xls"));
    platform::create_docfile(path)->create_stream(u"Workbook")->write(pattern(6000, 1));
    const auto before = file_bytes(std::filesystem::path(path));
    {
        // Readers share the document (STGM_SHARE_DENY_WRITE) and keep writers out.
        auto held = platform::open_docfile(path);
        auto again = platform::open_docfile(path);
        EXPECT_EQ(read_all(*again->open_stream(u"Workbook")), pattern(6000, 1));
        const std::string replaced = storage_error_of([&] { platform::create_docfile(path); });
        EXPECT_EQ(replaced.rfind("cannot create \"", 0), 0u) << replaced;
        EXPECT_THROW(platform::ReplacementFile{path}, platform::FileError);
        EXPECT_EQ(file_bytes(std::filesystem::path(path)), before);
    }
    {
        auto writer = platform::create_docfile(folder.path("written.xls"));
        const std::string refused =
            storage_error_of([&] { platform::open_docfile(folder.path("written.xls")); });
        EXPECT_TRUE(ends_with(refused, "(0x80030020)") || ends_with(refused, "(0x80030021)"))
            << refused;  // share, lock
    }
    EXPECT_EQ(read_all(*platform::open_docfile(path)->open_stream(u"WORKBOOK")), pattern(6000, 1));
}

// A byte array in memory that refuses to grow past a limit, as a full disk would.
class LimitedLockBytes : public platform::LockBytes {
public:
    explicit LimitedLockBytes(std::size_t limit) : limit_(limit) {}
    std::uint32_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        if (offset >= data_.size()) return 0;
        const std::size_t n =
            std::min<std::size_t>(buffer.size(), data_.size() - static_cast<std::size_t>(offset));
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
        return static_cast<std::uint32_t>(n);
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> buffer) override {
        if (offset + buffer.size() > limit_) throw platform::StorageError("the byte array is full");
        if (offset + buffer.size() > data_.size())
            data_.resize(static_cast<std::size_t>(offset + buffer.size()));
        std::copy(buffer.begin(), buffer.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    std::uint64_t size() override { return data_.size(); }
    void flush() override {}

private:
    std::size_t limit_;
    std::vector<std::uint8_t> data_;
};

TEST(Win32Storage, ACallersByteArrayServesOle32AndItsFailureIsReported) {
    auto roomy = std::make_shared<LimitedLockBytes>(1 << 20);
    {
        auto root = platform::create_docfile_on(roomy);
        root->create_stream(u"Workbook")->write(pattern(20000, 3));
    }
    EXPECT_EQ(read_all(*platform::open_docfile_on(roomy)->open_stream(u"Workbook")), pattern(20000, 3));

    // A failure while the document is made reaches the caller with the byte array's own message. (A
    // failure in the middle of later writes is not tried here: Wine's ole32 aborts on it.)
    auto full = std::make_shared<LimitedLockBytes>(100);
    EXPECT_EQ(storage_error_of([&] { platform::create_docfile_on(full); }),
              "cannot create a document in memory: the byte array is full");
}

TEST(Win32Storage, GapsBeforeAWritePastTheEndReadAsZeros) {
    // ole32 would leave what the medium held there; a workbook must not carry stale bytes.
    auto bytes = platform::create_lock_bytes();
    bytes->write_at(0, std::vector<std::uint8_t>(100000, 0xAA));
    {
        auto root = platform::create_docfile_on(bytes);
        auto stream = root->create_stream(u"Workbook");
        EXPECT_EQ(stream->seek(9000, platform::SeekOrigin::Begin), 9000u);
        stream->write(std::vector<std::uint8_t>{1, 2, 3});
        EXPECT_EQ(stream->seek(-10000, platform::SeekOrigin::End), std::nullopt);
        EXPECT_EQ(stream->seek(0, platform::SeekOrigin::Current), 9003u);
    }
    std::vector<std::uint8_t> expected(9003, 0);
    expected[9000] = 1;
    expected[9001] = 2;
    expected[9002] = 3;
    EXPECT_EQ(read_all(*platform::open_docfile_on(bytes)->open_stream(u"Workbook")), expected);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { path_ = "Software\\KS6 tests\\" + std::to_string(std::random_device{}()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KS6 tests"); }
    std::string path_;
};

TEST_F(RegistryTest, ValuesRoundTripAndMissingOrMistypedValuesAreAbsent) {
    // "Дорвант" as the host's key is named, in code page 1251.
    const std::string host = "\xC4\xEE\xF0\xE2\xE0\xED\xF2";
    const auto key = platform::RegistryKey::CreateCurrentUser(path_ + "\\" + host + "\\");
    EXPECT_EQ(key.Path(), path_ + "\\" + host);
    const auto section = key.CreateSubKey("PrintParams");
    EXPECT_EQ(section.ReadInteger("XLPathType"), std::nullopt);
    EXPECT_EQ(section.ReadText("XLPath"), std::nullopt);
    section.WriteInteger("XLPathType", 0x80000001u);
    section.WriteText("XLPath", "C:\\" + kEstimate);
    EXPECT_EQ(section.ReadInteger("XLPathType"), 0x80000001u);
    EXPECT_EQ(section.ReadText("XLPath"), "C:\\" + kEstimate);
    EXPECT_EQ(section.ReadInteger("XLPath"), std::nullopt);  // a text is no integer
    EXPECT_EQ(section.ReadText("XLPathType"), std::nullopt);
    // The same key opened again sees the values; names compare without case.
    EXPECT_EQ(platform::RegistryKey::CreateCurrentUser(path_ + "\\" + host + "\\printparams")
                  .ReadInteger("xlpathtype"),
              0x80000001u);
}

TEST(Win32Module, OwnFileLoadingAndItsFailures) {
    const std::string own = platform::own_module_file_name();
    EXPECT_TRUE(ends_with(platform::lower_case(1251, own), "\\test_win32.exe")) << own;
    EXPECT_EQ(platform::shared_library_file_name("ks6export"), "ks6export.dll");
    const platform::LoadedModule kernel("kernel32.dll");
    EXPECT_NE(kernel.Symbol("GetACP"), nullptr);
    EXPECT_EQ(kernel.Symbol("NoSuchFunction4711"), nullptr);
    try {
        platform::LoadedModule missing("no_such_library_4711.dll");
        ADD_FAILURE() << "loaded a missing library";
    } catch (const platform::ModuleError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Can not load the library no_such_library_4711.dll: ", 0), 0u) << text;
        EXPECT_TRUE(ends_with(text, "(126)")) << text;  // ERROR_MOD_NOT_FOUND
    }
}

TEST(Win32Random, GuidBytesFillAnyLength) {
    std::vector<std::uint8_t> a(37), b(37);
    platform::random_bytes(a);
    platform::random_bytes(b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(37, 0));
}

platform::FontSpec arial(int em_height, int weight = 400) {
    platform::FontSpec font;
    font.face = u"Arial";
    font.em_height = em_height;
    font.weight = weight;
    return font;
}

TEST(Win32TextMetrics, GdiExtentsAgreeWithTheFreeTypeMeasure) {
    EXPECT_EQ(platform::screen_pixels_per_inch(), 96);
    platform::TextMeasurer measurer;
    // What the posix backend measures with FreeType for the same fonts (Liberation Sans, fonts-liberation2
    // on Debian 12), and GDI within a few pixels of it.
    struct Case {
        platform::FontSpec font;
        std::u16string text;
        platform::TextExtent freetype;
    };
    for (const Case& c : std::initializer_list<Case>{
             {arial(13), u"Hello world", {63, 15}},
             {arial(13, 700), u"Hello world", {71, 15}},
             {arial(16),
              u"\u0421\u043C\u0435\u0442\u043D\u0430\u044F "
              u"\u0441\u0442\u043E\u0438\u043C\u043E\u0441\u0442\u044C",
              {146, 17}},
         }) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.text));
        const platform::TextExtent gdi = measurer.measure(c.font, std::u16string_view(c.text));
        EXPECT_NEAR(gdi.width, c.freetype.width, 3);
        EXPECT_NEAR(gdi.height, c.freetype.height, 1);
    }
    EXPECT_EQ(measurer.measure(arial(13), std::u16string_view()), (platform::TextExtent{0, 0}));
    // Windows answers the face itself; Wine the metric-compatible face that stands in for it.
    const std::u16string face = measurer.resolved_face(arial(13));
    EXPECT_TRUE(face == u"Arial" || face == u"Liberation Sans") << platform::utf16_to_utf8(face);
}

TEST(Win32Ui, DrawTextHeightsWrapWordsAndExpandTabs) {
    platform::FontSpec tahoma;
    tahoma.face = u"Tahoma";
    tahoma.em_height = 11;
    const int line = platform::measure_text_height(tahoma, "", 258);
    EXPECT_GE(line, 12);
    EXPECT_LE(line, 15);
    EXPECT_EQ(platform::measure_text_height(tahoma, "one line", 258), line);
    const std::string words = "many words that do not fit on one line of a narrow label at all";
    EXPECT_EQ(platform::measure_text_height(tahoma, words, 60) % line, 0);
    EXPECT_GE(platform::measure_text_height(tahoma, words, 60), 4 * line);
    // Texts with tabs are measured (expanded to their stops) in whole lines.
    const int tabbed = platform::measure_text_height(tahoma, "a\t\t\t\tb cd", 60);
    EXPECT_GE(tabbed, line);
    EXPECT_EQ(tabbed % line, 0);
}

class RecordingHook : public platform::UiHook {
public:
    platform::WindowHandle FindWindow(const char*, std::string_view name) override {
        found.emplace_back(name);
        return nullptr;
    }
    int MessageBox(platform::WindowHandle, std::string_view text, std::string_view caption,
                   unsigned style) override {
        boxes.push_back({std::string(text), std::string(caption), style});
        return IDOK;
    }
    void MessageBeep(unsigned) override { ++beeps; }
    bool ShellExecute(const platform::ShellExecuteInfo& info) override {
        opened.push_back(info.file);
        return false;
    }
    void ProgressChanged(const platform::ProgressState& state) override { states.push_back(state); }
    void ProgressClosed() override { ++closed; }

    struct Box {
        std::string text, caption;
        unsigned style;
    };
    std::vector<std::string> found, opened;
    std::vector<Box> boxes;
    std::vector<platform::ProgressState> states;
    int beeps = 0, closed = 0;
};

struct HookGuard {
    explicit HookGuard(platform::UiHook* hook) { platform::set_ui_hook(hook); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;
    ~HookGuard() { platform::set_ui_hook(nullptr); }
};

TEST(Win32Ui, TheHookSeesWhatWouldBeShown) {
    RecordingHook hook;
    HookGuard guard(&hook);
    EXPECT_EQ(platform::find_window(nullptr, "\xC4\xEE\xF0\xE2\xE0\xED\xF2"), nullptr);
    EXPECT_EQ(
        platform::message_box(nullptr, "text", "caption", platform::kMbSystemModal | platform::kMbIconError),
        IDOK);
    platform::message_beep(0);
    platform::ShellExecuteInfo info;
    info.file = "C:\\book.xls";
    EXPECT_FALSE(platform::shell_execute(info));
    {
        platform::ProgressWindow window(274, 75);
        window.SetCaption("caption");
        window.SetRange(0, 20);
        window.SetPosition(25);
        window.Show();
    }
    ASSERT_EQ(hook.boxes.size(), 1u);
    EXPECT_EQ(hook.boxes[0].style, 0x1010u);
    EXPECT_EQ(hook.beeps, 1);
    EXPECT_EQ(hook.opened, std::vector<std::string>{"C:\\book.xls"});
    ASSERT_FALSE(hook.states.empty());
    EXPECT_TRUE(hook.states.back().visible);
    EXPECT_EQ(hook.states.back().position, 20);  // held within the range
    EXPECT_EQ(hook.closed, 1);
}

TEST(Win32Ui, ThePlainWindowFindsNoHostAndAProgressWindowComesAndGoes) {
    // No host window "Дорвант" exists here; a progress window without a hook is a real window where a
    // desktop exists, and nothing where none does (headless Wine): both keep its state.
    EXPECT_EQ(platform::find_window(nullptr, "\xC4\xEE\xF0\xE2\xE0\xED\xF2"), nullptr);
    platform::ProgressWindow window(274, 75);
    window.SetCaption("\xC8\xE4\xE5\xF2 \xFD\xEA\xF1\xEF\xEE\xF0\xF2...");
    window.SetTitle("title");
    window.SetClientHeight(120);
    window.SetStatus("a status\tline");
    window.SetRange(0, 20);
    window.SetPosition(3);
    window.Show();
    EXPECT_TRUE(window.State().visible);
    EXPECT_EQ(window.State().client_height, 120);
    EXPECT_EQ(window.State().position, 3);
}

// The window's controls where a desktop exists: the status label's text stands in the middle of the space
// between the title and the bar, not at its top.
// A window callback has the system's calling convention (stdcall on i686), which a lambda cannot take.
BOOL CALLBACK collect_child(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

TEST(Win32Ui, TheStatusTextIsCentredVerticallyInItsBand) {
    platform::ProgressWindow window(274, 75);
    window.SetCaption("centring");
    window.SetTitle("title");
    window.SetClientHeight(160);
    window.SetStatus("status");
    window.Show();
    const HWND frame = FindWindowW(L"KS6ProgressWindow", L"centring");
    if (frame == nullptr) GTEST_SKIP() << "no desktop: the progress window is not made";
    std::vector<HWND> controls;
    EnumChildWindows(frame, collect_child, reinterpret_cast<LPARAM>(&controls));
    ASSERT_EQ(controls.size(), 3u);  // title, status, bar in the order of creation
    const auto client_rect = [frame](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT title = client_rect(controls[0]);
    const RECT status = client_rect(controls[1]);
    const RECT bar = client_rect(controls[2]);
    const platform::FontSpec tahoma{u"Tahoma", 11, 400, false, false, false};
    const int line = platform::measure_text_height(tahoma, "status", 274 - 16);
    EXPECT_EQ(status.bottom - status.top, line);
    const int above = status.top - (title.bottom + 8);
    const int below = (bar.top - 8) - status.bottom;
    EXPECT_GT(above, 0);
    EXPECT_LE(std::abs(above - below), 1);
}

}  // namespace
