// A small in-memory host for the composer's tests: tables of rows with kinds, levels and named fields,
// their cursors, and an estimate document with its main table, table list and requisites. A field the
// table does not have raises, as the host's own tables do.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "estimate/ansi_text.hpp"
#include "estimate/host_interfaces.hpp"

namespace composer_test {

// The tests write texts in UTF-8, while row field names, requisite values and the composer's
// strings are code page bytes, so expected texts go through this conversion before they are
// compared.
inline std::string cp(std::string_view utf8) {
    return estimate::ansi_text(utf8);
}

// A row reads as a position at level 1 unless a test sets otherwise; its fields are read through
// FieldValue and FieldText, and its caption only through ValueAt(0).
struct FakeRow {
    int kind = estimate::kRowPosition;
    int level = 1;
    std::map<std::string, xls::Variant> fields;  // names in code page bytes
    xls::Variant caption;                        // ValueAt(0) of a section heading
};

// Cursor passes shared_from_this() to each cursor, so the cursor reads the table's rows as they
// are now; a FakeTable must already be owned by a shared_ptr when Cursor is called.
class FakeTable final : public estimate::IQuarnOLETable, public std::enable_shared_from_this<FakeTable> {
public:
    FakeTable(std::string name, int table_index) : name_(std::move(name)), table_index_(table_index) {}

    std::vector<FakeRow> rows;
    // An empty set lets any field name through; once it is filled, a name outside it raises, like
    // an unknown column of a host table.
    std::set<std::string> columns;  // the fields a row may be asked for
    xls::Variant last_result;       // what "=LAST(RESULT)" evaluates to
    // Counts the calls of RowCount, so a test can check how often the composer asks for the
    // table's size.
    int row_count_queries = 0;

    std::shared_ptr<estimate::IDataCursor> Cursor() override;
    std::shared_ptr<estimate::ISectionNavigator> Navigator() override { fail("Navigator"); }
    std::string ColumnName(int, int) override { fail("ColumnName"); }
    int ColumnCount(int) override { fail("ColumnCount"); }
    int RowCount() override {
        ++row_count_queries;
        return static_cast<int>(rows.size());
    }
    // Only the expression "=LAST(RESULT)" at precision 2 is known; that matches
    // ColumnIndex("RESULT", 1) = 5 and Precision(1, 5) = 2 below, and any other call raises.
    xls::Variant Evaluate(std::string_view expression, int precision) override {
        if (expression != "=LAST(RESULT)" || precision != 2) fail("Evaluate " + std::string(expression));
        return last_result;
    }
    int ColumnIndex(std::string_view name, int part) override {
        if (name == "RESULT" && part == 1) return 5;
        fail("ColumnIndex " + std::string(name));
    }
    int TableIndex() override { return table_index_; }
    int Precision(int part, int column) override {
        if (part == 1 && column == 5) return 2;
        fail("Precision");
    }
    void SetPrecision(int, int, int) override { fail("SetPrecision"); }
    // No object is linked; a link that is set is dropped.
    std::shared_ptr<estimate::IHostObject> LinkedObject() override { return nullptr; }
    void SetLinkedObject(std::shared_ptr<estimate::IHostObject>) override {}
    void DefineColumns(int, std::string_view, std::string_view, std::string_view) override {
        fail("DefineColumns");
    }

