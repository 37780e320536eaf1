// The month tables of the KS-6 collection and the host's integer reading of field texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace estimate {

// Index 0 is empty; 1..12 are January..December.
const std::string& MonthName(int month);          // "январь" (code page 1251)
const std::string& MonthShortRussian(int month);  // "янв"
std::string_view MonthShortCode(int month);       // "jan"
std::string MonthPrefix(int month);               // "JAN": the column prefix of month m

// The month number of a text: its lower case starting with a short Russian form, else with a short
// code; 0 when neither.
int MonthNumber(std::string_view text);

// The whole text as a signed 64-bit decimal integer (leading blanks and a sign allowed); nothing when
// it is not one or does not fit 64 bits.
std::optional<std::int64_t> ParseInteger(std::string_view text);

}  // namespace estimate
