// ks6-export: the host's side of one export on the command line. It loads the plug-in library, shows the
// handler and its parameters as the host's dialog would, builds the call record around a simulated
// estimate document, calls the handler and shows what the plug-in shows.
//
//   ks6-export [ESTIMATE.json] [--act ID] [--template PATH] [--totals TEXT] [--unit-cost VALUE] [--list]
//
// Exit status: 0 when the workbook was saved (its path is the last line of standard output), 1 when the
// export failed (the failure box's text is printed), 2 when the estimate or the plug-in could not be loaded.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>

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

template <typename T>
T symbol(const platform::LoadedModule& module, const char* name) {
    return reinterpret_cast<T>(module.Symbol(name));
}

int run(int argc, char** argv) {
    CLI::App app{"Exports the KS-6 form of an estimate through the plug-in library, as the host would."};
    std::string estimate_file = std::string(KS6_SAMPLES_DIR) + "/estimate.json";
    std::optional<std::string> act, template_file, totals, unit_cost;
    bool list = false;
    app.add_option("estimate", estimate_file, "the estimate as JSON (default: the bundled sample)");
    app.add_option("--act", act, "the \"ID\" of the active act in the table list (default: the last act)");
    app.add_option("--template", template_file, "parameter P0002, the template file");
    app.add_option("--totals", totals, "parameter P0003, the totals shown");
    app.add_option("--unit-cost", unit_cost, "parameter P0001, the unit-cost column switch");
    app.add_flag("--list", list, "list the handler and its parameters, then stop");
    app.set_version_flag("--version", std::string("ks6-export ") + KS6_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    const std::string folder = platform::own_module_file_name();
    const std::string library_path =
        folder.substr(0, folder.find_last_of('\\') + 1) + platform::shared_library_file_name("ks6export");
    std::unique_ptr<platform::LoadedModule> library;
    try {
        library = std::make_unique<platform::LoadedModule>(library_path);
    } catch (const platform::ModuleError& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 2;
    }
    const auto get_info = symbol<GetEventHandlerInfoFunction>(*library, "GetEventHandlerInfo");
    if (get_info == nullptr) {
        std::cerr << platform::native_path(library_path) << " does not export GetEventHandlerInfo\n";
        return 2;
    }
    plugin::OwnedVariant description;
    const std::intptr_t entry_address = get_info(0, description.get());
    if (entry_address == 0) {
        std::cerr << "The plug-in offers no handler at index 0\n";
        return 2;
    }
    const host::HandlerDescriptor descriptor = host::ReadHandlerDescription(*description);
    if (list) {
        print_descriptor(descriptor);
        return 0;
    }

    host::SimulatedEstimate estimate;
    std::shared_ptr<host::HostTable> act_table;
    try {
        estimate = host::LoadEstimateFile(estimate_file);
        act_table = host::ActTableById(*estimate.document, act ? std::optional(ansi(*act)) : std::nullopt);
    } catch (const std::exception& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 2;
    }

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
    std::cout << platform::native_path(ui.ShellRequests().back().file) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << xls::message_with_causes(e, "\n  caused by: ") << "\n";
        return 2;
    }
}
