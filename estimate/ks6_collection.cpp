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

// " (возврат)" goes before the first line break or "|" of a name of several lines.
std::string name_of_return(const std::string& name) {
    const std::string mark = ansi_text(" (возврат)");
    const std::size_t p = name.find_first_of("\r\n|");
    if (p == std::string::npos) return name + mark;
    return name.substr(0, p) + mark + name.substr(p);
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
    for (int k = 3; k <= n + 1; ++k) {
        if (TableYear(k) <= active_year_) {
            AddAct(*document_->TableByNumber(k), TableMonthCode(k), TableYear(k));
        }
    }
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
                for (std::string_view field :
                     {"CYP", "ORIGINCYP", "NAME", "ED", "VOLUME", "VSEGO", "IPZ", "ESTFLAG", "CYPNOTE"}) {
                    cursor_->SetField(field, source->FieldValue(field));
                }
                const std::int32_t flags = ReadFlags(*source);
                if ((flags & kFlagReturn) != 0) {
                    cursor_->SetField("NAME", text_value(name_of_return(source->FieldText("NAME").ToText())));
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
                for (std::string_view field : {"CAPTION", "PER", "VOLED", "GLOBALVOL", "RESULT", "OBJFLAG"}) {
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

void KS6Collection::AddAct(IQuarnOLETable& act, std::string_view month_code, std::int32_t year) {
    const int act_month = MonthNumber(month_code);
    const bool same_year = year == active_year_;
    const bool same_month = same_year && act_month == active_month_;
    const bool up_to_current = year < active_year_ || (same_year && act_month <= active_month_);
    // An act without a month has no month column of its own: it counts only where no month is named.
    const bool has_month = !month_code.empty();
    const std::string code(month_code);

    // The column names an act writes to are the same on every row, so they are made once per act.
    struct MeasureColumns {
        AmountColumn month, all_to_current, current, all;
        std::string year;
        std::vector<AmountColumn> month_all;  // the months whose cumulative columns the act reaches
    };
    std::array<MeasureColumns, 3> columns;
    for (int i = 0; i < 3; ++i) {
        const std::string w(kMeasures[i]);
        MeasureColumns& c = columns[static_cast<std::size_t>(i)];
        c.month = amount_column(code + w);
        c.year = "YEAR" + w;
        c.all_to_current = amount_column("ALLTOCUR" + w);
        c.current = amount_column("CUR" + w);
        c.all = amount_column("ALL" + w);
        if (i == 0) continue;
        for (int m = 1; m <= 12; ++m) {
            if (year < active_year_ || (same_year && act_month <= m))
                c.month_all.push_back(amount_column(MonthPrefix(m) + "ALL" + w));
        }
    }
    const AmountColumn month_result = amount_column(code + "RESULT");
    const AmountColumn year_result = amount_column("YEARRESULT");
    const AmountColumn all_to_current_result = amount_column("ALLTOCURRESULT");
    const AmountColumn current_result = amount_column("CURRESULT");
    const AmountColumn all_result = amount_column("ALLRESULT");

    const std::shared_ptr<IHostObject> linked = act.LinkedObject();
    act.SetLinkedObject(nullptr);
    const int rows = act.RowCount();
    const std::shared_ptr<IDataCursor> source = act.Cursor();
    for (int r = 0; r < rows; ++r) {
        source->GoTo(r);
        const int kind = source->RowKind();
        if (kind == kRowPosition) {
            cursor_->GoTo(r);
            return_flag_ = (ReadFlags(*cursor_) & kFlagReturn) != 0;
            for (int i = 0; i < 3; ++i) {
                const MeasureColumns& c = columns[static_cast<std::size_t>(i)];
                const std::string s =
                    source->FieldValue(return_flag_ && i > 0 ? std::string_view("IVOZVRAT") : kMeasures[i])
                        .ToText();
                if (same_year && has_month) {
                    append_to_row(r, c.month, s);
                    AppendReference(c.year, c.month.name);
                }
                if (up_to_current) append_to_row(r, c.all_to_current, s);
                if (same_month) append_to_row(r, c.current, s);
                append_to_row(r, c.all, s);
                for (const AmountColumn& month_all : c.month_all) append_to_row(r, month_all, s);
            }
            cursor_->RecalcRow();
            cursor_->EndEdit();
        } else if (kind == kRowResult) {
            cursor_->GoTo(r);
            const std::string s = source->FieldValue("RESULT").ToText();
            if (same_year && has_month) {
                append_to_row(r, month_result, s);
                append_to_row(r, year_result, s);
            }
            if (up_to_current) append_to_row(r, all_to_current_result, s);
            if (same_month) append_to_row(r, current_result, s);
            append_to_row(r, all_result, s);
            cursor_->EndEdit();
        }
    }
    act.SetLinkedObject(linked);
}

void KS6Collection::AppendAmount(std::string_view column, std::string_view amount) {
    std::string t = cursor_->FieldText(column).ToText();
    if (t.empty()) {
        t = "=";
    } else if (amount.empty()) {
        // An act without an amount for the row leaves a started text as it is; most rows of an act are
        // such rows, and writing the same text back would double the host calls of the collection.
        return;
    } else if (amount.front() != '-') {
        t += '+';
    }
    t += amount;
    cursor_->SetField(column, text_value(std::move(t)));
}

KS6Collection::AmountColumn KS6Collection::amount_column(std::string name) {
    auto found = slots_.find(name);
    if (found == slots_.end()) {
        // Names past the record's room (only acts with unknown month texts make new names) are not kept.
        found = slots_.emplace(name, std::min(slots_.size(), kNoSlot)).first;
    }
    return {std::move(name), found->second};
}

// An empty amount on a text this collection has started would leave it as it is: the host is not asked.
void KS6Collection::append_to_row(int row, const AmountColumn& column, std::string_view amount) {
    const auto r = static_cast<std::size_t>(row);
    if (column.slot != kNoSlot && amount.empty() && r < started_.size() && started_[r].test(column.slot))
        return;
    AppendAmount(column.name, amount);
    if (column.slot == kNoSlot) return;
    if (r >= started_.size()) started_.resize(r + 1);
    started_[r].set(column.slot);
}

void KS6Collection::AppendReference(std::string_view column, std::string_view name) {
    std::string t = cursor_->FieldText(column).ToText();
    if (t.find(name) != std::string::npos) return;
    t += t.empty() ? "=" : "+";
    t += name;
    cursor_->SetField(column, text_value(std::move(t)));
}

void KS6Collection::ClearEmptyCumulatives() {
    // The texts emptied here are no longer started.
    started_.clear();
    const int rows = result_->RowCount();
    for (int r = 0; r < rows; ++r) {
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
