// Requisite names and the title sheet's formulas turned into texts.
#include "composer/title_formula.hpp"

#include <vector>

#include "xls/basics/trim.hpp"

namespace composer {
namespace {

std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        result += c;
        if (c == '"') result += '"';
    }
    return result + "\"";
}

// The inverse of quoted: the enclosing quotes dropped and doubled quotes made single.
std::string unquoted(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
    }
    return result;
}

// A whole quoted text: quotes at both ends and only doubled quotes between them.
bool is_quoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '"') continue;
        if (i + 1 >= inner.size() || inner[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

}  // namespace

std::string normalise_defined_name(std::string_view identifier) {
    std::string name;
    for (char c : identifier) {
        if (c == ',' || c == '-' || c == ':' || c == '.') continue;
        if (c == ' ') c = '_';
        if (c == '_' && !name.empty() && name.back() == '_') continue;
        name += c;
    }
    return name;
}

std::string title_formula_text(std::string_view formula, const RequisiteLookup& lookup) {
    if (formula.starts_with('=')) formula.remove_prefix(1);
    // The "&" parts; an "&" inside a quoted text belongs to the text.
    std::vector<std::string> items(1);
    bool in_quotes = false;
    for (char c : formula) {
        if (c == '"') in_quotes = !in_quotes;
        if (c == '&' && !in_quotes) {
            items.emplace_back();
        } else {
            items.back() += c;
        }
    }
    bool literal_only = true;
    for (std::string& item : items) {
        const std::string_view name = xls::trim(item);
        if (name.empty() || name.front() == '"') {
            literal_only = literal_only && is_quoted(name);
            continue;
        }
        if (const std::optional<std::string> text = lookup(name)) {
            item = quoted(*text);
        } else {
            literal_only = false;
        }
    }
    // Texts and requisites only: the cell shows the joined text itself, as the formula would.
    if (literal_only) {
        std::string result;
        for (const std::string& item : items) result += unquoted(xls::trim(item));
        return result;
    }
    std::string result = "=";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) result += '&';
        result += items[i];
    }
    return result;
}

}  // namespace composer
