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

// One collection into a result table.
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

    void CopyRows(IQuarnOLETable& main);
    void CopyPrecisions(IQuarnOLETable& main);
    void AddAct(IQuarnOLETable& act, std::string_view month_code, std::int32_t year);
    void AppendAmount(std::string_view column, std::string_view amount);
    void AppendReference(std::string_view column, std::string_view name);
    void ClearEmptyCumulatives();

private:
    // A column an act appends to, with its place in the record of started texts (kNoSlot: not kept).
    struct AmountColumn {
        std::string name;
        std::size_t slot;
    };
    static constexpr std::size_t kSlots = 128;
    static constexpr std::size_t kNoSlot = kSlots;

    std::string table_list_text(int k, std::string_view field);
    AmountColumn amount_column(std::string name);
    // AppendAmount on the row the cursor stands on.
    void append_to_row(int row, const AmountColumn& column, std::string_view amount);

    std::shared_ptr<IEstDocument> document_;
    std::shared_ptr<IQuarnOLETable> result_;
    std::shared_ptr<IDataCursor> cursor_;
    std::shared_ptr<ISectionNavigator> navigator_;
    std::string active_month_code_;
    int active_month_ = 0;
    std::int32_t active_year_ = 0;
    int position_counter_ = 0;
    bool return_flag_ = false;
    // The texts this collection has started ("=" at least) by row and slot. Most rows of an act have no
    // amount, and an empty amount on a started text changes nothing: such appends skip the host.
    std::map<std::string, std::size_t, std::less<>> slots_;
    std::vector<std::bitset<kSlots>> started_;
};

}  // namespace estimate
