// The simulated host's tables, cursors and section navigators. Failures raise EHostError with the
// host's HRESULT, as the real host's methods return them.
#include "host/host_table.hpp"

#include <algorithm>
#include <cmath>

#include "host/formula.hpp"

namespace host {
namespace {

using estimate::EHostError;

// Splits at every comma and keeps empty items, so "a,,b" gives three items with an empty middle
// one and "a," ends with an empty item; only a wholly empty list gives no items.
std::vector<std::string_view> split_list(std::string_view list) {
    std::vector<std::string_view> items;
    if (list.empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        items.push_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// Accepts a text only when ParseNumber reads it as a whole number of magnitude at most 1000, so
// "2" passes while "2.5", "1001" and unparsable text give nullopt.
std::optional<int> small_integer(std::string_view text) {
    const std::optional<double> value = ParseNumber(text);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1000) return std::nullopt;
    return static_cast<int>(*value);
}

// Rounds half away from zero to the given number of decimals: 1.25 at precision 1 scales to 12.5,
// rounds to 13 and gives 1.3. A precision outside 0..15, such as a column's default of -1, leaves
// the value as it is.
double rounded(double value, int precision) {
    if (precision < 0 || precision > 15) return value;
    const double scale = std::pow(10.0, precision);
    // A number too large to be scaled has no decimals left to round.
    if (!std::isfinite(value * scale)) return value;
    return std::round(value * scale) / scale;
}

}  // namespace

// Holds the table by shared pointer, so the table lives as long as the cursor. row_ stays -1 until
// AppendRow or GoTo places the cursor, and appended_ marks a freshly appended last row that
// CommitRow may still move.
class HostCursor final : public estimate::IDataCursor {
public:
    explicit HostCursor(std::shared_ptr<HostTable> table) : table_(std::move(table)) {}

    // Part 1 appends a result row and any other valid part a position row. The new row takes the
    // level of the latest section heading, and the cursor stands on it at the end of the table.
    void AppendRow(int part) override {
        table_->check_part(part);
        table_->AddRow(part == 1 ? estimate::kRowResult : estimate::kRowPosition, table_->section_level_);
        row_ = static_cast<int>(table_->rows_.size()) - 1;
        appended_ = true;
    }
    // Requires a preceding AppendRow without an intervening GoTo or EndEdit, and moves the table's
    // last row to source_row, after which the cursor follows it there.
    void CommitRow(int source_row) override {
        if (!appended_)
            table_->fail(estimate::kEFail, "CommitRow without AppendRow in table \"" + table_->name_ + "\"");
        if (source_row < 0)
            table_->fail(estimate::kDispEBadIndex, "CommitRow: row " + std::to_string(source_row));
        // The appended row is taken to be the table's last row at this point.
        table_->MoveLastRowTo(source_row);
        row_ = source_row;
        appended_ = false;
    }
    // Leaves the cursor on its row, but a following CommitRow now fails.
    void EndEdit() override { appended_ = false; }
    // Values are computed when read by ValueAt, so this only checks that the cursor stands on a
    // valid row.
    void RecalcRow() override { current(); }
    // The column is checked against the part of the row's own kind: result rows against part 1,
    // all other kinds against part 0.
    xls::Variant ValueAt(int column) override {
        const int row = current();
        table_->check_column(HostTable::PartOfKind(table_->rows_[static_cast<std::size_t>(row)].kind),
                             column);
        return table_->EvaluatedValue(row, column);
    }
    void SetValueAt(int column, const xls::Variant& value) override {
        const int row = current();
        table_->check_column(HostTable::PartOfKind(table_->rows_[static_cast<std::size_t>(row)].kind),
                             column);
        table_->StoreValue(row, column, value);
    }
    void GoTo(int row) override {
        table_->CheckRow(row);
        row_ = row;
        appended_ = false;
    }
    int RowKind() override { return table_->rows_[static_cast<std::size_t>(current())].kind; }
    int Level() override { return table_->rows_[static_cast<std::size_t>(current())].level; }
    // The option is stored on the table, so every cursor and the table's Option() see the latest
    // value set.
    void SetOption(int option) override { table_->option_ = option; }
    void SetField(std::string_view name, const xls::Variant& value) override {
        const int row = current();
        table_->StoreValue(row, table_->ColumnOfRow(row, name), value);
    }
    // Returns the entered value, not the formula's result: a stored "=A+B" comes back as that
    // text, and non-text values come back converted to text.
    xls::Variant FieldText(std::string_view name) override {
        const int row = current();
        const int column = table_->ColumnOfRow(row, name);
        const xls::Variant& stored =
            table_->rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(column)];
        // A text comes back as it was entered: UTF-16 as the host's BSTRs carry it.
        if (stored.Type() == xls::VarType::OleStr) return stored;
        return xls::Variant::FromString(stored.ToText());
    }
    xls::Variant FieldValue(std::string_view name) override {
        const int row = current();
        return table_->EvaluatedValue(row, table_->ColumnOfRow(row, name));
    }
    // Sets the same value in each named field in list order, so with "A,X" where X is unknown, A
    // is already set when X raises.
    void SetFields(std::string_view names, const xls::Variant& value) override {
        for (std::string_view name : split_list(names)) SetField(name, value);
    }

private:
    // The row is checked again on every access because the table's rows can change after the
    // cursor was placed, through other cursors or MutableRows.
    int current() const {
        if (row_ < 0)
            table_->fail(estimate::kEFail, "The cursor of table \"" + table_->name_ + "\" stands on no row");
        table_->CheckRow(row_);
        return row_;
    }

