// The KS-6 collection. The plug-in only writes formula texts; the host evaluates them when the
// composer reads the values, so every amount is appended as text in the process's number format.
#include "estimate/ks6_collection.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "estimate/ansi_text.hpp"
#include "estimate/ks6_table.hpp"
#include "estimate/months.hpp"
#include "estimate/result_tables.hpp"
#include "xls/basics/code_page.hpp"

namespace estimate {
namespace {

xls::Variant text_value(std::string text) {
    return xls::Variant::FromString(std::move(text));
}

// The host's 64-bit reading of a field text, narrowed to the 32 bits the collection keeps.
std::int32_t integer_of_text(const std::string& text, std::string_view field, std::string_view where) {
    const std::int64_t value = ParseInteger(text).value_or(0);
    if (value < INT32_MIN || value > INT32_MAX) {
        throw ERangeError("Range check error: " + std::string(field) + " \"" + text + "\" of " +
                          std::string(where) + " does not fit 32 bits");
    }
    return static_cast<std::int32_t>(value);
}

// The numeric value of a host value; 0 when it is empty or not a number.
double number_or_zero(const xls::Variant& value) {
    try {
        return value.ToNumber();
    } catch (const xls::EVariantError&) {
        return 0.0;
    }
}

// The fields CopyRows fills, of a position and of a result line; column 0 of a position too.
constexpr std::string_view kPositionFields[] = {"CYP",   "ORIGINCYP", "NAME",    "ED",     "VOLUME",
                                                "VSEGO", "IPZ",       "ESTFLAG", "CYPNOTE"};
constexpr std::string_view kResultFields[] = {"CAPTION", "PER", "VOLED", "GLOBALVOL", "RESULT", "OBJFLAG"};

// " (возврат)" goes before the first line break or "|" of a name of several lines. A name the host
// gives as UTF-16 stays so, with every character it has; a byte string stays in the code page.
template <typename Text>
Text marked(const Text& name, const Text& mark, const Text& breaks) {
    const std::size_t p = name.find_first_of(breaks);
    if (p == Text::npos) return name + mark;
    return name.substr(0, p) + mark + name.substr(p);
}

xls::Variant name_of_return(const xls::Variant& name) {
    if (name.Type() == xls::VarType::OleStr) {
        return xls::Variant::FromOleStr(
            marked(name.OleStrValue(), xls::to_utf16(ansi_text(" (возврат)")), std::u16string(u"\r\n|")));
    }
    return xls::Variant::FromString(marked(name.ToText(), ansi_text(" (возврат)"), std::string("\r\n|")));
}

}  // namespace

void CollectKS6(const std::shared_ptr<IEstDocument>& document, int act_table_number) {
    KS6Collection collection(document, CurrentResultTable());
    collection.Collect(act_table_number);
}

KS6Collection::KS6Collection(std::shared_ptr<IEstDocument> document,
                             const std::shared_ptr<IQuarnOLETable>& result)
    : document_(std::move(document)), result_(result) {
    if (result_ == nullptr) throw EHostError(kEInvalidArg, "There is no result table to fill.");
    cursor_ = result_->Cursor();
    navigator_ = result_->Navigator();
}

void KS6Collection::Collect(int act_table_number) {
    active_month_code_ = TableMonthCode(act_table_number);
    active_month_ = MonthNumber(active_month_code_);
    active_year_ = TableYear(act_table_number);
    CopyRows(*document_->MainTable());
    const int n = document_->TableList()->RowCount();
    std::vector<Act> acts;
    for (int k = 3; k <= n + 1; ++k) {
        if (TableYear(k) <= active_year_)
            acts.push_back({document_->TableByNumber(k), TableMonthCode(k), TableYear(k)});
    }
    AddActs(acts);
    ClearEmptyCumulatives();
}

std::string KS6Collection::table_list_text(int k, std::string_view field) {
    const std::shared_ptr<IDataCursor> list = document_->TableList()->Cursor();
    list->GoTo(k - 2);
    return list->FieldText(field).ToText();
}

std::int32_t KS6Collection::TableYear(int k) {
    return integer_of_text(table_list_text(k, "YEAR"), "YEAR", "table " + std::to_string(k));
}

std::string KS6Collection::TableMonthCode(int k) {
    const std::string text = table_list_text(k, "MON");
    for (int m = 0; m <= 12; ++m) {
        if (text == MonthName(m)) return MonthPrefix(m);
    }
    return text;
}

std::int32_t KS6Collection::ReadFlags(IDataCursor& cursor) {
    return integer_of_text(cursor.FieldText("ESTFLAG").ToText(), "ESTFLAG", "the row");
}

void KS6Collection::CopyRows(IQuarnOLETable& main) {
    const std::shared_ptr<IHostObject> linked = main.LinkedObject();
    main.SetLinkedObject(nullptr);
    CopyPrecisions(main);
    const int rows = main.RowCount();
    const std::shared_ptr<IDataCursor> source = main.Cursor();
    position_counter_ = 0;
    for (int r = 0; r < rows; ++r) {
        source->GoTo(r);
        switch (source->RowKind()) {
            case kRowSection:
                navigator_->SelectLevel(source->Level() - 1);
                navigator_->AddSection(source->ValueAt(0));
                break;
            case kRowPosition: {
                cursor_->AppendRow(0);
                for (std::string_view field : kPositionFields) {
                    cursor_->SetField(field, source->FieldValue(field));
                }
                const std::int32_t flags = ReadFlags(*source);
                if ((flags & kFlagReturn) != 0) {
                    cursor_->SetField("NAME", name_of_return(source->FieldText("NAME")));
                    cursor_->SetFields("VSEGO,IPZ", source->FieldValue("IVOZVRAT"));
                }
                bool numbered = false;
                if ((flags & kFlagUnnumbered) == 0) {
                    const double volume = number_or_zero(source->FieldValue("VOLUME"));
                    if (volume < -1e-12 || volume > 1e-12) {
                        ++position_counter_;
                        cursor_->SetValueAt(0, text_value(std::to_string(position_counter_)));
                        numbered = true;
                    }
                }
                if (!numbered) {
                    cursor_->SetValueAt(0, text_value(""));
                    cursor_->SetField("CYPNOTE", text_value(""));
                }
                cursor_->CommitRow(r);
                break;
            }
            case kRowResult:
                cursor_->AppendRow(1);
                for (std::string_view field : kResultFields) {
                    cursor_->SetField(field, source->FieldValue(field));
                }
                cursor_->CommitRow(r);
                break;
            default:
                break;  // rows of other kinds have no KS-6 row
        }
    }
    main.SetLinkedObject(linked);
}

void KS6Collection::CopyPrecisions(IQuarnOLETable& main) {
    struct PartWords {
        int part;
        std::initializer_list<std::string_view> words;
    };
    for (const PartWords& p :
         {PartWords{0, {"VOLUME", "VSEGO", "IPZ"}}, PartWords{1, {"PER", "VOLED", "GLOBALVOL", "RESULT"}}}) {
        std::vector<int> precisions;
        for (std::string_view w : p.words)
            precisions.push_back(main.Precision(p.part, main.ColumnIndex(w, p.part)));
        const int count = result_->ColumnCount(p.part);
        for (int j = 0; j < count; ++j) {
            const std::string name = result_->ColumnName(p.part, j);
            std::size_t i = 0;
            for (std::string_view w : p.words) {
                if (name.find(w) != std::string::npos) {
                    result_->SetPrecision(p.part, j, precisions[i]);
                    break;
                }
                ++i;
            }
        }
    }
}

// What one act adds, by row kind: the columns its amounts go to, found once for all rows.
struct KS6Collection::ActPlan {
    std::shared_ptr<IQuarnOLETable> table;
    std::shared_ptr<IHostObject> linked;
    std::shared_ptr<IDataCursor> source;
    int rows = 0;
    struct Measure {
        std::vector<std::size_t> amounts;  // the columns the measure's amount is appended to, in order
        std::size_t year = kNone;          // the year column that refers to the act's month column
        std::string month_column;          // the name it refers by
        ColumnSet columns;                 // the amount columns as a set, when all are below kSetSize
        bool in_set = false;
        // The month column is one of the twelve months' and the year column holds only what this
        // collection writes: the year text then names the month exactly when this row has referred to it.
        bool reference_known = false;
    };
    std::array<Measure, 3> measures;
    std::vector<std::size_t> results;  // the columns of a result line's amount, in order
};

std::size_t KS6Collection::column_id(const std::string& name) {
    const auto [found, added] = column_ids_.try_emplace(name, work_.size());
    if (added) {
        // An act without a month appends to the estimate's own amount columns (VOLUME, RESULT, ...).
        bool copied = name == result_->ColumnName(0, 0) || name == result_->ColumnName(1, 0);
        for (const std::string_view field : kPositionFields) copied = copied || name == field;
        for (const std::string_view field : kResultFields) copied = copied || name == field;
        work_.push_back({name, {}, false, false, copied});
    }
    return found->second;
}

KS6Collection::ActPlan KS6Collection::plan(const Act& act) {
    const int act_month = MonthNumber(act.month_code);
    const bool same_year = act.year == active_year_;
    const bool same_month = same_year && act_month == active_month_;
    const bool up_to_current = act.year < active_year_ || (same_year && act_month <= active_month_);
    // An act without a month has no month column of its own: it counts only where no month is named.
    const bool has_month = !act.month_code.empty();

    ActPlan plan;
    plan.table = act.table;
    for (int i = 0; i < 3; ++i) {
        const std::string w(kMeasures[i]);
        ActPlan::Measure& m = plan.measures[static_cast<std::size_t>(i)];
        if (same_year && has_month) {
            m.month_column = act.month_code + w;
            m.amounts.push_back(column_id(m.month_column));
            m.year = column_id("YEAR" + w);
        }
        if (up_to_current) m.amounts.push_back(column_id("ALLTOCUR" + w));
        if (same_month) m.amounts.push_back(column_id("CUR" + w));
        m.amounts.push_back(column_id("ALL" + w));
        if (i == 0) continue;
        for (int month = 1; month <= 12; ++month) {
            if (act.year < active_year_ || (same_year && act_month <= month))
                m.amounts.push_back(column_id(MonthPrefix(month) + "ALL" + w));
        }
    }
    bool standard_month = false;
    for (int month = 1; month <= 12; ++month)
        standard_month = standard_month || act.month_code == MonthPrefix(month);
    for (ActPlan::Measure& m : plan.measures) {
        m.reference_known =
            m.year != kNone && standard_month && !work_[m.year].copied && m.amounts.front() < kSetSize;
        m.in_set =
            std::all_of(m.amounts.begin(), m.amounts.end(), [](std::size_t c) { return c < kSetSize; });
        if (m.in_set)
            for (const std::size_t column : m.amounts) m.columns.set(column);
    }
    if (same_year && has_month) {
        plan.results.push_back(column_id(act.month_code + "RESULT"));
        plan.results.push_back(column_id("YEARRESULT"));
    }
    if (up_to_current) plan.results.push_back(column_id("ALLTOCURRESULT"));
    if (same_month) plan.results.push_back(column_id("CURRESULT"));
    plan.results.push_back(column_id("ALLRESULT"));
    return plan;
}

// The acts are taken row by row: every act's amounts for a row are appended to texts held here, which
// go to the host once each when the row is done. Appending act by act through the host would read and
// write every text once per act; the texts come out the same, as each act's amount is appended in the
// order of the acts.
void KS6Collection::AddActs(const std::vector<Act>& acts) {
    std::vector<ActPlan> plans;
    plans.reserve(acts.size());
    int rows = 0;
    for (const Act& act : acts) {
        ActPlan p = plan(act);
        p.linked = p.table->LinkedObject();
        p.table->SetLinkedObject(nullptr);
        p.rows = p.table->RowCount();
        p.source = p.table->Cursor();
        rows = std::max(rows, p.rows);
        plans.push_back(std::move(p));
    }
    // Each month's columns whose cumulative amounts are cleared when the month has no volume.
    std::array<std::array<std::size_t, 3>, 12> month_columns{};
    for (int m = 1; m <= 12; ++m) {
        const std::string prefix = MonthPrefix(m);
        month_columns[static_cast<std::size_t>(m - 1)] = {
            column_id(prefix + "VOLUME"), column_id(prefix + "ALLVSEGO"), column_id(prefix + "ALLIPZ")};
    }
    cleared_.assign(static_cast<std::size_t>(rows), false);
    // The year column's reference to the act's month column, once a row.
    const auto refer = [this](const ActPlan::Measure& m) {
        if (!m.reference_known) {
            append_reference(m.year, m.month_column);
            return;
        }
        if (referred_.test(m.amounts.front())) return;
        referred_.set(m.amounts.front());
        text_of(m.year);
        Work& w = work_[m.year];
        w.text += w.text.empty() ? "=" : "+";
        w.text += m.month_column;
        w.changed = true;
    };

    for (int r = 0; r < rows; ++r) {
        bool on_row = false;
        bool position = false;
        for (ActPlan& p : plans) {
            if (r >= p.rows) continue;
            p.source->GoTo(r);
            const int kind = p.source->RowKind();
            if (kind != kRowPosition && kind != kRowResult) continue;
            if (!on_row) {
                cursor_->GoTo(r);
                on_row = true;
            }
            if (kind == kRowPosition) {
                if (!position) return_flag_ = (ReadFlags(*cursor_) & kFlagReturn) != 0;
                position = true;
                for (int i = 0; i < 3; ++i) {
                    const ActPlan::Measure& m = p.measures[static_cast<std::size_t>(i)];
                    const std::string s =
                        p.source
                            ->FieldValue(return_flag_ && i > 0 ? std::string_view("IVOZVRAT") : kMeasures[i])
                            .ToText();
                    // Most acts have no amount for most rows: such an act only starts the texts that are
                    // not started yet (with "="), and leaves the others as they are.
                    if (s.empty() && m.in_set) {
                        if ((m.columns & ~started_).any()) {
                            for (const std::size_t column : m.amounts)
                                if (!started_.test(column)) append_amount(column, s);
                        }
                        if (m.year != kNone) refer(m);
                        continue;
                    }
                    if (m.year != kNone) {
                        append_amount(m.amounts.front(), s);
                        refer(m);
                    }
                    for (std::size_t a = m.year != kNone ? 1 : 0; a < m.amounts.size(); ++a)
                        append_amount(m.amounts[a], s);
                }
            } else {
                const std::string s = p.source->FieldValue("RESULT").ToText();
                for (const std::size_t column : p.results) append_amount(column, s);
            }
        }
        if (!on_row) continue;
        if (position) {
            // A month without a volume in the year shows no cumulative amounts.
            for (const auto& [volume, all_vsego, all_ipz] : month_columns) {
                if (!text_of(volume).empty()) continue;
                for (const std::size_t cleared : {all_vsego, all_ipz}) {
                    if (!text_of(cleared).empty()) set_text(cleared, {});
                }
            }
            cleared_[static_cast<std::size_t>(r)] = true;
        }
        write_row();
        if (position) cursor_->RecalcRow();
        cursor_->EndEdit();
    }
    for (ActPlan& p : plans) p.table->SetLinkedObject(p.linked);
}

const std::string& KS6Collection::text_of(std::size_t column) {
    Work& w = work_[column];
    if (!w.loaded) {
        if (w.copied) w.text = cursor_->FieldText(w.name).ToText();
        w.loaded = true;
        touched_.push_back(column);
    }
    return w.text;
}

void KS6Collection::set_text(std::size_t column, std::string text) {
    text_of(column);
    if (column < kSetSize) started_.set(column, !text.empty());
    Work& w = work_[column];
    w.text = std::move(text);
    w.changed = true;
}

void KS6Collection::append_amount(std::size_t column, std::string_view amount) {
    text_of(column);
    Work& w = work_[column];
    if (AppendAmount(w.text, amount)) w.changed = true;
    // An appended text is never empty.
    if (column < kSetSize) started_.set(column);
}

void KS6Collection::append_reference(std::size_t column, std::string_view name) {
    text_of(column);
    Work& w = work_[column];
    if (AppendReference(w.text, name)) w.changed = true;
}

void KS6Collection::write_row() {
    for (const std::size_t column : touched_) {
        Work& w = work_[column];
        // The text is copied, so that its room serves the next row.
        if (w.changed) cursor_->SetField(w.name, text_value(w.text));
        w.text.clear();
        w.loaded = false;
        w.changed = false;
    }
    touched_.clear();
    started_.reset();
    referred_.reset();
}

bool KS6Collection::AppendAmount(std::string& text, std::string_view amount) {
    if (text.empty()) {
        text = "=";
    } else if (amount.empty()) {
        // A started text with no amount to add stays as it is.
        return false;
    } else if (amount.front() != '-') {
        text += '+';
    }
    text += amount;
    return true;
}

bool KS6Collection::AppendReference(std::string& text, std::string_view name) {
    if (text.find(name) != std::string::npos) return false;
    text += text.empty() ? "=" : "+";
    text += name;
    return true;
}

void KS6Collection::ClearEmptyCumulatives() {
    // Rows the acts reached were cleared as they were written.
    const int rows = result_->RowCount();
    for (int r = 0; r < rows; ++r) {
        if (static_cast<std::size_t>(r) < cleared_.size() && cleared_[static_cast<std::size_t>(r)]) continue;
        cursor_->GoTo(r);
        if (cursor_->RowKind() != kRowPosition) continue;
        for (int m = 1; m <= 12; ++m) {
            const std::string prefix = MonthPrefix(m);
            if (cursor_->FieldText(prefix + "VOLUME").ToText().empty()) {
                cursor_->SetField(prefix + "ALLVSEGO", text_value(""));
                cursor_->SetField(prefix + "ALLIPZ", text_value(""));
            }
        }
        cursor_->EndEdit();
    }
}

}  // namespace estimate
