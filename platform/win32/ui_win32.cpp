// The user interface on Windows: the host's window by its caption, message boxes, beeps, the shell, and
// text heights as DrawText computes them. A hook set by tests or the test host takes over all of it, so
// that a run is observed rather than blocked by a box waiting for a click.
#include <windows.h>

#include <shellapi.h>

#include "platform/win32/windows_api.hpp"

#include "platform/code_page.hpp"
#include "platform/ui.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

UiHook* current_hook = nullptr;

// The host is a 32-bit program: the structure the export fills is the 60-byte one of that build.
static_assert(sizeof(void*) != 4 || sizeof(SHELLEXECUTEINFOW) == 60);

}  // namespace

void set_ui_hook(UiHook* hook) {
    current_hook = hook;
}

UiHook* ui_hook() {
    return current_hook;
}

WindowHandle find_window(const char* class_name, std::string_view window_name) {
    if (current_hook != nullptr) return current_hook->FindWindow(class_name, window_name);
    const std::wstring name = win32::wide(window_name);
    const std::wstring window_class = class_name != nullptr ? win32::wide(std::string_view(class_name)) : L"";
    return FindWindowW(class_name != nullptr ? window_class.c_str() : nullptr, name.c_str());
}

int message_box(WindowHandle owner, std::string_view text, std::string_view caption, unsigned style) {
    if (current_hook != nullptr) return current_hook->MessageBox(owner, text, caption, style);
    return MessageBoxW(static_cast<HWND>(owner), win32::wide(text).c_str(), win32::wide(caption).c_str(),
                       style);
}

void message_beep(unsigned type) {
    if (current_hook != nullptr) {
        current_hook->MessageBeep(type);
        return;
    }
    MessageBeep(type);
}

bool shell_execute(const ShellExecuteInfo& info) {
    if (current_hook != nullptr) return current_hook->ShellExecute(info);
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
