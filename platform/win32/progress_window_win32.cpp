// The progress window on Windows: a top-most, centred window with a caption and no system menu, two
// word-wrapped labels centred both ways in Tahoma 8 pt and a smooth progress bar 20 pixels high at the
// bottom. A hook, when set, sees the state instead. Where no window can be made (a session without a
// desktop), the run goes on without one: progress is shown, never required.
#include <windows.h>

#include <commctrl.h>

#include "platform/win32/windows_api.hpp"

#include <map>
#include <memory>

#include "platform/ui.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

constexpr wchar_t kWindowClass[] = L"KS6ProgressWindow";
constexpr int kMargin = 8;
constexpr int kBarHeight = 20;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_BORDER;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;

FontSpec label_font() {
    FontSpec font;
    font.face = u"Tahoma";
    font.em_height = 11;
    return font;
}

bool register_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The native window and its controls; destroyed with the ProgressWindow.
class NativeWindow {
public:
    explicit NativeWindow(int client_width, int client_height) : font_(win32::create_font(label_font())) {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        if (!register_class()) return;
        RECT frame{0, 0, client_width, client_height};
        AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        window_ =
            CreateWindowExW(kExStyle, kWindowClass, L"", kStyle, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) return;
        title_ = child(L"STATIC", SS_CENTER);
        status_ = child(L"STATIC", SS_CENTER);
        bar_ = child(PROGRESS_CLASSW, PBS_SMOOTH);
        SendMessageW(bar_, PBM_SETSTEP, 1, 0);
    }
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    // The controls go with their parent; the font only after them.
    ~NativeWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }

    void update(const ProgressState& state) {
        if (window_ == nullptr) return;
        SetWindowTextW(window_, win32::wide(state.caption).c_str());
        const int width = state.client_width;
        const int text_width = width - 2 * kMargin;
        const int title_height = measure_text_height(label_font(), state.title, text_width);
        RECT frame{0, 0, width, state.client_height};
        AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOACTIVATE);
        const int status_top = kMargin + title_height + kMargin;
        const int bar_top = state.client_height - kBarHeight;
        // A static control centres its text horizontally only (SS_CENTERIMAGE would centre one line and
        // stop the wrapping): each label's control is as tall as its wrapped text and stands in the middle
        // of the label's band.
        const TextBox title_box = centre_vertically(kMargin, title_height, title_height);
        const TextBox status_box =
            centre_vertically(status_top, bar_top - kMargin - status_top,
                              measure_text_height(label_font(), state.status, text_width));
        MoveWindow(title_, kMargin, title_box.top, text_width, title_box.height, TRUE);
        MoveWindow(status_, kMargin, status_box.top, text_width, status_box.height, TRUE);
        MoveWindow(bar_, 0, bar_top, width, kBarHeight, TRUE);
        SetWindowTextW(title_, win32::wide(state.title).c_str());
        SetWindowTextW(status_, win32::wide(state.status).c_str());
        SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(state.minimum),
                     static_cast<LPARAM>(state.maximum));
        SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(state.position), 0);
        if (state.visible && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNOACTIVATE);
        // The host's thread is busy with the export: the changed window is painted now, not later.
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }

private:
    HWND child(const wchar_t* window_class, DWORD style) {
        const HWND control = CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                             window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (control != nullptr)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        return control;
    }

    win32::GdiObject font_;
    HWND window_ = nullptr;
    HWND title_ = nullptr;
    HWND status_ = nullptr;
    HWND bar_ = nullptr;
};

// The native window of each ProgressWindow. The window's interface has no place for a handle of the
// backend, and there is one window at a time; a map keeps the interface unchanged.
std::map<const ProgressWindow*, std::unique_ptr<NativeWindow>>& native_windows() {
    static std::map<const ProgressWindow*, std::unique_ptr<NativeWindow>> windows;
    return windows;
}

}  // namespace

ProgressWindow::ProgressWindow(int client_width, int client_height) {
    state_.client_width = client_width;
    state_.client_height = client_height;
    if (ui_hook() == nullptr)
        native_windows()[this] = std::make_unique<NativeWindow>(client_width, client_height);
}

ProgressWindow::~ProgressWindow() {
    native_windows().erase(this);
    if (ui_hook() != nullptr) ui_hook()->ProgressClosed();
}

void ProgressWindow::changed() {
    if (ui_hook() != nullptr) {
        ui_hook()->ProgressChanged(state_);
        return;
    }
    if (auto found = native_windows().find(this); found != native_windows().end())
        found->second->update(state_);
}

void ProgressWindow::Show() {
    state_.visible = true;
    changed();
}

}  // namespace platform
