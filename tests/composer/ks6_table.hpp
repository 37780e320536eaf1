// KS-6 result tables for the composer's tests: the columns of KS6_TABLE and rows of each kind.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "estimate/months.hpp"
#include "fake_host.hpp"

namespace composer_test {

// The plain names, then six per-month names for each month 1 to 12 and four names for each of the
// four period prefixes; ks6_table uses this set, so a position field outside it would raise when
// read.
inline std::set<std::string> ks6_columns() {
    std::set<std::string> names = {"NUMBER",  "CYP",       "ORIGINCYP", "CYPNOTE", "NAME",    "ED",
                                   "ESTFLAG", "VOLUME",    "VSEGO",     "IPZ",     "CAPTION", "PER",
                                   "VOLED",   "GLOBALVOL", "OBJFLAG",   "RESULT"};
    for (int m = 1; m <= 12; ++m) {
        const std::string p = estimate::MonthPrefix(m);
        for (const char* w : {"VOLUME", "VSEGO", "IPZ", "ALLVSEGO", "ALLIPZ", "RESULT"}) names.insert(p + w);
    }
    for (const char* p : {"ALL", "YEAR", "CUR", "ALLTOCUR"}) {
        for (const char* w : {"VOLUME", "VSEGO", "IPZ", "RESULT"}) names.insert(std::string(p) + w);
    }
    return names;
}

inline xls::Variant number(double value) {
    return xls::Variant::FromDouble(value);
}

// A section row has no fields: its caption is read only through ValueAt(0).
inline FakeRow section(const std::string& caption, int level) {
    FakeRow row;
    row.kind = estimate::kRowSection;
    row.level = level;
    row.caption = xls::Variant::FromString(caption);
    return row;
}

// A position whose amounts tell their column apart: VSEGO amounts are whole hundreds, IPZ amounts the
// same less 1; January and March of the year carry volumes.
inline FakeRow position(const std::string& name, double volume, double vsego) {
    // Only the name, volume and VSEGO vary; VSEGO 1000, for example, gives IPZ 999, and months
    // without fields, such as February, read as empty.
    FakeRow row;
    row.kind = estimate::kRowPosition;
    row.fields = {{"NUMBER", xls::Variant::FromString("9")},
                  {"CYP", xls::Variant::FromString("FER-1")},
                  {"CYPNOTE", xls::Variant::FromString("note")},
                  {"NAME", xls::Variant::FromString(name)},
                  {"ED", xls::Variant::FromString("m3")},
                  {"VOLUME", number(volume)},
                  {"VSEGO", number(vsego)},
                  {"IPZ", number(vsego - 1)},
                  {"JANVOLUME", number(1)},
                  {"JANVSEGO", number(100)},
                  {"JANIPZ", number(99)},
                  {"JANALLVSEGO", number(300)},
                  {"JANALLIPZ", number(299)},
                  {"MARVOLUME", number(2)},
                  {"MARVSEGO", number(200)},
                  {"MARIPZ", number(199)},
                  {"MARALLVSEGO", number(500)},
                  {"MARALLIPZ", number(499)},
                  {"YEARVOLUME", number(3)},
                  {"YEARVSEGO", number(300)},
                  {"YEARIPZ", number(298)},
                  {"ALLVOLUME", number(4)},
                  {"ALLVSEGO", number(500)},
                  {"ALLIPZ", number(498)}};
    return row;
}

// Each amount is derived from one number, so a cell tells its source: 1000 gives JANRESULT 100,
// DECRESULT 200, YEARRESULT 1500 and ALLRESULT 2000.
inline FakeRow result(const std::string& caption, int level, double amount) {
    FakeRow row;
    row.kind = estimate::kRowResult;
    row.level = level;
    row.fields = {{"CAPTION", xls::Variant::FromString(caption)},
                  {"RESULT", number(amount)},
                  {"JANRESULT", number(amount / 10)},
                  {"DECRESULT", number(amount / 5)},
                  {"YEARRESULT", number(amount * 1.5)},
                  {"ALLRESULT", number(amount * 2)}};
    return row;
}

// A row of any kind with no fields at level 1, for the kinds the composer is expected to pass
// over.
inline FakeRow other(int kind) {
    FakeRow row;
    row.kind = kind;
    return row;
}

// The table's index is 0, and its column set makes any field name outside ks6_columns raise.
inline std::shared_ptr<FakeTable> ks6_table(std::vector<FakeRow> rows) {
    auto table = std::make_shared<FakeTable>("KS6_TABLE", 0);
    table->columns = ks6_columns();
    table->rows = std::move(rows);
    return table;
}

}  // namespace composer_test
