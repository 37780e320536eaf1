// The user interface the plug-in uses: finding the host's main window, message boxes, beeps, opening a
// file with the shell, text heights as DrawTextA computes them, and the small progress window. The
// posix backend renders on the terminal; a hook lets the simulated host and tests see what was shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_metrics.hpp"

namespace platform {

using WindowHandle = void*;

// MessageBoxA styles.
inline constexpr unsigned kMbOk = 0x0000;
inline constexpr unsigned kMbIconError = 0x0010;
inline constexpr unsigned kMbIconInformation = 0x0040;
inline constexpr unsigned kMbSystemModal = 0x1000;

// SHELLEXECUTEINFOA: the fields the export fills, the rest zero.
inline constexpr std::uint32_t kSeeMaskNoCloseProcess = 0x0040;
inline constexpr std::uint32_t kSeeMaskNoAsync = 0x0100;
inline constexpr int kSwShowNormal = 1;

struct ShellExecuteInfo {
    std::uint32_t size = 60;  // cbSize of the 32-bit structure
    std::uint32_t mask = 0;
    WindowHandle window = nullptr;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int show = 0;
};

// What the progress window shows after a change.
struct ProgressState {
    bool visible = false;
    std::string caption;
    std::string title;
    std::string status;
    int client_width = 0;
    int client_height = 0;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

// Sees (and may answer for) what the user interface would show. Texts are code page bytes.
class UiHook {
public:
    virtual ~UiHook() = default;
    virtual WindowHandle FindWindow(const char* class_name, std::string_view window_name) = 0;
    virtual int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                           unsigned style) = 0;
    virtual void MessageBeep(unsigned type) = 0;
    // Returns whether the shell opened the file.
    virtual bool ShellExecute(const ShellExecuteInfo& info) = 0;
    virtual void ProgressChanged(const ProgressState& state) = 0;
    virtual void ProgressClosed() = 0;
};

// The hook in use (nullptr: the backend's own rendering). Tests set it with a guard and reset it.
void set_ui_hook(UiHook* hook);
UiHook* ui_hook();

// FindWindowA: the top-level window of a class (nullptr: any) and caption; nullptr when there is none.
WindowHandle find_window(const char* class_name, std::string_view window_name);
// MessageBoxA: the button pressed (IDOK 1).
int message_box(WindowHandle owner, std::string_view text, std::string_view caption, unsigned style);
void message_beep(unsigned type);
// ShellExecuteExA.
bool shell_execute(const ShellExecuteInfo& info);
WindowHandle foreground_window();

// The height DrawTextA(DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS) computes for a text in a font on the
// screen, with lines broken between words to fit the width; an empty text measures one line.
int measure_text_height(const FontSpec& font, std::string_view text, int width);

// Where a label's text stands inside the band the layout gives the label: centred vertically, as a label
// whose text is centred both ways shows it (a text taller than the band starts at the band's top and is
// cut at its bottom).
struct TextBox {
    int top = 0;
    int height = 0;
    bool operator==(const TextBox&) const = default;
};
TextBox centre_vertically(int band_top, int band_height, int text_height);

// A small top-most window with a caption, two labels and a progress bar. Created hidden.
class ProgressWindow {
public:
    ProgressWindow(int client_width, int client_height);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void SetCaption(std::string_view caption);
    void SetClientHeight(int height);
    void SetTitle(std::string_view text);
    void SetStatus(std::string_view text);
    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    void Show();
    const ProgressState& State() const { return state_; }

private:
    void changed();

    ProgressState state_;
};

}  // namespace platform
