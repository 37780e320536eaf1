// A table of the simulated host: two parts of typed columns with precisions, rows of a kind and level,
// cursors and section navigators over them, and the formula evaluation of its numeric columns.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "estimate/host_interfaces.hpp"

namespace host {

struct HostColumn {
    std::string name;
    int type = 0;  // 0 text, 2 number
    int precision = -1;
};

struct HostRow {
    int kind = estimate::kRowPosition;
    int level = 0;
    std::vector<xls::Variant> values;  // one per column of the row's part (part 1 for result lines)
};

// Rows of a kind the collection skips (page breaks, notes ...), as the host numbers them.
inline constexpr int kRowOther = -2;

class HostTable final : public estimate::IQuarnOLETable, public std::enable_shared_from_this<HostTable> {
public:
    HostTable(std::string name, int table_index);

    // Building (the loader and the scratch book).
    void AddColumn(int part, HostColumn column);
    // A new row at the end; values sized to its part, all empty.
    HostRow& AddRow(int kind, int level);
    const std::string& Name() const { return name_; }
    const std::vector<HostRow>& Rows() const { return rows_; }
    std::vector<HostRow>& MutableRows() { return rows_; }
    const std::vector<HostColumn>& Columns(int part) const;
    int Option() const { return option_; }

    // Column of a part by name, or -1.
    int FindColumn(int part, std::string_view name) const;
    static int PartOfKind(int kind) { return kind == estimate::kRowResult ? 1 : 0; }

    // The row's field: as entered, and evaluated (formulas, numbers rounded to the column's precision).
    xls::Variant EnteredValue(int row, int column) const;
    xls::Variant EvaluatedValue(int row, int column) const;
    int ColumnOfRow(int row, std::string_view name) const;  // raises for an unknown name
    void CheckRow(int row) const;
    void StoreValue(int row, int column, const xls::Variant& value);
    void MoveLastRowTo(int row);
    void AddSectionRow(int level, const xls::Variant& caption);

    // IQuarnOLETable
    std::shared_ptr<estimate::IDataCursor> Cursor() override;
    std::shared_ptr<estimate::ISectionNavigator> Navigator() override;
    std::string ColumnName(int part, int column) override;
    int ColumnCount(int part) override;
    int RowCount() override;
    xls::Variant Evaluate(std::string_view expression, int precision) override;
    int ColumnIndex(std::string_view name, int part) override;
    int TableIndex() override { return table_index_; }
    int Precision(int part, int column) override;
    void SetPrecision(int part, int column, int precision) override;
    std::shared_ptr<estimate::IHostObject> LinkedObject() override { return linked_; }
    void SetLinkedObject(std::shared_ptr<estimate::IHostObject> object) override {
        linked_ = std::move(object);
    }
    void DefineColumns(int part, std::string_view names, std::string_view types,
                       std::string_view precisions) override;

private:
    void check_part(int part) const;
    void check_column(int part, int column) const;
    // The columns whose formulas are being evaluated, for finding a circular reference.
    struct Visiting {
        std::array<int, 16> near{};  // the first few; a chain deeper than this goes on in the set
        std::size_t count = 0;
        std::set<int> deeper;
        bool Enter(int column);
        void Leave(int column);
    };
    std::optional<double> number_of(int row, int column, Visiting& visiting) const;
    [[noreturn]] void fail(std::int32_t hresult, const std::string& message) const;
    void index_columns(int part);

    // Column names looked up by a text view without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    std::string name_;
    int table_index_;
    std::array<std::vector<HostColumn>, 2> columns_;
    // Every field access names its column, so the names of each part are indexed: a lookup does not walk
    // the 82 columns of KS6_TABLE. A name given twice keeps its first column.
    std::array<std::unordered_map<std::string, int, NameHash, std::equal_to<>>, 2> column_index_;
    std::vector<HostRow> rows_;
    std::shared_ptr<estimate::IHostObject> linked_;
    int option_ = 0;
    int section_level_ = 0;  // the level of the latest section heading: rows appended later take it

    friend class HostCursor;
    friend class HostNavigator;
};

}  // namespace host