    std::shared_ptr<HostTable> table_;
    int row_ = -1;
    bool appended_ = false;
};

// Adds section headings one level below the level last selected: after SelectLevel(2), AddSection
// appends a heading at level 3, and rows appended afterwards by any cursor take level 3.
class HostNavigator final : public estimate::ISectionNavigator {
public:
    explicit HostNavigator(std::shared_ptr<HostTable> table) : table_(std::move(table)) {}
    // Only negative levels are refused; there is no upper bound.
    void SelectLevel(int level) override {
        if (level < 0) table_->fail(estimate::kEInvalidArg, "SelectLevel: level " + std::to_string(level));
        level_ = level;
    }
    void AddSection(const xls::Variant& caption) override { table_->AddSectionRow(level_ + 1, caption); }

private:
    std::shared_ptr<HostTable> table_;
    int level_ = 0;
};

HostTable::HostTable(std::string name, int table_index) : name_(std::move(name)), table_index_(table_index) {}

// Every check in the table relies on this never returning.
void HostTable::fail(std::int32_t hresult, const std::string& message) const {
    throw EHostError(hresult, message);
}

// Existing rows of the part are widened with empty values so that each row keeps one value per
// column of its part. A repeated name keeps its first index through try_emplace.
void HostTable::AddColumn(int part, HostColumn column) {
    check_part(part);
    std::vector<HostColumn>& columns = columns_[static_cast<std::size_t>(part)];
    column_index_[static_cast<std::size_t>(part)].try_emplace(column.name, static_cast<int>(columns.size()));
    columns.push_back(std::move(column));
    for (HostRow& row : rows_) {
        if (PartOfKind(row.kind) == part) row.values.resize(columns_[static_cast<std::size_t>(part)].size());
    }
}

// The returned reference holds only until rows_ grows again.
HostRow& HostTable::AddRow(int kind, int level) {
    HostRow row;
    row.kind = kind;
    row.level = level;
    row.values.resize(columns_[static_cast<std::size_t>(PartOfKind(kind))].size());
    rows_.push_back(std::move(row));
    return rows_.back();
}

const std::vector<HostColumn>& HostTable::Columns(int part) const {
    check_part(part);
    return columns_[static_cast<std::size_t>(part)];
}

// The transparent hash and equal_to<> let a string_view key be looked up without building a
// std::string.
int HostTable::FindColumn(int part, std::string_view name) const {
    check_part(part);
    const auto& index = column_index_[static_cast<std::size_t>(part)];
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

// Rebuilds the part's name index from scratch after its column vector has been replaced.
void HostTable::index_columns(int part) {
    auto& index = column_index_[static_cast<std::size_t>(part)];
    index.clear();
    const std::vector<HostColumn>& columns = columns_[static_cast<std::size_t>(part)];
    for (std::size_t i = 0; i < columns.size(); ++i) index.try_emplace(columns[i].name, static_cast<int>(i));
}

void HostTable::check_part(int part) const {
    if (part != 0 && part != 1)
        fail(estimate::kEInvalidArg, "Table \"" + name_ + "\" has no part " + std::to_string(part));
}

void HostTable::check_column(int part, int column) const {
    check_part(part);
    const std::size_t count = columns_[static_cast<std::size_t>(part)].size();
    if (column < 0 || static_cast<std::size_t>(column) >= count) {
        fail(estimate::kDispEBadIndex, "Column " + std::to_string(column) + " is outside part " +
                                           std::to_string(part) + " of table \"" + name_ + "\" (" +
                                           std::to_string(count) + " columns)");
    }
}

void HostTable::CheckRow(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        fail(estimate::kDispEBadIndex, "Row " + std::to_string(row) + " is outside table \"" + name_ +
                                           "\" (" + std::to_string(rows_.size()) + " rows)");
    }
}

// Raises DISP_E_UNKNOWNNAME rather than returning -1, so callers can use the result as an index
// directly.
int HostTable::ColumnOfRow(int row, std::string_view name) const {
    CheckRow(row);
    const int part = PartOfKind(rows_[static_cast<std::size_t>(row)].kind);
    const int column = FindColumn(part, name);
    if (column < 0) {
        fail(estimate::kDispEUnknownName, "Unknown column \"" + std::string(name) + "\" in part " +
                                              std::to_string(part) + " of table \"" + name_ + "\"");
    }
    return column;
}

// Performs no range checks; the caller must have validated row and column.
xls::Variant HostTable::EnteredValue(int row, int column) const {
    return rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(column)];
}

