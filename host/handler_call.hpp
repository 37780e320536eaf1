// What the host hands a handler: the call record around the document and the active act's table, and
// the VARIANT array of parameter values; and the terminal the simulated host shows the plug-in's user
// interface on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_document.hpp"
#include "platform/ui.hpp"
#include "plugin/com_variant.hpp"
#include "plugin/host_objects.hpp"

namespace host {

class HandlerCall {
public:
    // Parameter values are code page byte strings, passed as BSTRs in a VARIANT array (lower bound 0).
    HandlerCall(std::shared_ptr<estimate::IHostObject> document,
                std::shared_ptr<estimate::IHostObject> act_table,
                const std::vector<std::string>& parameter_values);
    HandlerCall(const HandlerCall&) = delete;
    HandlerCall& operator=(const HandlerCall&) = delete;

    plugin::THandlerCallRecord* Record() { return &record_; }
    VARIANT* Parameters() { return parameters_.get(); }

private:
    HostObjectRef document_;
    HostObjectRef act_table_;
    plugin::THandlerCallRecord record_{};
    plugin::OwnedVariant parameters_;
};

// The table of the act whose "ID" in the table list is id; the last act when id is empty. Raises
// std::invalid_argument naming the ID when there is none.
std::shared_ptr<HostTable> ActTableById(const HostDocument& document, const std::optional<std::string>& id);

// The user interface of the simulated host: message boxes are printed on the given stream (the
// progress on standard error) and everything is recorded.
class RecordingUi final : public platform::UiHook {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned style;
        platform::WindowHandle owner;
    };

    explicit RecordingUi(std::FILE* out = nullptr) : out_(out) {}

    platform::WindowHandle FindWindow(const char* class_name, std::string_view window_name) override;
    int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                   unsigned style) override;
    void MessageBeep(unsigned type) override;
    bool ShellExecute(const platform::ShellExecuteInfo& info) override;
    void ProgressChanged(const platform::ProgressState& state) override;
    void ProgressClosed() override;

    // The host's main window "Дорвант" exists (its handle) or not.
    void SetMainWindow(platform::WindowHandle window) { main_window_ = window; }
    void SetShellOpens(bool opens) { shell_opens_ = opens; }

    const std::vector<Box>& Boxes() const { return boxes_; }
    int Beeps() const { return beeps_; }
    const std::vector<platform::ShellExecuteInfo>& ShellRequests() const { return shell_requests_; }
    const std::vector<platform::ProgressState>& ProgressStates() const { return progress_; }
    bool ProgressOpen() const { return progress_open_; }
    // Every event in order: "box", "beep", "shell", "progress", "progress closed".
    const std::vector<std::string>& Events() const { return events_; }

private:
    std::FILE* out_;
    platform::WindowHandle main_window_ = nullptr;
    bool shell_opens_ = true;
    std::vector<Box> boxes_;
    int beeps_ = 0;
    std::vector<platform::ShellExecuteInfo> shell_requests_;
    std::vector<platform::ProgressState> progress_;
    bool progress_open_ = false;
    std::vector<std::string> events_;
};

// Code page bytes as UTF-8 with the message boxes' carriage returns as line breaks.
std::string TerminalText(std::string_view bytes);

}  // namespace host
