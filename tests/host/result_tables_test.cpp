// KS6_TABLE's definition in the scratch book, and the two process-wide references.
#include <gtest/gtest.h>

#include "estimate/ks6_table.hpp"
#include "host_fixture.hpp"
#include "support/expect_error.hpp"

namespace {

using host_test::BoundHost;

// Builds the smallest estimate document the host accepts: the environment text, then an empty main
// table and no acts. The environment text must be a whole JSON member ("name": value), because it
// is pasted straight after the opening brace, as the call in ScratchBookThatDoesNotOpen shows.
std::string minimal_estimate(std::string_view environment = host_test::kEnvironment) {
    return std::string("{") + std::string(environment) +
           R"(, "file_name": "x.est", "main_table": {"rows": []}, "acts": []})";
}

// Joins times copies of text. A count of zero or less gives an empty string, because the loop body
// never runs. Used for the repeated tails of the expected type and precision lists.
std::string repeat(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// Checks KS6_TABLE's layout in two ways: against the comma-joined lists that KS6ColumnLists
// returns, and against the names and precisions the created table reports column by column.
TEST(KS6Table, ColumnsTypesAndPrecisionsAsCreated) {
    BoundHost bound(minimal_estimate());
    estimate::CreateResultTableDefinition(8);
    const auto& table = estimate::CurrentResultTable();
    ASSERT_NE(table, nullptr);
    // Part 0 has 10 leading columns, 5 per month for 12 months (60) and 12 totals: 10 + 60 + 12 =
    // 82. Part 1 has 6 + 12 + 4 = 22.
    ASSERT_EQ(table->ColumnCount(0), 82);
    ASSERT_EQ(table->ColumnCount(1), 22);

    std::string names0 = "NUMBER,CYP,ORIGINCYP,CYPNOTE,NAME,ED,ESTFLAG,VOLUME,VSEGO,IPZ";
    std::string names1 = "CAPTION,PER,VOLED,GLOBALVOL,OBJFLAG,RESULT";
    for (const char* month :
         {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
        const std::string m = month;
        names0 += "," + m + "VOLUME," + m + "VSEGO," + m + "IPZ," + m + "ALLVSEGO," + m + "ALLIPZ";
        names1 += "," + m + "RESULT";
    }
    names0 +=
        ",ALLVOLUME,ALLVSEGO,ALLIPZ,YEARVOLUME,YEARVSEGO,YEARIPZ,CURVOLUME,CURVSEGO,CURIPZ,"
        "ALLTOCURVOLUME,ALLTOCURVSEGO,ALLTOCURIPZ";
    names1 += ",ALLRESULT,YEARRESULT,CURRESULT,ALLTOCURRESULT";
    // Six type-0 entries (NUMBER through ED), then 76 type-2 entries, 82 in all. ESTFLAG at index
    // 6 is the first type-2 column, and the host check at the end pins that boundary.
    const std::string types0 = "0,0,0,0,0,0" + repeat(",2", 76);
    // Ten leading entries, twelve month groups of five and four total groups of three: 10 + 60 +
    // 12 = 82, the same as the name list.
    const std::string precisions0 =
        "0,-1,-1,-1,-1,-1,0,3,2,2" + repeat(",3,2,2,2,2", 12) + repeat(",3,2,2", 4);
    // Three leading types plus 19 gives 22; the precisions below are 5 + 17 = 22.
    const std::string types1 = "0,2,0" + repeat(",2", 19);
    const std::string precisions1 = "-1,2,-1,3,0" + repeat(",2", 17);

    struct Part {
        int part;
        std::string names, types, precisions;
    };
    for (const Part& p : {Part{0, names0, types0, precisions0}, Part{1, names1, types1, precisions1}}) {
        SCOPED_TRACE(p.part);
        const estimate::ColumnLists lists = estimate::KS6ColumnLists(p.part);
        EXPECT_EQ(lists.names, p.names);
        EXPECT_EQ(lists.types, p.types);
        EXPECT_EQ(lists.precisions, p.precisions);
        // What the host holds after DefineColumns.
        std::string held_names, held_precisions;
        // Rebuilt in the same comma-joined form as the expected lists, with no comma before column
        // 0, so a plain string comparison is enough. Types are not read back here; only the two
        // spot checks at the end cover them.
        for (int j = 0; j < table->ColumnCount(p.part); ++j) {
            held_names += (j ? "," : "") + table->ColumnName(p.part, j);
            held_precisions += (j ? "," : "") + std::to_string(table->Precision(p.part, j));
        }
        EXPECT_EQ(held_names, p.names);
        EXPECT_EQ(held_precisions, p.precisions);
    }
    // The cast reaches accessors that only the host class has. It fails (null) if the current
    // table is some other implementation.
    auto host_table = std::dynamic_pointer_cast<host::HostTable>(table);
    ASSERT_NE(host_table, nullptr);
    EXPECT_EQ(host_table->Name(), "KS6_TABLE");
    EXPECT_EQ(host_table->Option(), 7);
    EXPECT_EQ(host_table->Columns(0)[6].type, 2);
    EXPECT_EQ(host_table->Columns(0)[5].type, 0);
}

// The scratch book sits in the module's own folder. The ends_with check also requires that folder
// to end in "\bin\".
TEST(KS6Table, ScratchBookBesideTheLibrary) {
    BoundHost bound(minimal_estimate());
    estimate::CreateResultTableDefinition(8);
    const auto book = std::dynamic_pointer_cast<host::HostScratchBook>(estimate::CurrentScratchBook());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->OpenedFile(), estimate::OwnModuleFolder() + "$TmpBook.bkw");
    EXPECT_TRUE(book->OpenedFile().ends_with("\\bin\\$TmpBook.bkw"));
}

// ReleaseResultTables clears both process-wide references. BuildResultTable with kind 8 then gives
// a different object with the same 82 part-0 columns.
TEST(KS6Table, ReleaseEmptiesBothReferencesAndASecondRunMakesAFreshTable) {
    BoundHost bound(minimal_estimate());
    estimate::CreateResultTableDefinition(8);
    const auto first = estimate::CurrentResultTable();
    estimate::ReleaseResultTables();
    EXPECT_EQ(estimate::CurrentResultTable(), nullptr);
    EXPECT_EQ(estimate::CurrentScratchBook(), nullptr);
    const auto second = estimate::BuildResultTable(bound.Document(), 2, 8);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->ColumnCount(0), 82);
}

// With books_path pointing nowhere and no server, creation throws kEFail with a message naming the
// scratch book's path, and the scratch book reference stays null.
TEST(KS6Table, ScratchBookThatDoesNotOpen) {
    BoundHost bound(minimal_estimate(
        R"("environment": {"server_computer": "DORVANT-SRV", "books_path": "/nonexistent", "server_available": false})"));
    EXPECT_HOST_ERROR(
        estimate::CreateResultTableDefinition(8), estimate::kEFail,
        host_test::cp("Не удалось открыть временную книгу ") + estimate::OwnModuleFolder() + "$TmpBook.bkw");
    EXPECT_EQ(estimate::CurrentScratchBook(), nullptr);
}

// OpenScratchBook reports an unopenable path by returning null, not by throwing. The count of 2
// after one failed and one successful open shows that a server object is created even when the
// open fails.
TEST(KS6Table, OpenScratchBookAnswersNothingWhenTheFileDoesNotOpen) {
    BoundHost bound(minimal_estimate());
    EXPECT_EQ(estimate::OpenScratchBook("\\nonexistent\\folder\\$TmpBook.bkw", "", 65535, false), nullptr);
    const auto book =
        estimate::OpenScratchBook(estimate::OwnModuleFolder() + "$TmpBook.bkw", "", 65535, false);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(bound.Library().ServersCreated(), 2);  // one server object per opening
}

// Kinds 0 and 13 have an empty name, and BuildResultTable gives null for them. Named kinds give a
// host table with that name. Kind 15 is outside 0..14, and ResultTableName throws.
TEST(KS6Table, KindsAndTheirTables) {
    BoundHost bound(minimal_estimate());
    struct Case {
        int kind;
        std::string name;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, ""}, {1, "RES_TABLE"}, {8, "KS6_TABLE"}, {13, ""}, {14, "PIRLABOURMRR_TABLE"}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(estimate::ResultTableName(c.kind), c.name);
        const auto table = estimate::BuildResultTable(bound.Document(), 2, c.kind);
        if (c.name.empty()) {
            EXPECT_EQ(table, nullptr);
        } else {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(std::dynamic_pointer_cast<host::HostTable>(table)->Name(), c.name);
        }
    }
    EXPECT_ERROR(estimate::ResultTableName(15), std::invalid_argument,
                 "Result table kind 15 is not one of 0..14");
}

}  // namespace
