// The call record, the parameter array and the recording terminal of the simulated host.
#include "host/handler_call.hpp"

#include <stdexcept>

#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"

namespace host {

// The record's two slots hold the addresses of this object's own members, so the record stays
// valid only while this HandlerCall lives where it was built.
HandlerCall::HandlerCall(std::shared_ptr<estimate::IHostObject> document,
                         std::shared_ptr<estimate::IHostObject> act_table,
                         const std::vector<std::string>& parameter_values)
    : document_(std::move(document)), act_table_(std::move(act_table)) {
    record_.Document = static_cast<estimate::IHostUnknown*>(&document_);
    record_.ActTable = static_cast<estimate::IHostUnknown*>(&act_table_);
    plugin::OwnedSafeArray values(
        SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(parameter_values.size())));
    for (std::size_t i = 0; i < parameter_values.size(); ++i) {
        plugin::OwnedVariant value;
        value.get()->vt = VT_BSTR;
        value.get()->bstrVal = plugin::allocate_bstr(parameter_values[i]);
        LONG index = static_cast<LONG>(i);
        plugin::check_com(SafeArrayPutElement(values.get(), &index, value.get()), "SafeArrayPutElement");
    }
    parameters_.get()->vt = VT_ARRAY | VT_VARIANT;
    // release hands the array to parameters_, so the OwnedSafeArray destructor no longer frees it.
    parameters_.get()->parray = values.release();
}

// Row 0 of the table list is skipped, and row k pairs with act k - 1. An ID found in row 2 gives
// Acts()[1]. The search stops at whichever of the two lists ends first.
std::shared_ptr<HostTable> ActTableById(const HostDocument& document, const std::optional<std::string>& id) {
    if (document.Acts().empty()) throw std::invalid_argument("The estimate has no acts");
    if (!id) return document.Acts().back();
    const auto& list = document.List();
    const int id_column = list->FindColumn(0, "ID");
    for (std::size_t k = 1; k < list->Rows().size() && k - 1 < document.Acts().size(); ++k) {
        if (list->Rows()[k].values[static_cast<std::size_t>(id_column)].ToText() == *id)
            return document.Acts()[k - 1];
    }
    throw std::invalid_argument("There is no act with the ID \"" + TerminalText(*id) + "\"");
}

// Both "\r\n" and a lone "\r" become one "\n": "a\r\nb" and "a\rb" each give "a\nb".
std::string TerminalText(std::string_view bytes) {
    std::string utf8 = platform::utf16_to_utf8(platform::to_utf16(platform::ansi_code_page(), bytes));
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

platform::WindowHandle RecordingUi::FindWindow(const char* class_name, std::string_view window_name) {
    // Only a search with no class name and the host's title, in code page bytes, finds anything.
    // It returns the handle set by SetMainWindow, which is null until one is set.
    if (class_name == nullptr && window_name == estimate::ansi_text("Дорвант")) return main_window_;
    return nullptr;
}

int RecordingUi::MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                            unsigned style) {
    boxes_.push_back({std::string(text), std::string(caption), style, owner});
    events_.push_back("box");
    if (out_ != nullptr) {
        if (!caption.empty()) std::fprintf(out_, "[%s]\n", TerminalText(caption).c_str());
        std::fprintf(out_, "%s\n", TerminalText(text).c_str());
        std::fflush(out_);
    }
    // Every box is answered with 1, whatever its style.
    return 1;
}

void RecordingUi::MessageBeep(unsigned) {
    ++beeps_;
    events_.push_back("beep");
}

bool RecordingUi::ShellExecute(const platform::ShellExecuteInfo& info) {
    shell_requests_.push_back(info);
    events_.push_back("shell");
    // The request is recorded either way; the result is the value of SetShellOpens, true by
    // default.
    return shell_opens_;
}

void RecordingUi::ProgressChanged(const platform::ProgressState& state) {
    progress_.push_back(state);
    progress_open_ = true;
    events_.push_back("progress");
    // The terminal shows a line when the bar moves or the status changes.
    const bool same = progress_.size() >= 2 && progress_[progress_.size() - 2].position == state.position &&
                      progress_[progress_.size() - 2].status == state.status;
    if (out_ != nullptr && state.visible && !same) {
        // Both numbers are relative to the minimum: a minimum of 10, a position of 15 and a
        // maximum of 20 print "[5/10]".
        std::fprintf(stderr, "[%d/%d] %s\n", state.position - state.minimum, state.maximum - state.minimum,
                     TerminalText(state.status).c_str());
    }
}

void RecordingUi::ProgressClosed() {
    progress_open_ = false;
    events_.push_back("progress closed");
}

}  // namespace host
