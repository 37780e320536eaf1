// ks6-export: the host's side of one export on the command line. It loads the plug-in library, shows the
// handler and its parameters as the host's dialog would, builds the call record around a simulated
// estimate document, calls the handler and shows what the plug-in shows.
//
//   ks6-export [ESTIMATE.json] [--act ID] [--template PATH] [--totals ВСЕГО|ИПЗ] [--unit-cost 1|0]
//              [--out DIR] [--list]
//
// Exit status: 0 when the workbook was saved (its path is the last line of standard output), 1 when the
// input was refused (an estimate that cannot be read, an act it does not have, an export that failed:
// the reason is printed), 2 for a wrong command line (an unknown option, a value the option does not
// take, a folder for --out that does not exist).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "composer/output_file_name.hpp"
#include "host/estimate_json.hpp"
#include "host/handler_call.hpp"
#include "host/handler_descriptor.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"
#include "plugin/com_variant.hpp"
#include "plugin/export_command.hpp"
#include "xls/basics/xls_error.hpp"

namespace {

using GetEventHandlerInfoFunction = std::intptr_t(KS6_STDCALL*)(std::int32_t, VARIANT*);
using BindFunction = void (*)(estimate::IHostLibrary*, platform::UiHook*);

std::string ansi(const std::string& utf8) {
    return platform::from_utf16(platform::ansi_code_page(), platform::utf8_to_utf16(utf8));
}

void print_descriptor(const host::HandlerDescriptor& d) {
    std::cout << "Caption: " << host::TerminalText(d.caption) << "\n"
              << "Name: " << host::TerminalText(d.name) << "\n"
              << "Description: " << host::TerminalText(d.description) << "\n";
    for (const host::ParameterDescriptor& p : d.parameters) {
        std::cout << "\n"
                  << host::TerminalText(p.identifier) << "\n"
                  << "  Caption: " << host::TerminalText(p.caption) << "\n"
                  << "  Sub-caption: " << host::TerminalText(p.sub_caption) << "\n"
                  << "  Hint: " << host::TerminalText(p.hint) << "\n"
                  << "  Default: " << host::TerminalText(p.default_value) << "\n"
                  << "  Choices: " << host::TerminalText(p.choices) << "\n";
    }
}

// The Cyrillic and Latin capitals of a UTF-8 text in lower case: what the user types is compared so.
std::string lower_utf8(const std::string& utf8) {
    std::u16string text = platform::utf8_to_utf16(utf8);
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c >= u'\u0410' && c <= u'\u042F') c = static_cast<char16_t>(c + 32);
        if (c == u'\u0401') c = u'\u0451';
    }
    return platform::utf16_to_utf8(text);
}

// The unit-cost switch as the host's check box passes it, "1" or "0", from what a user types; none for
// anything else.
std::optional<std::string> switch_value(const std::string& typed) {
    const std::string word = lower_utf8(typed);
    for (const char* on : {"1", "да", "true", "yes"}) {
        if (word == on) return "1";
    }
    for (const char* off : {"0", "нет", "false", "no"}) {
        if (word == off) return "0";
    }
    return std::nullopt;
}

// The choices of a parameter ("ВСЕГО#ИПЗ"), each as UTF-8.
std::vector<std::string> choices_of(const host::ParameterDescriptor& parameter) {
    std::vector<std::string> choices;
    const std::string all = host::TerminalText(parameter.choices);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('#', start), all.size());
        if (end > start) choices.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

// The folder part of a system path, with its backslash.
std::string folder_of(const std::string& system_path) {
    return system_path.substr(0, system_path.find_last_of('\\') + 1);
}

template <typename T>
T symbol(const platform::LoadedModule& module, const char* name) {
    return reinterpret_cast<T>(module.Symbol(name));
}

