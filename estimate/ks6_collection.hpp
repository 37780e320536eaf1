// The KS-6 collection: the estimate's rows copied into KS6_TABLE, then every act up to the active year
// adding its amounts as formula texts to the month, year, current-month and cumulative columns.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "estimate/host_interfaces.hpp"

namespace estimate {

// An integer field text outside the 32-bit range.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ESTFLAG bits.
inline constexpr std::int32_t kFlagUnnumbered = 1;  // bit 0: the position gets no running number
inline constexpr std::int32_t kFlagReturn = 32;     // bit 5: a return position

// Fills the current result table (CreateResultTableDefinition made it) from the document; the act
// table number locates the active act.
void CollectKS6(const std::shared_ptr<IEstDocument>& document, int act_table_number);

// One collection into a result table that has just been made (CreateResultTableDefinition): until the
// collection writes them, the fields of its rows that the estimate's rows are not copied into are empty,
// and the collection does not ask the host for them.
class KS6Collection {
public:
    KS6Collection(std::shared_ptr<IEstDocument> document, const std::shared_ptr<IQuarnOLETable>& result);

    void Collect(int act_table_number);

    // The "YEAR" text of the table list row describing table number k, as an integer (0 when it is
    // not one); ERangeError outside 32 bits.
    std::int32_t TableYear(int k);
    // The "MON" text of that row: the upper-case short code of the month it names exactly, else the
    // text itself.
    std::string TableMonthCode(int k);
    // The "ESTFLAG" text of the cursor's row as an integer, like TableYear.
    static std::int32_t ReadFlags(IDataCursor& cursor);

    // An act of the table list: its table, month code and year.
    struct Act {
        std::shared_ptr<IQuarnOLETable> table;
        std::string month_code;
        std::int32_t year = 0;
    };

    void CopyRows(IQuarnOLETable& main);
    void CopyPrecisions(IQuarnOLETable& main);
    // The acts' amounts appended, in the order of the acts, to every row they reach.
    void AddActs(const std::vector<Act>& acts);
    // The text rules of an appended amount and of a month reference, on a column's text (which the
    // collection reads from the host once a row and writes back once); false when it stays as it was.
    static bool AppendAmount(std::string& text, std::string_view amount);
    static bool AppendReference(std::string& text, std::string_view name);
    void ClearEmptyCumulatives();

private:
    struct ActPlan;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Columns of the row being written as a set, for those numbered below kSetSize (all the KS-6
    // table's, unless acts name unknown months).
    static constexpr std::size_t kSetSize = 128;
    using ColumnSet = std::bitset<kSetSize>;
    // The text of one column on the row being written: read from the host when first wanted, written
    // back once when the row is done.
    struct Work {
        std::string name;
        std::string text;
        bool loaded;
        bool changed;
        bool copied;  // a field the estimate's rows are copied into, which may hold a text already
    };

    std::string table_list_text(int k, std::string_view field);
    ActPlan plan(const Act& act);
    std::size_t column_id(const std::string& name);
    const std::string& text_of(std::size_t column);
    void set_text(std::size_t column, std::string text);
    void append_amount(std::size_t column, std::string_view amount);
    void append_reference(std::size_t column, std::string_view name);
    void write_row();

    std::shared_ptr<IEstDocument> document_;
    std::shared_ptr<IQuarnOLETable> result_;
    std::shared_ptr<IDataCursor> cursor_;
    std::shared_ptr<ISectionNavigator> navigator_;
    std::string active_month_code_;
    int active_month_ = 0;
    std::int32_t active_year_ = 0;
    int position_counter_ = 0;
    bool return_flag_ = false;
    std::map<std::string, std::size_t, std::less<>> column_ids_;
    std::vector<Work> work_;
    std::vector<std::size_t> touched_;  // the columns of work_ read on the current row
    ColumnSet started_;                 // the columns whose texts on the current row are not empty
    ColumnSet referred_;                // the month columns the current row's year texts refer to
    std::vector<bool> cleared_;         // rows whose empty cumulatives the act pass has cleared
};

}  // namespace estimate
