// The user interface on posix: message boxes and the progress window are rendered on the terminal
// (standard error, so that a program's own output stays apart), the shell opens nothing, there is no
// host window. A hook takes over all of it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/code_page.hpp"
#include "platform/ui.hpp"

namespace platform {
namespace {

UiHook* current_hook = nullptr;

// Code page bytes as UTF-8 for the terminal; the carriage returns of message texts become line breaks.
std::string terminal_text(std::string_view text) {
    std::string utf8 = utf16_to_utf8(to_utf16(ansi_code_page(), text));
    std::string result;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            result += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            result += utf8[i];
        }
    }
    return result;
}

void render_progress(const ProgressState& state) {
    if (!state.visible) return;
    constexpr int kWidth = 30;
    const int range = state.maximum - state.minimum;
    const int done = range > 0 ? (state.position - state.minimum) * kWidth / range : 0;
    const int filled = done < 0 ? 0 : (done > kWidth ? kWidth : done);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kWidth - filled), '-');
    const bool terminal = isatty(STDERR_FILENO) != 0;
    std::fprintf(stderr, "%s[%s] %d/%d %s%s", terminal ? "\r\033[K" : "", bar.c_str(),
                 state.position - state.minimum, range, terminal_text(state.status).c_str(),
                 terminal ? "" : "\n");
    std::fflush(stderr);
}

bool ascii_space(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

void set_ui_hook(UiHook* hook) {
    current_hook = hook;
}

UiHook* ui_hook() {
    return current_hook;
}

WindowHandle find_window(const char* class_name, std::string_view window_name) {
    return current_hook != nullptr ? current_hook->FindWindow(class_name, window_name) : nullptr;
}

int message_box(WindowHandle owner, std::string_view text, std::string_view caption, unsigned style) {
    if (current_hook != nullptr) return current_hook->MessageBox(owner, text, caption, style);
    std::fprintf(stderr, "\n[%s] %s\n", caption.empty() ? "" : terminal_text(caption).c_str(),
                 terminal_text(text).c_str());
    return 1;
}

void message_beep(unsigned type) {
    if (current_hook != nullptr) {
        current_hook->MessageBeep(type);
        return;
    }
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

bool shell_execute(const ShellExecuteInfo& info) {
    // No file associations here: the file is named and left alone, as a shell without one would.
    if (current_hook != nullptr) return current_hook->ShellExecute(info);
    return false;
}

WindowHandle foreground_window() {
    return nullptr;
}

int measure_text_height(const FontSpec& font, std::string_view text, int width) {
    TextMeasurer measurer;
    const int line_height = measurer.measure(font, std::string_view(" ")).height;
    const int tab = 8 * measurer.measure(font, std::string_view("x")).width;
    // The width of a line with its tabs expanded to the next stop.
    auto line_width = [&](std::string_view line) {
        int x = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t t = line.find('\t', start);
            x += measurer
                     .measure(font, line.substr(start, t == std::string_view::npos ? std::string_view::npos
                                                                                   : t - start))
                     .width;
            if (t == std::string_view::npos) break;
            x = tab > 0 ? (x / tab + 1) * tab : x;
            start = t + 1;
        }
        return x;
    };
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Lines break between words; a word wider than the line keeps a line of its own.
        std::string line;
        std::size_t i = 0;
        ++lines;
        while (i < paragraph.size()) {
            std::size_t word_end = i;
            while (word_end < paragraph.size() && ascii_space(paragraph[word_end])) ++word_end;
            while (word_end < paragraph.size() && !ascii_space(paragraph[word_end])) ++word_end;
            const std::string candidate = line + std::string(paragraph.substr(i, word_end - i));
            if (!line.empty() && line_width(candidate) > width) {
                ++lines;
                std::size_t word_start = i;
                while (word_start < word_end && paragraph[word_start] == ' ') ++word_start;
                line = std::string(paragraph.substr(word_start, word_end - word_start));
            } else {
                line = candidate;
            }
            i = word_end;
        }
        if (end == std::string_view::npos) break;
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines * line_height;
}

ProgressWindow::ProgressWindow(int client_width, int client_height) {
    state_.client_width = client_width;
    state_.client_height = client_height;
}

ProgressWindow::~ProgressWindow() {
    if (current_hook != nullptr) {
        current_hook->ProgressClosed();
    } else if (state_.visible && isatty(STDERR_FILENO) != 0) {
        std::fputc('\n', stderr);
    }
}

void ProgressWindow::changed() {
    if (current_hook != nullptr) {
        current_hook->ProgressChanged(state_);
    } else {
        render_progress(state_);
    }
}

void ProgressWindow::Show() {
    state_.visible = true;
    if (current_hook == nullptr) std::fprintf(stderr, "%s\n", terminal_text(state_.caption).c_str());
    changed();
}

}  // namespace platform
