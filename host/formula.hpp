// The host's formula texts: "=" followed by decimal numbers and field names of the same row joined by
// "+" and "-" ("=5-2", "=JANVOLUME+MARVOLUME"); a lone "=" has no value.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace host {

// The value of a field of the same row; raises when the row has no such field.
using FieldResolver = std::function<std::optional<double>(std::string_view name)>;

// Evaluates the text after "=": empty when it has no terms. Numbers take "." or "," as the decimal
// separator (the plug-in writes them with its own). Raises estimate::EHostError naming the formula
// for a syntax error.
std::optional<double> EvaluateFormula(std::string_view formula, const FieldResolver& field);

// A decimal number in either separator, with an optional exponent; nothing when the whole text is not one.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace host
