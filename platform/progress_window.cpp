// The progress window's state, the same for both backends: each change is passed to the backend's
// changed(), which renders it (a window, the terminal) or hands it to the user-interface hook.
#include <string>
#include <string_view>

#include "platform/ui.hpp"

namespace platform {

TextBox centre_vertically(int band_top, int band_height, int text_height) {
    if (band_height <= 0) return {band_top, 0};
    if (text_height >= band_height) return {band_top, band_height};
    return {band_top + (band_height - text_height) / 2, text_height};
}

void ProgressWindow::SetCaption(std::string_view caption) {
    state_.caption = std::string(caption);
    changed();
}

void ProgressWindow::SetClientHeight(int height) {
    state_.client_height = height;
}

void ProgressWindow::SetTitle(std::string_view text) {
    state_.title = std::string(text);
    changed();
}

void ProgressWindow::SetStatus(std::string_view text) {
    state_.status = std::string(text);
    changed();
}

void ProgressWindow::SetRange(int minimum, int maximum) {
    state_.minimum = minimum;
    state_.maximum = maximum;
}

void ProgressWindow::SetPosition(int position) {
    state_.position =
        position < state_.minimum ? state_.minimum : (position > state_.maximum ? state_.maximum : position);
    changed();
}

}  // namespace platform