// Records the column on the current chain of formula evaluations and returns false when it is
// already there. For A referring to B referring to A, Enter(A) and Enter(B) succeed and the second
// Enter(A) fails.
bool HostTable::Visiting::Enter(int column) {
    for (std::size_t k = 0; k < std::min(count, near.size()); ++k)
        if (near[k] == column) return false;
    if (deeper.contains(column)) return false;
    if (count < near.size()) {
        near[count] = column;
    } else {
        deeper.insert(column);
    }
    ++count;
    return true;
}

// Calls must mirror Enter in reverse order. After the decrement a count of 16 or more means the
// leaving column sat in the set; a column in the array needs no clearing, because the next Enter
// overwrites its slot.
void HostTable::Visiting::Leave(int column) {
    --count;
    if (count >= near.size()) deeper.erase(column);
}

// Empty or null gives no number, a non-text value converts directly, plain text must parse as a
// number, and text beginning with '=' is a formula over other columns of the same row. Referenced
// columns enter unrounded; only EvaluatedValue rounds the final result.
std::optional<double> HostTable::number_of(int row, int column, Visiting& visiting) const {
    const HostRow& r = rows_[static_cast<std::size_t>(row)];
    const xls::Variant& value = r.values[static_cast<std::size_t>(column)];
    const HostColumn& definition =
        columns_[static_cast<std::size_t>(PartOfKind(r.kind))][static_cast<std::size_t>(column)];
    if (value.IsEmpty() || value.IsNull()) return std::nullopt;
    if (!value.IsText()) return value.ToNumber();
    // A String variant is viewed in place; other text types are converted into the local copy,
    // which must outlive the view.
    const std::string converted = value.Type() == xls::VarType::String ? std::string() : value.ToText();
    const std::string_view text = value.Type() == xls::VarType::String ? std::string_view(value.StringValue())
                                                                       : std::string_view(converted);
    if (text.empty()) return std::nullopt;
    if (text.front() != '=') {
        const std::optional<double> number = ParseNumber(text);
        if (!number) {
            fail(estimate::kDispETypeMismatch, "\"" + std::string(text) + "\" in column " + definition.name +
                                                   " of table \"" + name_ + "\" is not a number");
        }
        return number;
    }
    // Formulas refer only to columns of the same row, so tracking columns alone is enough to
    // detect a cycle.
    if (!visiting.Enter(column)) {
        fail(estimate::kEFail,
             "Circular reference through column " + definition.name + " of table \"" + name_ + "\"");
    }
    struct Context {
        const HostTable* table;
        int row;
        Visiting* visiting;
    } context{this, row, &visiting};
    // The resolver captures one pointer, so that it is held inside the function object.
    const std::optional<double> result =
        EvaluateFormula(text.substr(1), [c = &context](std::string_view name) {
            // Each name is resolved in the same row and evaluated recursively with the shared
            // Visiting, so an unknown name raises and a cycle is caught.
            return c->table->number_of(c->row, c->table->ColumnOfRow(c->row, name), *c->visiting);
        });
    visiting.Leave(column);
    return result;
}

