// ks6_win_host: the host's side of one export on Windows, over real COM. It loads an estimate with the
// simulated host (host/), wraps its objects as COM objects laid out as the host's type library has them,
// registers the stand-in database server "Quarn2.Quarn2Server", loads ks6export.dll from its own folder,
// reads the handler's descriptor through OLE automation, calls the handler with the call record and the
// parameter array, and reports what the plug-in showed (read back from its user-interface journal), the
// print settings, the workbook written and whether every reference the plug-in took was given back.
//
//   ks6_win_host ESTIMATE.json [--act ID] [--xl-path FOLDER] [--copy-to FILE] [--journal FILE]
//                [--unit-cost V] [--template PATH] [--totals TEXT] [--document-without-est]
//                [--expect success|failure|early-failure] [--expect-text TEXT]
//
// Exit status: 0 when every reference came back and the outcome is the one expected: by default success
// (the handler returned true, the "Выполнено!" box, six beeps, the workbook on disk), or the failure box
// (with the texts asked for) after a run (true, six beeps) or before it (false, no beeps); 1 when one of
// those does not hold; 2 when the run could not be set up.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "estimate/ansi_text.hpp"
#include "host/estimate_json.hpp"
#include "host/handler_call.hpp"
#include "host/handler_descriptor.hpp"
#include "platform/code_page.hpp"
#include "plugin/com_variant.hpp"
#include "plugin/export_command.hpp"
#include "tools/win_test_host/host_com_objects.hpp"
#include "tools/win_test_host/journal.hpp"
#include "tools/win_test_host/print_settings.hpp"
#include "tools/win_test_host/server_registration.hpp"

namespace {

using win_test_host::ComObject;
using GetEventHandlerInfoFunction = std::intptr_t(KS6_STDCALL*)(std::int32_t, VARIANT*);

struct Options {
    std::string estimate;
    std::optional<std::string> act;
    std::optional<std::string> xl_path;
    std::optional<std::string> copy_to;
    std::optional<std::string> journal;
    std::optional<std::string> parameters[3];  // P0001 unit cost, P0002 template, P0003 totals
    bool document_without_est = false;
    // success; failure: the failure box, true and six beeps; early-failure: a failure before the run
    // proper (the catalogue, the composer, the progress window), where the box is shown and the handler
    // returns false at once, without beeps.
    std::string expect = "success";
    std::vector<std::string> expect_texts;
};

void say(const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

// Code page bytes as UTF-8, carriage returns kept.
std::string utf8_of(std::string_view bytes) {
    return platform::utf16_to_utf8(platform::to_utf16(platform::ansi_code_page(), bytes));
}

std::wstring wide(std::string_view bytes) {
    const std::u16string units = platform::to_utf16(platform::ansi_code_page(), bytes);
    return std::wstring(units.begin(), units.end());
}

std::string shown(std::string_view utf8) {
    std::string text;
    for (const char c : utf8) text += c == '\r' ? std::string("\\r") : std::string(1, c);
    return text;
}

// The command line in UTF-8, whatever the ANSI code page: argv of main is in that code page.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) throw std::runtime_error("CommandLineToArgvW failed");
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        const std::wstring_view word(words[i]);
        result.push_back(platform::utf16_to_utf8(std::u16string(word.begin(), word.end())));
    }
    LocalFree(words);
    return result;
}

// Arguments are UTF-8; texts for the host become code page bytes where they are used.
Options parse(const std::vector<std::string>& argv) {
    Options options;
    const int argc = static_cast<int>(argv.size());
    const auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(argv[static_cast<std::size_t>(i)] + " needs a value");
        return argv[static_cast<std::size_t>(++i)];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[static_cast<std::size_t>(i)];
        if (argument == "--act")
            options.act = value(i);
        else if (argument == "--xl-path")
            options.xl_path = value(i);
        else if (argument == "--copy-to")
            options.copy_to = value(i);
        else if (argument == "--journal")
            options.journal = value(i);
        else if (argument == "--unit-cost")
            options.parameters[0] = value(i);
        else if (argument == "--template")
            options.parameters[1] = value(i);
        else if (argument == "--totals")
            options.parameters[2] = value(i);
        else if (argument == "--document-without-est")
            options.document_without_est = true;
        else if (argument == "--expect-text")
            options.expect_texts.push_back(value(i));
        else if (argument == "--expect") {
            options.expect = value(i);
            if (options.expect != "success" && options.expect != "failure" &&
                options.expect != "early-failure")
                throw std::invalid_argument("--expect takes success, failure or early-failure, not " +
                                            options.expect);
        } else if (!argument.starts_with("--") && options.estimate.empty())
            options.estimate = argument;
        else
            throw std::invalid_argument("unknown argument " + argument);
    }
    if (options.estimate.empty()) throw std::invalid_argument("no estimate file given");
    return options;
}

