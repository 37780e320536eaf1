// The KS-6 collection: the estimate's rows copied into KS6_TABLE, then every act up to the active year
// adding its amounts as formula texts to the month, year, current-month and cumulative columns.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
    std::string table_list_text(int k, std::string_view field);

    std::shared_ptr<IEstDocument> document_;
    std::shared_ptr<IQuarnOLETable> result_;
    std::shared_ptr<IDataCursor> cursor_;
    std::shared_ptr<ISectionNavigator> navigator_;
    std::string active_month_code_;
    int active_month_ = 0;
    std::int32_t active_year_ = 0;
    int position_counter_ = 0;
    bool return_flag_ = false;
};

}  // namespace estimate