int run(int argc, char** argv) {
    CLI::App app{"Exports the KS-6 form of an estimate through the plug-in library, as the host would."};
    std::string estimate_file = std::string(KS6_SAMPLES_DIR) + "/estimate.json";
    std::optional<std::string> act, template_file, totals, unit_cost, out;
    bool list = false;
    app.add_option("estimate", estimate_file, "the estimate as JSON (default: the bundled sample)");
    app.add_option("--act", act, "the \"ID\" of the active act in the table list (default: the last act)");
    app.add_option("--template", template_file, "parameter P0002, the template file");
    app.add_option("--totals", totals, "parameter P0003, the totals shown: ВСЕГО or ИПЗ");
    app.add_option("--unit-cost", unit_cost,
                   "parameter P0001, the unit-cost column: 1 or 0 (also да/нет, true/false, yes/no)");
    app.add_option("--out", out,
                   "the folder the workbook goes to (default: the folder of the estimate's document)")
        ->check(CLI::ExistingDirectory);
    app.add_flag("--list", list, "list the handler and its parameters, then stop");
    app.set_version_flag("--version", std::string("ks6-export ") + KS6_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (unit_cost) {
        const std::optional<std::string> value = switch_value(*unit_cost);
        if (!value) {
            std::cerr << "--unit-cost: \"" << *unit_cost
                      << "\" is not a switch value; give 1 or 0 (да or нет, true or false, yes or no)\n";
            return 2;
        }
        unit_cost = value;
    }

    const std::string folder = platform::own_module_file_name();
    const std::string library_path =
        folder.substr(0, folder.find_last_of('\\') + 1) + platform::shared_library_file_name("ks6export");
    std::unique_ptr<platform::LoadedModule> library;
    try {
        library = std::make_unique<platform::LoadedModule>(library_path);
    } catch (const platform::ModuleError& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 1;
    }
    const auto get_info = symbol<GetEventHandlerInfoFunction>(*library, "GetEventHandlerInfo");
    if (get_info == nullptr) {
        std::cerr << platform::native_path(library_path) << " does not export GetEventHandlerInfo\n";
        return 1;
    }
    plugin::OwnedVariant description;
    const std::intptr_t entry_address = get_info(0, description.get());
    if (entry_address == 0) {
        std::cerr << "The plug-in offers no handler at index 0\n";
        return 1;
    }
    const host::HandlerDescriptor descriptor = host::ReadHandlerDescription(*description);
    if (list) {
        print_descriptor(descriptor);
        return 0;
    }

    if (totals && descriptor.parameters.size() > 2) {
        const std::vector<std::string> choices = choices_of(descriptor.parameters[2]);
        if (std::find(choices.begin(), choices.end(), *totals) == choices.end()) {
            std::string listed;
            for (const std::string& choice : choices) listed += (listed.empty() ? "" : ", ") + choice;
            std::cerr << "--totals: \"" << *totals << "\" is not one of the choices of "
                      << host::TerminalText(descriptor.parameters[2].identifier) << ": " << listed << "\n";
            return 2;
        }
    }

    host::SimulatedEstimate estimate;
    std::shared_ptr<host::HostTable> act_table;
    try {
        estimate = host::LoadEstimateFile(estimate_file);
        act_table = host::ActTableById(*estimate.document, act ? std::optional(ansi(*act)) : std::nullopt);
    } catch (const std::exception& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 1;
    }
    // Names, numbers and paths stay in the code page, as the real host keeps them: the user learns which
    // lost characters.
    if (!estimate.lost_characters.empty()) {
        std::cout << "Characters the code page lacks became \"?\" in:\n";
        for (const std::string& field : estimate.lost_characters) std::cout << "  " << field << "\n";
    }
    // The plug-in saves beside the document: --out moves the document's file into that folder.
    if (out) {
        const std::string document = estimate.document->FileNameText();
        estimate.document->SetFileName(host::SystemPathOf(*out) + "\\" +
                                       document.substr(document.find_last_of('\\') + 1));
    }
    const std::string wanted_folder = folder_of(estimate.document->FileNameText());

    // The values the host's dialog would pass: what the command line gives, else the defaults.
    std::vector<std::string> values;
    const std::optional<std::string>* given[] = {&unit_cost, &template_file, &totals};
    for (std::size_t i = 0; i < descriptor.parameters.size(); ++i) {
        values.push_back(i < 3 && given[i]->has_value() ? ansi(**given[i])
                                                        : descriptor.parameters[i].default_value);
    }
    std::cout << host::TerminalText(descriptor.caption) << "\n";
    for (std::size_t i = 0; i < descriptor.parameters.size(); ++i) {
        std::cout << "  " << host::TerminalText(descriptor.parameters[i].identifier) << " "
                  << host::TerminalText(descriptor.parameters[i].caption) << " = "
                  << host::TerminalText(values[i]) << "\n";
    }
    std::cout.flush();

    host::HostLibrary host_library(estimate.environment);
    host::RecordingUi ui(stdout);
    if (const auto bind = symbol<BindFunction>(*library, "KS6BindSimulatedHost")) bind(&host_library, &ui);
    {
        host::HandlerCall call(estimate.document, act_table, values);
        const auto entry = reinterpret_cast<plugin::HandlerEntry>(entry_address);
        entry(call.Record(), call.Parameters());
    }
    if (const auto bind = symbol<BindFunction>(*library, "KS6BindSimulatedHost")) bind(nullptr, nullptr);

    if (ui.ShellRequests().empty()) return 1;
    const std::string saved = ui.ShellRequests().back().file;
    // The plug-in takes another folder without a word when the document's cannot be written, or when
    // the print settings name one: the user is told where the workbook went and why.
    if (folder_of(saved) != wanted_folder) {
        if (!composer::folder_writable(wanted_folder)) {
            std::cout << "The folder " << platform::native_path(wanted_folder)
                      << " cannot be written: the workbook went to the temporary folder\n";
        } else {
            std::cout << "The print settings (XLPathType, XLPath) send the workbook to "
                      << platform::native_path(folder_of(saved)) << " instead of "
                      << platform::native_path(wanted_folder) << "\n";
        }
    }
    std::cout << platform::native_path(saved) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 1;
    }
}