// The folder of this program, with its trailing backslash.
std::wstring own_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

class Library {
public:
    explicit Library(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
        if (module_ == nullptr)
            throw std::runtime_error("LoadLibrary failed with error " + std::to_string(GetLastError()));
    }
    ~Library() { FreeLibrary(module_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // GetProcAddress's FARPROC, as the function type that matches any signature.
    using AnyFunction = void (*)();
    AnyFunction Symbol(const char* name) const {
        return reinterpret_cast<AnyFunction>(GetProcAddress(module_, name));
    }

private:
    HMODULE module_;
};

class ComApartment {
public:
    ComApartment() {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
            throw std::runtime_error("CoInitializeEx failed");
    }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// Holds the host's own reference to an object it made.
class HostReference {
public:
    explicit HostReference(ComObject* object) : object_(object) {}
    ~HostReference() { object_->Release(); }
    HostReference(const HostReference&) = delete;
    HostReference& operator=(const HostReference&) = delete;
    ComObject* operator->() const { return object_; }
    ComObject* get() const { return object_; }

private:
    ComObject* object_;
};

void print_descriptor(const host::HandlerDescriptor& d) {
    say("Handler: " + utf8_of(d.name) + " - " + utf8_of(d.caption));
    say("  Description: " + utf8_of(d.description));
    for (const host::ParameterDescriptor& p : d.parameters) {
        say("  " + utf8_of(p.identifier) + " (kind " + std::to_string(p.kind) + ") " + utf8_of(p.caption) +
            " " + utf8_of(p.sub_caption) + "; default \"" + utf8_of(p.default_value) + "\"; choices \"" +
            utf8_of(p.choices) + "\"");
    }
}

// The parameter array the host passes: a VARIANT array, lower bound 0, of BSTRs.
void fill_parameters(VARIANT& out, const std::vector<std::string>& values) {
    plugin::OwnedSafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        plugin::OwnedVariant value;
        value.get()->vt = VT_BSTR;
        value.get()->bstrVal = plugin::allocate_bstr(values[i]);
        LONG index = static_cast<LONG>(i);
        plugin::check_com(SafeArrayPutElement(array.get(), &index, value.get()), "SafeArrayPutElement");
    }
    VariantClear(&out);
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array.release();
}

struct Outcome {
    std::vector<std::string> problems;
    std::optional<std::string> workbook;  // code page path
    void fail(const std::string& problem) { problems.push_back(problem); }
};

// What the journal shows, printed and checked against the outcome expected.
void check_journal(const std::vector<win_test_host::JournalEntry>& journal, const Options& options,
                   const host::HandlerDescriptor& descriptor, Outcome& outcome) {
    std::vector<const win_test_host::JournalEntry*> boxes;
    std::vector<const win_test_host::JournalEntry*> shells;
    int beeps = 0;
    int beeps_before_box = 0;
    int progress = 0;
    bool progress_closed = false;
    for (const win_test_host::JournalEntry& entry : journal) {
        if (entry.kind == "box") {
            boxes.push_back(&entry);
            beeps_before_box = beeps;
        } else if (entry.kind == "beep") {
            ++beeps;
        } else if (entry.kind == "shell") {
            shells.push_back(&entry);
        } else if (entry.kind == "progress") {
            ++progress;
        } else if (entry.kind == "progress-closed") {
            progress_closed = true;
        }
    }
    for (const auto* box : boxes) {
        say("Message box [" + box->fields.at(0) + "] style " + box->fields.at(2) + ": " +
            shown(box->fields.at(1)));
    }
    say("Beeps: " + std::to_string(beeps));
    say("Progress changes: " + std::to_string(progress) + (progress_closed ? ", window closed" : ""));
    for (const auto* shell : shells) say("Shell " + shell->fields.at(0) + ": " + shell->fields.at(1));

    const bool early = options.expect == "early-failure";
    if (boxes.size() != 1) outcome.fail("expected one message box, found " + std::to_string(boxes.size()));
    if (!early && (beeps != 6 || beeps_before_box != 0)) outcome.fail("expected six beeps after the box");
    if (early && (beeps != 0 || progress != 0)) outcome.fail("expected no beeps and no progress window");
    if (boxes.empty()) return;
    const std::string& caption = boxes.front()->fields.at(0);
    const std::string& text = boxes.front()->fields.at(1);
    const std::string& style = boxes.front()->fields.at(2);
    if (!caption.empty()) outcome.fail("the box has the caption \"" + caption + "\"");
    if (style != "0x1040")
        outcome.fail("the box has the style " + style + ", not MB_SYSTEMMODAL|MB_ICONINFORMATION");
    for (const std::string& expected : options.expect_texts) {
        if (text.find(expected) == std::string::npos)
            outcome.fail("the box does not say \"" + shown(expected) + "\"");
    }
    if (options.expect == "success") {
        const std::string done = utf8_of(descriptor.description) + "\r" + "Выполнено!";
        if (text != done) outcome.fail("the box is not the success box \"" + shown(done) + "\"");
        if (shells.size() != 1) {
            outcome.fail("expected the shell to be asked once to open the workbook");
        } else {
            if (shells.front()->fields.at(0) != "open") outcome.fail("the shell verb is not \"open\"");
            outcome.workbook = estimate::ansi_text(shells.front()->fields.at(1));
        }
    } else {
        if (!text.starts_with("Экспорт формы КС-6 простыня в MS Excel не получился!"))
            outcome.fail("the box is not the failure box");
        if (!shells.empty()) outcome.fail("a failed export asked the shell to open a file");
    }
    if (progress > 0 && !progress_closed) outcome.fail("the progress window was left open");
}

// Every object the plug-in was given must be released by it: the host's own objects are back to the one
// reference the host holds, and nothing else is alive.
void check_references(const std::vector<std::pair<const ComObject*, ULONG>>& held, Outcome& outcome) {
    bool clean = true;
    for (const ComObject* object : ComObject::Alive()) {
        ULONG expected = 0;
        for (const auto& [own, start] : held) {
            if (own == object) expected = start;
        }
        if (object->References() != expected) {
            outcome.fail("leak: " + object->Name() + " has " + std::to_string(object->References()) +
                         " references, expected " + std::to_string(expected));
            clean = false;
        }
    }
    say("References: " + std::to_string(ComObject::Created()) + " objects made, " +
        (clean ? std::string("every reference given back") : std::string("NOT every reference given back")));
}

int run(const Options& options) {
    const ComApartment apartment;
    host::SimulatedEstimate estimate = host::LoadEstimateFile(options.estimate);
    const std::shared_ptr<host::HostTable> act_table = host::ActTableById(
        *estimate.document, options.act ? std::optional(estimate::ansi_text(*options.act)) : std::nullopt);

    // What Pathkeep.dll answers: the server on this computer, the estimate's books folder.
    SetEnvironmentVariableW(L"KS6_PATHKEEP_SERVER_COMPUTER", L"");
    SetEnvironmentVariableW(L"KS6_PATHKEEP_BOOKS_PATH", wide(estimate.environment.books_path).c_str());
    const std::wstring folder = own_folder();
    const std::wstring journal_file =
        options.journal ? wide(host::SystemPathOf(*options.journal)) : folder + L"ks6_win_host.journal";
    DeleteFileW(journal_file.c_str());
    SetEnvironmentVariableW(L"KS6_UI_JOURNAL", journal_file.c_str());

    std::optional<win_test_host::PrintFolderOverride> print_folder;
    if (options.xl_path) print_folder.emplace(host::SystemPathOf(*options.xl_path));
    const win_test_host::PrintSettings settings = win_test_host::ReadPrintSettings();
    say("Print settings: XLPathType " +
        (settings.path_type ? std::to_string(*settings.path_type) : std::string("(none)")) + ", XLPath " +
        (settings.path ? "\"" + utf8_of(*settings.path) + "\"" : std::string("(none)")));

    host::HostEnvironment environment = estimate.environment;
    win_test_host::ServerRegistration registration(
        [environment] { return std::make_shared<host::HostServer>(environment); });

    Outcome outcome;
    std::uint8_t handler_result = 0;
    {
        const HostReference document(options.document_without_est
                                         ? win_test_host::MakePlainObject("document without IEstDocument")
                                         : win_test_host::MakeDocument(estimate.document));
        const HostReference act(win_test_host::MakeTable(act_table, "of the active act"));
        // The host holds one reference to its objects; the factory has the registration's and COM's.
        const std::vector<std::pair<const ComObject*, ULONG>> held = {
            {document.get(), 1}, {act.get(), 1}, {registration.Factory(), 2}};

        const Library library(folder + L"ks6export.dll");
        const auto get_info =
            reinterpret_cast<GetEventHandlerInfoFunction>(library.Symbol("GetEventHandlerInfo"));
        if (get_info == nullptr)
            throw std::runtime_error("ks6export.dll does not export GetEventHandlerInfo");
        plugin::OwnedVariant description;
        const std::intptr_t entry_address = get_info(0, description.get());
        if (entry_address == 0) throw std::runtime_error("the plug-in offers no handler at index 0");
        const host::HandlerDescriptor descriptor = host::ReadHandlerDescription(*description);
        print_descriptor(descriptor);
        plugin::OwnedVariant untouched;
        untouched.get()->vt = VT_I4;
        untouched.get()->lVal = 7;
        if (get_info(1, untouched.get()) != 0 || untouched->vt != VT_I4 || untouched->lVal != 7)
            outcome.fail("GetEventHandlerInfo(1) offered a handler or changed the VARIANT");

        std::vector<std::string> values;
        for (std::size_t i = 0; i < descriptor.parameters.size(); ++i) {
            values.push_back(i < 3 && options.parameters[i] ? estimate::ansi_text(*options.parameters[i])
                                                            : descriptor.parameters[i].default_value);
            say("  " + utf8_of(descriptor.parameters[i].identifier) + " = " + utf8_of(values.back()));
        }
        plugin::OwnedVariant parameters;
        fill_parameters(*parameters.get(), values);

        plugin::THandlerCallRecord record{};
        record.Document = document->Interface();
        record.ActTable = act->Interface();
        const auto entry = reinterpret_cast<plugin::HandlerEntry>(entry_address);
        std::fflush(stdout);
        handler_result = entry(&record, parameters.get());
        say("Handler returned: " + std::string(handler_result != 0 ? "true" : "false"));
        if ((handler_result != 0) != (options.expect != "early-failure")) {
            outcome.fail(std::string("the handler returned ") + (handler_result != 0 ? "true" : "false"));
        }

        check_journal(win_test_host::ReadJournal(journal_file), options, descriptor, outcome);
        say("Database servers created: " + std::to_string(registration.ServersCreated()));
        check_references(held, outcome);
    }

    if (outcome.workbook && options.xl_path) {
        // XLPathType 1: the workbook goes into the folder XLPath names.
        const std::string print_folder_path = host::SystemPathOf(*options.xl_path) + "\\";
        if (!outcome.workbook->starts_with(print_folder_path))
            outcome.fail("the workbook is not in the folder of XLPath, " + utf8_of(print_folder_path));
    }
    if (outcome.workbook) {
        const std::wstring workbook = wide(*outcome.workbook);
        const DWORD attributes = GetFileAttributesW(workbook.c_str());
        const bool exists =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        say("Workbook: " + utf8_of(*outcome.workbook) + (exists ? "" : " (missing)"));
        if (!exists) outcome.fail("the workbook was not written");
        if (exists && options.copy_to) {
            const std::wstring copy = wide(host::SystemPathOf(*options.copy_to));
            if (!CopyFileW(workbook.c_str(), copy.c_str(), FALSE))
                outcome.fail("the workbook could not be copied");
            else
                say("Copied to: " + *options.copy_to);
        }
    }
    for (const std::string& problem : outcome.problems) say("FAILED: " + problem);
    say(outcome.problems.empty() ? "PASSED" : "FAILED");
    return outcome.problems.empty() ? 0 : 1;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        return run(parse(arguments()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ks6_win_host: %s\n", e.what());
        return 2;
    }
}