// Only numeric columns (type 2) outside section rows are evaluated; other fields are returned as
// stored. A stored "2.5" in a numeric column of precision 0 reads as 3, and a field with no number
// reads as empty.
xls::Variant HostTable::EvaluatedValue(int row, int column) const {
    const HostRow& r = rows_[static_cast<std::size_t>(row)];
    const HostColumn& definition =
        columns_[static_cast<std::size_t>(PartOfKind(r.kind))][static_cast<std::size_t>(column)];
    if (definition.type != 2 || r.kind == estimate::kRowSection)
        return r.values[static_cast<std::size_t>(column)];
    Visiting visiting;
    const std::optional<double> number = number_of(row, column, visiting);
    if (!number) return {};
    return xls::Variant::FromDouble(rounded(*number, definition.precision));
}

// Stores without checks or evaluation; a formula is kept as text and computed on each read.
void HostTable::StoreValue(int row, int column, const xls::Variant& value) {
    rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(column)] = value;
}

// Takes the last row out and places it at the given index. With three rows plus one appended, a
// target of 6 pads indices 3 to 5 with other-kind rows at the moved row's level and then appends;
// a target inside the table shifts later rows down by one.
void HostTable::MoveLastRowTo(int row) {
    HostRow moved = std::move(rows_.back());
    rows_.pop_back();
    const auto index = static_cast<std::size_t>(row);
    // A gap left by rows the filler skipped holds rows of the other kind, so that row numbers match.
    while (rows_.size() < index) AddRow(kRowOther, moved.level);
    if (index >= rows_.size()) {
        rows_.push_back(std::move(moved));
    } else {
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), std::move(moved));
    }
}

// The caption goes into the first column of part 0 when that part has columns, and the heading's
// level becomes the level of rows appended afterwards.
void HostTable::AddSectionRow(int level, const xls::Variant& caption) {
    HostRow& row = AddRow(estimate::kRowSection, level);
    if (!row.values.empty()) row.values[0] = caption;
    section_level_ = level;
}

// shared_from_this requires that the table be owned by a shared_ptr; otherwise it throws
// std::bad_weak_ptr.
std::shared_ptr<estimate::IDataCursor> HostTable::Cursor() {
    return std::make_shared<HostCursor>(shared_from_this());
}

std::shared_ptr<estimate::ISectionNavigator> HostTable::Navigator() {
    return std::make_shared<HostNavigator>(shared_from_this());
}

std::string HostTable::ColumnName(int part, int column) {
    check_column(part, column);
    return columns_[static_cast<std::size_t>(part)][static_cast<std::size_t>(column)].name;
}

int HostTable::ColumnCount(int part) {
    return static_cast<int>(Columns(part).size());
}

int HostTable::RowCount() {
    return static_cast<int>(rows_.size());
}