    // Being [[noreturn]], fail can end overrides that return a value without a return statement;
    // the message names the table so a test failure shows which one was misused.
    [[noreturn]] void fail(const std::string& what) const {
        throw estimate::EHostError(estimate::kEFail, "table " + name_ + ": " + what);
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int table_index_;
};

class FakeCursor final : public estimate::IDataCursor {
public:
    explicit FakeCursor(std::shared_ptr<FakeTable> table) : table_(std::move(table)) {}
    // The cursor only reads: each write raises, while EndEdit, SetOption and RecalcRow are
    // accepted and do nothing.
    void AppendRow(int) override { table_->fail("AppendRow"); }
    void CommitRow(int) override { table_->fail("CommitRow"); }
    void EndEdit() override {}
    xls::Variant ValueAt(int column) override {
        if (column != 0) table_->fail("ValueAt");
        return row().caption;
    }
    void SetValueAt(int, const xls::Variant&) override { table_->fail("SetValueAt"); }
    // A row outside 0..size-1 raises; before the first GoTo row_ is -1, so any read raises "no
    // row".
    void GoTo(int row) override {
        if (row < 0 || row >= static_cast<int>(table_->rows.size()))
            table_->fail("GoTo " + std::to_string(row));
        row_ = row;
    }
    int RowKind() override { return row().kind; }
    int Level() override { return row().level; }
    void SetOption(int) override {}
    void SetField(std::string_view, const xls::Variant&) override { table_->fail("SetField"); }
    // The field's value turned to text and wrapped again as a string Variant.
    xls::Variant FieldText(std::string_view name) override {
        return xls::Variant::FromString(field(name).ToText());
    }
    xls::Variant FieldValue(std::string_view name) override { return field(name); }
    void RecalcRow() override {}
    void SetFields(std::string_view, const xls::Variant&) override { table_->fail("SetFields"); }

private:
    const FakeRow& row() const {
        if (row_ < 0) table_->fail("no row");
        return table_->rows[static_cast<std::size_t>(row_)];
    }
    // A name outside the table's column set raises; a known column that the current row lacks
    // reads as an empty Variant.
    xls::Variant field(std::string_view name) const {
        const std::string key(name);
        if (!table_->columns.empty() && !table_->columns.contains(key)) table_->fail("unknown column " + key);
        const auto found = row().fields.find(key);
        return found == row().fields.end() ? xls::Variant() : found->second;
    }

    std::shared_ptr<FakeTable> table_;
    int row_ = -1;
};

// Defined after FakeCursor because make_shared needs its complete type.
inline std::shared_ptr<estimate::IDataCursor> FakeTable::Cursor() {
    return std::make_shared<FakeCursor>(shared_from_this());
}

// Tables are numbered as the host numbers them: the main table's TableIndex is 14, act k's 14 + k, and
// row k of the table list describes act k.
class FakeDocument final : public estimate::IEstDocument {
public:
    std::shared_ptr<FakeTable> main = std::make_shared<FakeTable>("MAIN_TABLE", 14);
    std::shared_ptr<FakeTable> table_list = std::make_shared<FakeTable>("TABLE_LIST", 0);
    std::shared_ptr<FakeTable> requisites = std::make_shared<FakeTable>("REQUISITES", 0);
    std::string file_name;

    // An act in the table list; returns its table (TableIndex 14 + its row).
    std::shared_ptr<FakeTable> AddAct(const std::string& id, const std::string& month,
                                      const std::string& year, const std::string& period) {
        // The list's row 0 is a blank row added once, so the first act lands in row 1 and gets
        // TableIndex 15, the second row 2 and 16; the document keeps only the list row, and the
        // caller holds the act's table.
        if (table_list->rows.empty()) table_list->rows.push_back({});
        FakeRow row;
        row.fields = {{"ID", xls::Variant::FromString(id)},
                      {"MON", xls::Variant::FromString(month)},
                      {"YEAR", xls::Variant::FromString(year)},
                      {"PER", xls::Variant::FromString(period)}};
        table_list->rows.push_back(row);
        return std::make_shared<FakeTable>("ACT", 14 + static_cast<int>(table_list->rows.size()) - 1);
    }
    // Requisites as the host keeps them: the table ends with a row of its own.
    void SetRequisites(const std::vector<std::pair<std::string, std::string>>& rows) {
        // Earlier rows are dropped, then each pair becomes a row with ID and VALUE, and a blank
        // row without fields closes the table.
        requisites->rows.clear();
        for (const auto& [id, value] : rows) {
            FakeRow row;
            row.fields = {{"ID", xls::Variant::FromString(id)}, {"VALUE", xls::Variant::FromString(value)}};
            requisites->rows.push_back(row);
        }
        requisites->rows.push_back({});
    }

    // Only index 14, the main table, is answered; any other index raises.
    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int index) override {
        if (index != 14) main->fail("TableAt " + std::to_string(index));
        return main;
    }
    xls::Variant FileName() override { return xls::Variant::FromString(file_name); }
    // Only "MAIN_TABLE" is known, at 14.
    int TableIndex(std::string_view name) override {
        if (name != "MAIN_TABLE") main->fail("TableIndex " + std::string(name));
        return 14;
    }
    std::shared_ptr<estimate::IQuarnOLETable> RequisitesTable() override { return requisites; }
    std::shared_ptr<estimate::IQuarnOLETable> MainTable() override { return main; }
    std::shared_ptr<estimate::IQuarnOLETable> TableList() override { return table_list; }
    std::shared_ptr<estimate::IQuarnOLETable> TableByNumber(int) override { main->fail("TableByNumber"); }
};

}  // namespace composer_test
