// The contract requisite ("Договор") of an estimate, for example "№ 47-КР от 15.10.2023", taken apart into
// the contract's number and the day, month and year of its date. Texts are code page 1251 bytes.
#pragma once

#include <string>
#include <string_view>

namespace composer {

struct ContractText {
    std::string Number;
    std::string Day;    // two digits, or empty
    std::string Month;  // two digits, or empty
    std::string Year;   // four digits when the text gave one to four, or empty
    bool operator==(const ContractText&) const = default;
};

// The number is the text before the first "от" (without a leading "№"); the date after it is read as
// day, month and year in figures, or with the month as a word ("3 марта 2016", "12/5/16").
ContractText parse_contract_text(std::string_view text);

}  // namespace composer