xls::Variant HostTable::Evaluate(std::string_view expression, int precision) {
    std::string_view text = expression;
    if (!text.starts_with('='))
        fail(estimate::kEInvalidArg,
             "Expression \"" + std::string(expression) + "\" does not begin with \"=\"");
    text.remove_prefix(1);
    // For "=LAST(RESULT)" the text after '=' is "LAST(RESULT)", 12 characters, and substr(5, 6)
    // yields "RESULT".
    if (text.starts_with("LAST(") && text.ends_with(')')) {
        // The field of the last row that has it: the estimate's total for =LAST(RESULT).
        const std::string_view name = text.substr(5, text.size() - 6);
        // Scans from the last row upward, skipping section rows, other-kind rows and rows whose
        // part lacks the column, and returns the first match even if empty, rounded again to the
        // requested precision.
        for (std::size_t i = rows_.size(); i-- > 0;) {
            if (rows_[i].kind == estimate::kRowSection || rows_[i].kind == kRowOther) continue;
            const int column = FindColumn(PartOfKind(rows_[i].kind), name);
            if (column < 0) continue;
            const xls::Variant value = EvaluatedValue(static_cast<int>(i), column);
            return value.IsEmpty() ? value : xls::Variant::FromDouble(rounded(value.ToNumber(), precision));
        }
        // When no row has the field, an empty result comes back only if some part defines the
        // name.
        if (FindColumn(0, name) < 0 && FindColumn(1, name) < 0) {
            fail(estimate::kDispEUnknownName,
                 "Unknown column \"" + std::string(name) + "\" in table \"" + name_ + "\"");
        }
        return {};
    }
    // The resolver always raises, so only expressions that name no field can succeed.
    const std::optional<double> value =
        EvaluateFormula(text, [&](std::string_view name) -> std::optional<double> {
            fail(estimate::kDispEUnknownName,
                 "A table expression cannot name the field \"" + std::string(name) + "\"");
        });
    return value ? xls::Variant::FromDouble(rounded(*value, precision)) : xls::Variant();
}

int HostTable::ColumnIndex(std::string_view name, int part) {
    const int column = FindColumn(part, name);
    if (column < 0) {
        fail(estimate::kDispEUnknownName, "Unknown column \"" + std::string(name) + "\" in part " +
                                              std::to_string(part) + " of table \"" + name_ + "\"");
    }
    return column;
}

int HostTable::Precision(int part, int column) {
    check_column(part, column);
    return columns_[static_cast<std::size_t>(part)][static_cast<std::size_t>(column)].precision;
}

// Any precision is accepted; values outside 0..15 make reads unrounded.
void HostTable::SetPrecision(int part, int column, int precision) {
    check_column(part, column);
    columns_[static_cast<std::size_t>(part)][static_cast<std::size_t>(column)].precision = precision;
}

// Defines a part once, before any row exists, from three comma lists of equal length. Names "A,B",
// types "0,2" and precisions "-1,2" give text column A and numeric column B rounded to two
// decimals.
void HostTable::DefineColumns(int part, std::string_view names, std::string_view types,
                              std::string_view precisions) {
    check_part(part);
    // Rows are sized to their part's columns, so redefining a part under existing rows would leave
    // their values misaligned.
    if (!rows_.empty() || !columns_[static_cast<std::size_t>(part)].empty()) {
        fail(estimate::kEFail, "DefineColumns: part " + std::to_string(part) + " of table \"" + name_ +
                                   "\" is defined already");
    }
    const std::vector<std::string_view> name_list = split_list(names);
    const std::vector<std::string_view> type_list = split_list(types);
    const std::vector<std::string_view> precision_list = split_list(precisions);
    if (type_list.size() != name_list.size() || precision_list.size() != name_list.size()) {
        fail(estimate::kEInvalidArg, "DefineColumns: " + std::to_string(name_list.size()) + " names, " +
                                         std::to_string(type_list.size()) + " types, " +
                                         std::to_string(precision_list.size()) + " precisions");
    }
    std::vector<HostColumn> columns;
    for (std::size_t i = 0; i < name_list.size(); ++i) {
        const std::optional<int> type = small_integer(type_list[i]);
        const std::optional<int> precision = small_integer(precision_list[i]);
        if (name_list[i].empty() || !type || (*type != 0 && *type != 2) || !precision) {
            fail(estimate::kEInvalidArg, "DefineColumns: column " + std::to_string(i) + " (\"" +
                                             std::string(name_list[i]) + "\", type \"" +
                                             std::string(type_list[i]) + "\", precision \"" +
                                             std::string(precision_list[i]) + "\") is not valid");
        }
        for (const HostColumn& c : columns) {
            if (c.name == name_list[i])
                fail(estimate::kEInvalidArg, "DefineColumns: column \"" + c.name + "\" twice");
        }
        columns.push_back({std::string(name_list[i]), *type, *precision});
    }
    columns_[static_cast<std::size_t>(part)] = std::move(columns);
    index_columns(part);
}

}  // namespace host
