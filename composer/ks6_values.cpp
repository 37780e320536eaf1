// Caption tags and unit cost of the KS-6 sheet.
#include "composer/ks6_values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace composer {
namespace {

double number_or_zero(const xls::Variant& value) {
    if (value.IsNumeric()) return value.ToNumber();
    if (!value.IsText()) return 0.0;
    try {
        return value.ToNumber();
    } catch (const xls::EVariantError&) {
        return 0.0;  // a text that reads as no number counts as nothing performed
    }
}

}  // namespace

std::string remove_caption_tags(std::string_view caption) {
    std::string text(caption);
    for (;;) {
        const std::size_t open = text.find("{*");
        if (open == std::string::npos) break;
        // The closing mark is looked for after the opening one, so a stray "*}" in front cannot make the
        // removal run backwards or forever.
        const std::size_t close = text.find("*}", open + 2);
        if (close == std::string::npos) break;
        text.erase(open, close + 2 - open);
    }
    return text;
}

xls::Variant unit_cost(const xls::Variant& volume, const xls::Variant& cost) {
    const double v = number_or_zero(volume);
    if (v <= 0.000001) return xls::Variant::FromString("0");
    const double quotient = number_or_zero(cost) / v;
    // The currency type is a 64-bit integer of ten-thousandths.
    constexpr double kCurrencyLimit = 922337203685477.5807;
    if (!std::isfinite(quotient) || std::fabs(quotient) > kCurrencyLimit) {
        throw xls::EVariantError("'" + xls::Variant::FromDouble(quotient).ToText() +
                                 "' is not a valid currency value");
    }
    return xls::Variant::FromCurrency(std::llround(quotient * 10000.0));
}

std::string money_text(const xls::Variant& value) {
    double number = 0.0;
    bool numeric = value.IsNumeric();
    if (numeric) {
        number = value.ToNumber();
    } else if (value.IsText() && !value.ToText().empty()) {
        try {
            number = value.ToNumber();
            numeric = true;
        } catch (const xls::EVariantError&) {
            numeric = false;  // a text that reads as no number is shown as it is
        }
    }
    if (!numeric || !std::isfinite(number)) {
        std::string text = value.ToText();
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.2f", std::fabs(number));
    const std::string fixed = digits;
    const std::size_t point = fixed.find('.');
    const std::string whole = fixed.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ' ';
        grouped += whole[i];
    }
    const bool negative = number < 0 && fixed.find_first_not_of("0.") != std::string::npos;
    return (negative ? "-" : "") + grouped + "," + fixed.substr(point + 1);
}

}  // namespace composer
