// xlstool display: the text a cell value shows in a number format.
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>

#include "options.hpp"
#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/date_split.hpp"
#include "xls/basics/variant.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_error.hpp"

namespace xlstool {

namespace {

// Filled in by CLI11. An empty separator string means the locale's separator is kept. code
// defaults to 0.
struct DisplayOptions {
    int code = 0;
    std::string format;
    bool date = false;
    std::string decimal;
    std::string thousands;
    std::string date_separator;
    std::string value;
};

// The whole text must be consumed and the result finite. "12abc" and "1e400" are refused, as is
// "inf", which parses but is not finite.
std::optional<double> number_of(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> digits_of(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.
std::optional<double> date_of(std::string_view text) {
    // Only the exact lengths of the two accepted forms pass. A single-digit month such as
    // "2024-1-05" is refused.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits_of(text.substr(0, 4));
    const auto month = digits_of(text.substr(5, 2));
    const auto day = digits_of(text.substr(8, 2));
    // The day is checked only against 1..31, not against the month's length.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    double serial = static_cast<double>(xls::days_from_civil(*year, *month, *day));
    if (text.size() == 19) {
        if (text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
        const auto hour = digits_of(text.substr(11, 2));
        const auto minute = digits_of(text.substr(14, 2));
        const auto second = digits_of(text.substr(17, 2));
        if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
        // Adds the time of day as a fraction of 86400 seconds. For example, 12:00:00 adds
        // 43200/86400 = 0.5.
        serial += (*hour * 3600 + *minute * 60 + *second) / 86400.0;
    }
    return serial;
}

int run(const DisplayOptions& options) {
    platform::LocaleSettings& settings = platform::process_settings();
    // Pairs each option string with the process-wide setting it overrides. Each pair is applied
    // only when the user gave a value.
    const std::pair<const std::string*, char*> separators[] = {
        {&options.decimal, &settings.decimal_separator},
        {&options.thousands, &settings.thousands_separator},
        {&options.date_separator, &settings.date_separator},
    };
    for (const auto& [given, setting] : separators) {
        if (given->empty()) continue;
        const auto c = single_character(*given);
        if (!c)
            return refuse("a separator is one character: \"" + from_command_line(*given) + "\"", kExitUsage);
        *setting = *c;
    }
    // Checked before the uint16_t cast further down, which would otherwise wrap a value like 65536
    // to 0.
    if (options.code < 0 || options.code > 0xFFFF) return refuse("--code: 0..65535 expected", kExitUsage);

    xls::Variant value;
    // The order of checks decides the kind of value. "true"/"false" always become booleans, even
    // with --date. After that, --date forces a date; otherwise a number such as "1.5" becomes a
    // double, and any other text becomes a string.
    if (options.value == "true" || options.value == "false") {
        value = xls::Variant::FromBoolean(options.value == "true");
    } else if (options.date) {
        auto serial = number_of(options.value);
        // A serial such as "45000.25" is tried first. Only then is the text read as a calendar
        // date.
        if (!serial) serial = date_of(options.value);
        if (!serial) return refuse("--date: a serial or YYYY-MM-DD[THH:MM:SS] expected", kExitUsage);
        value = xls::Variant::FromDate(*serial);
    } else if (const auto number = number_of(options.value)) {
        value = xls::Variant::FromDouble(*number);
    } else {
        value = xls::Variant::FromOleStr(platform::utf8_to_utf16(options.value));
    }
    std::u16string text;
    try {
        // An empty --format lets FormatValue use the built-in format of the code. A format it
        // cannot use raises EConvertError.
        text = xls::FormatValue(value, static_cast<std::uint16_t>(options.code),
                                platform::utf8_to_utf16(options.format));
    } catch (const xls::EConvertError& error) {
        return refuse(error.what(), kExitRefused);
    }
    std::cout << platform::utf16_to_utf8(text) << '\n';
    return 0;
}

}  // namespace

void add_display_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DisplayOptions>();
    CLI::App* command = app.add_subcommand("display", "the display text of a value in a number format");
    command->add_option("--code", options->code, "number format code (built-in 0-163 or a custom one)");
    command->add_option("--format", options->format, "the format string (UTF-8); empty: the built-in code's");
    command->add_flag("--date", options->date, "the value is a date: a serial or YYYY-MM-DD[THH:MM:SS]");
    command->add_option("--decimal-sep", options->decimal, "decimal separator (default: the locale's)");
    command->add_option("--thousands-sep", options->thousands, "thousands separator (default: the locale's)");
    command->add_option("--date-sep", options->date_separator, "date separator (default: the locale's)");
    command->add_option("VALUE", options->value, "a number written with \".\", true or false, or a string")
        ->required();
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
