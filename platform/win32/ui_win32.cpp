// The user interface on Windows: the host's window by its caption, message boxes, beeps, the shell, and
// text heights as DrawText computes them. A hook set by tests or the test host takes over all of it, so
// that a run is observed rather than blocked by a box waiting for a click.
//
// The journal. The plug-in DLL carries its own copy of this layer and exports only
// GetEventHandlerInfo, so a test host cannot set the hook inside it. Instead, when no hook is set and the
// environment variable KS6_UI_JOURNAL names a file, a built-in hook appends one line per event to that
// file (UTF-8, fields separated by tabs; tab, CR, LF and backslash inside a text are written \t, \r, \n
// and \\):
//   box       caption  text  style (hex)  owner (0 none, 1 a window)   -> answered IDOK, nothing shown
//   beep      type
//   shell     verb  file  parameters  directory  mask (hex)  show   -> reported as not opened
//   progress  visible (0/1)  caption  title  status  minimum  maximum  position
//   progress-closed
// The file is opened and closed for every line, so that it is complete whatever happens to the process.
#include <windows.h>

#include <shellapi.h>

#include "platform/win32/windows_api.hpp"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/code_page.hpp"
#include "platform/ui.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

UiHook* current_hook = nullptr;

constexpr wchar_t kJournalVariable[] = L"KS6_UI_JOURNAL";

// The journal's file, or empty when the variable is not set.
std::wstring journal_file() {
    const DWORD size = GetEnvironmentVariableW(kJournalVariable, nullptr, 0);
    if (size <= 1) return {};
    std::wstring path(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(kJournalVariable, path.data(), size);
    path.resize(length < size ? length : 0);
    return path;
}

// A code page text as one journal field.
std::string field(std::string_view bytes) {
    const std::string utf8 = utf16_to_utf8(to_utf16(ansi_code_page(), bytes));
    std::string escaped;
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class JournalHook final : public UiHook {
public:
    WindowHandle FindWindow(const char* class_name, std::string_view window_name) override {
        return find_native_window(class_name, window_name);
    }
    int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                   unsigned style) override {
        append({"box", field(caption), field(text), hex(style), owner != nullptr ? "1" : "0"});
        return IDOK;
    }
    void MessageBeep(unsigned type) override { append({"beep", std::to_string(type)}); }
    bool ShellExecute(const ShellExecuteInfo& info) override {
        append({"shell", field(info.verb), field(info.file), field(info.parameters), field(info.directory),
                hex(info.mask), std::to_string(info.show)});
        return false;
    }
    void ProgressChanged(const ProgressState& state) override {
        append({"progress", state.visible ? "1" : "0", field(state.caption), field(state.title),
                field(state.status), std::to_string(state.minimum), std::to_string(state.maximum),
                std::to_string(state.position)});
    }
    void ProgressClosed() override { append({"progress-closed"}); }

    static WindowHandle find_native_window(const char* class_name, std::string_view window_name) {
        const std::wstring name = win32::wide(window_name);
        const std::wstring window_class =
            class_name != nullptr ? win32::wide(std::string_view(class_name)) : L"";
        return FindWindowW(class_name != nullptr ? window_class.c_str() : nullptr, name.c_str());
    }

private:
    // A journal that cannot be written is not a reason to fail the plug-in's run: the line is lost, and
    // the test reading the journal sees it missing.
    static void append(std::initializer_list<std::string> fields) {
        const std::wstring path = journal_file();
        if (path.empty()) return;
        std::string line;
        for (const std::string& f : fields) {
            if (!line.empty()) line += '\t';
            line += f;
        }
        line += '\n';
        std::FILE* file = _wfopen(path.c_str(), L"ab");
        if (file == nullptr) return;
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
};

JournalHook journal_hook;

// The host is a 32-bit program: the structure the export fills is the 60-byte one of that build.
static_assert(sizeof(void*) != 4 || sizeof(SHELLEXECUTEINFOW) == 60);

}  // namespace

void set_ui_hook(UiHook* hook) {
    current_hook = hook;
}

// The hook set, else the journal when KS6_UI_JOURNAL names a file, else none.
UiHook* ui_hook() {
    if (current_hook != nullptr) return current_hook;
    return journal_file().empty() ? nullptr : &journal_hook;
}

WindowHandle find_window(const char* class_name, std::string_view window_name) {
    if (UiHook* hook = ui_hook()) return hook->FindWindow(class_name, window_name);
    return JournalHook::find_native_window(class_name, window_name);
}

int message_box(WindowHandle owner, std::string_view text, std::string_view caption, unsigned style) {
    if (UiHook* hook = ui_hook()) return hook->MessageBox(owner, text, caption, style);
    return MessageBoxW(static_cast<HWND>(owner), win32::wide(text).c_str(), win32::wide(caption).c_str(),
                       style);
}

void message_beep(unsigned type) {
    if (UiHook* hook = ui_hook()) {
        hook->MessageBeep(type);
        return;
    }
    MessageBeep(type);
}

bool shell_execute(const ShellExecuteInfo& info) {
    if (UiHook* hook = ui_hook()) return hook->ShellExecute(info);
    const std::wstring verb = win32::wide(info.verb);
    const std::wstring file = win32::wide(info.file);
    const std::wstring parameters = win32::wide(info.parameters);
    const std::wstring directory = win32::wide(info.directory);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = info.mask;
    execute.hwnd = static_cast<HWND>(info.window);
    execute.lpVerb = info.verb.empty() ? nullptr : verb.c_str();
    execute.lpFile = file.c_str();
    execute.lpParameters = info.parameters.empty() ? nullptr : parameters.c_str();
    execute.lpDirectory = info.directory.empty() ? nullptr : directory.c_str();
    execute.nShow = info.show;
    const bool opened = ShellExecuteExW(&execute) != 0;
    // SEE_MASK_NOCLOSEPROCESS hands over the process started, which nobody here waits for.
    if (opened && execute.hProcess != nullptr) CloseHandle(execute.hProcess);
    return opened;
}

WindowHandle foreground_window() {
    return GetForegroundWindow();
}

int measure_text_height(const FontSpec& font, std::string_view text, int width) {
    const win32::ScreenDc screen;
    if (screen.get() == nullptr) throw std::runtime_error("the screen's device context is not available");
    const win32::GdiObject handle(win32::create_font(font));
    const HGDIOBJ previous = SelectObject(screen.get(), handle.get());
    RECT rectangle{0, 0, width, 0};
    const std::wstring units = win32::wide(text);
    const int height = DrawTextW(screen.get(), units.c_str(), static_cast<int>(units.size()), &rectangle,
                                 DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(screen.get(), previous);
    if (height == 0)
        throw std::runtime_error("DrawText could not measure a text of " + std::to_string(units.size()) +
                                 " characters");
    return static_cast<int>(rectangle.bottom - rectangle.top);
}

}  // namespace platform
