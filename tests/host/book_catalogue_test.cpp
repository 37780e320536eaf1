// The price-book catalogue over the simulated server: built once per process, refreshed by time stamp,
// bad books left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "estimate/book_catalogue.hpp"
#include "host_fixture.hpp"
#include "support/expect_error.hpp"

namespace {

namespace fs = std::filesystem;
using host_test::BoundHost;
using host_test::cp;

// The sample books sit two folders above the test data folder; every books folder below copies
// from here, so these files must exist.
const fs::path kSampleBooks = fs::path(KS6_TEST_DATA) / ".." / ".." / "samples" / "books";

// A books folder of its own: the sample books, a truncated book, a file of another kind and a folder
// whose name matches the mask.
class BooksFolder {
public:
    // The folder name joins the run's random seed and the current test's name, so each test gets a
    // folder of its own; any leftover of the same name is removed before the copy.
    BooksFolder()
        : path_(fs::temp_directory_path() /
                ("ks6_books_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path_);
        // A folder whose name ends in .bkw matches the scan mask, yet the expected name lists show
        // it never becomes an entry.
        fs::create_directories(path_ / "folder.bkw");
        for (const char* name : {"FER2020.bkw", "FERm2020.bkw", "FSSC2022.bkw", "ARCHIVE2001.bkw"}) {
            fs::copy_file(kSampleBooks / name, path_ / name);
        }
        // Five bytes only: a book cut short, which the expected lists show is left out rather than
        // failing the scan.
        std::ofstream(path_ / "BROKEN.bkw") << "QBOOK";
        std::ofstream(path_ / "readme.txt") << "not a book";
    }
    // Removal in the destructor runs even when an assertion ends the test early.
    ~BooksFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }
    // The path in the host's form; FullPath answers in this form joined to the file name by a
    // backslash, as BuiltOnceWithGoodAcceptedBooks checks.
    std::string SystemPath() const { return host::SystemPathOf(path_.string()); }

private:
    fs::path path_;
};

// Builds the smallest estimate the host accepts, with no main rows and no acts, and rejects
// archive2001.BKW; that name differs in case from ARCHIVE2001.bkw on disk, and the expected lists
// still leave that book out.
std::string estimate_with_books(const std::string& books, bool available = true) {
    nlohmann::json root = {{"file_name", "x.est"},
                           {"environment",
                            {{"server_computer", "SRV"},
                             {"books_path", books},
                             {"server_available", available},
                             {"rejected_books", {"archive2001.BKW"}}}},
                           {"main_table", {{"rows", nlohmann::json::array()}}},
                           {"acts", nlohmann::json::array()}};
    return root.dump();
}

std::vector<std::string> names_of(const estimate::TBookInfoCollector& catalogue) {
    std::vector<std::string> names;
    // Names in the order Entries gives them, so a comparison checks order as well as membership.
    for (const estimate::TBookInfo* entry : catalogue.Entries()) names.push_back(entry->FileName());
    return names;
}

TEST(BookCatalogue, BuiltOnceWithGoodAcceptedBooks) {
    BooksFolder folder;
    BoundHost bound(estimate_with_books(folder.Path().string()));
    // No catalogue exists under this host until EnsureBookCatalogue is first called.
    EXPECT_FALSE(estimate::BookCatalogueExists());
    estimate::TBookInfoCollector& catalogue = estimate::EnsureBookCatalogue();
    // Names come back upper-cased, so FERm2020.bkw gives FERM2020.BKW; the broken book, the
    // rejected one, the folder and readme.txt are absent.
    EXPECT_EQ(names_of(catalogue), (std::vector<std::string>{"FER2020.BKW", "FERM2020.BKW", "FSSC2022.BKW"}));
    EXPECT_EQ(bound.Library().ServersCreated(), 1);

    // A lower-case name finds the upper-case entry.
    const estimate::TBookInfo* fssc = catalogue.FindByName("fssc2022.BKW");
    ASSERT_NE(fssc, nullptr);
    EXPECT_EQ(fssc->Header().kind, cp("ФССЦ"));
    EXPECT_EQ(fssc->Header().book_code, cp("ФССЦ-2022"));
    EXPECT_EQ(fssc->Header().title, cp("Федеральный сборник сметных цен"));
    EXPECT_EQ(fssc->Header().year, 2022);
    EXPECT_EQ(fssc->Header().day, 1);
    EXPECT_EQ(catalogue.FindByHeader({cp("ФЕРм"), 2, cp("Монтаж оборудования"), cp("ФЕРм-2020"), 2020, 12}),
              catalogue.FindByName("FERM2020.BKW"));
    // FullPath keeps the name as it is on disk, with its lower-case extension, not the upper-cased
    // entry name.
    EXPECT_EQ(catalogue.FullPath(*fssc), folder.SystemPath() + "\\FSSC2022.bkw");

    // A second run in the process does not scan again.
    EXPECT_EQ(&estimate::EnsureBookCatalogue(), &catalogue);
    EXPECT_EQ(bound.Library().ServersCreated(), 1);
}

TEST(BookCatalogue, RescanRefreshesByTimeStamp) {
    BooksFolder folder;
    BoundHost bound(estimate_with_books(folder.Path().string()));
    estimate::TBookInfoCollector& catalogue = estimate::EnsureBookCatalogue();
    const estimate::TBookInfo* fer = catalogue.FindByName("FER2020.BKW");
    ASSERT_NE(fer, nullptr);

    // FER2020: same content, a new time stamp (refreshed); FSSC2022 overwritten with a damaged header
    // (dropped); FERm2020 deleted (dropped); NEW.bkw added; ARCHIVE2001 still refused by the server.
    fs::last_write_time(folder.Path() / "FER2020.bkw",
                        fs::last_write_time(folder.Path() / "FER2020.bkw") + std::chrono::hours(1));
    {
        // The file is opened for reading and writing without truncation, so it keeps its size and
        // only the byte at offset 600 changes; its stamp is then moved so that the scan reads it
        // again.
        std::fstream f(folder.Path() / "FSSC2022.bkw", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(600);
        f.put('\x55');
    }
    fs::last_write_time(folder.Path() / "FSSC2022.bkw",
                        fs::last_write_time(folder.Path() / "FSSC2022.bkw") + std::chrono::hours(1));
    fs::remove(folder.Path() / "FERm2020.bkw");
    fs::copy_file(kSampleBooks / "FERm2020.bkw", folder.Path() / "NEW.bkw");

    // The count of 2 covers FER2020 refreshed and NEW.bkw added; the dropped FSSC2022 and FERm2020
    // are not counted.
    const int changed = catalogue.ScanBooks(folder.SystemPath(), "*.BKW", 0, estimate::AcceptBook, 47);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(names_of(catalogue), (std::vector<std::string>{"FER2020.BKW", "NEW.BKW"}));
    EXPECT_EQ(catalogue.FindByName("FER2020.BKW"), fer);  // the same entry, filled again
    // The damaged header no longer matches, so the header lookup finds nothing.
    EXPECT_EQ(catalogue.FindByHeader({cp("ФССЦ"), 5, cp("Сметные цены"), cp("ФССЦ-2022"), 2022, 3}), nullptr);

    // Nothing changed: nothing counted, nothing dropped.
    EXPECT_EQ(catalogue.ScanBooks(folder.SystemPath(), "*.bkw", 0, estimate::AcceptBook, 47), 0);
    // The second scan, with the mask in lower case, finds the same two books.
    EXPECT_EQ(catalogue.Count(), 2u);
}

TEST(BookCatalogue, MissingFolderGivesAnEmptyCatalogue) {
    // A folder that does not exist is not an error: the catalogue is built, empty.
    BoundHost bound(estimate_with_books("/nonexistent/books"));
    EXPECT_EQ(estimate::EnsureBookCatalogue().Count(), 0u);
}

TEST(BookCatalogue, ServerThatCannotBeCreatedRaisesAndLeavesAnEmptyCatalogue) {
    // With server_available false the server cannot be created, and the call raises the host error
    // with this code and text.
    BoundHost bound(estimate_with_books(kSampleBooks.string(), false));
    EXPECT_HOST_ERROR(estimate::EnsureBookCatalogue(), estimate::kRpcEServerUnavailable,
                      "The RPC server is unavailable");
    // Even after the failure the catalogue counts as built, which is why the later call returns
    // the empty one instead of scanning.
    ASSERT_TRUE(estimate::BookCatalogueExists());
    // The empty catalogue stays; it is not rebuilt later in the process.
    bound.Library().Environment().server_available = true;
    EXPECT_EQ(estimate::EnsureBookCatalogue().Count(), 0u);
}

}  // namespace
