// Structured storage: documents other software wrote. nested_storages.cfb and version4.cfb come from the
// independent writer of make_fixtures.py (and olefile reads them), the .xls files from python3-xlwt and
// LibreOffice.
#include <gtest/gtest.h>

#include "platform/byte_order.hpp"
#include "storage_support.hpp"

namespace {

using namespace storage_test;

// One row of a listing: the path from the root with "/" between storage names, the element's type
// and its size; the defaulted == lets whole listings be compared at once.
struct Listed {
    std::u16string path;
    platform::ElementType type;
    std::uint64_t size;
    bool operator==(const Listed&) const = default;
};

// Depth first: each element in the order elements() gives, and right after a storage, everything
// inside it before its next sibling.
void list(platform::Storage& storage, const std::u16string& prefix, std::vector<Listed>& out) {
    for (const auto& e : storage.elements()) {
        out.push_back({prefix + e.name, e.type, e.size});
        if (e.type == platform::ElementType::Storage)
            list(*storage.open_storage(e.name), prefix + e.name + u"/", out);
    }
}

constexpr auto kStorage = platform::ElementType::Storage;
constexpr auto kStream = platform::ElementType::Stream;

// Also checks that a storage with no elements lists as a storage of size 0 and adds no rows.
TEST(StorageForeign, NestedStoragesLoadEveryLevel) {
    auto root = platform::open_docfile(fixture_path("nested_storages.cfb"));
    std::vector<Listed> listed;
    list(*root, u"", listed);
    EXPECT_EQ(listed, (std::vector<Listed>{{u"Workbook", kStream, 300},
                                           {u"Storage A", kStorage, 0},
                                           {u"Storage A/Inner", kStream, 5000},
                                           {u"Storage A/Deeper", kStorage, 0},
                                           {u"Storage A/Deeper/Leaf", kStream, 10},
                                           {u"Storage A/Empty storage", kStorage, 0},
                                           {u"\u0005SummaryInformation", kStream, 200}}));
    // One handle to "Storage A" serves both a stream in it and a storage one level further down.
    auto a = root->open_storage(u"Storage A");
    EXPECT_EQ(read_all(*a->open_stream(u"Inner")), pattern(5000, 4));
    EXPECT_EQ(read_all(*a->open_storage(u"Deeper")->open_stream(u"Leaf")), pattern(10, 5));
    EXPECT_EQ(read_all(*root->open_stream(u"Workbook")), pattern(300, 3));
    EXPECT_EQ(read_all(*root->open_stream(u"\u0005SummaryInformation")), pattern(200, 6));
}

// Dir/Item fills exactly one 4096-byte sector, and Small lies below that size, so the listing
// covers both an element the size of a sector and a small one.
TEST(StorageForeign, Version4DocumentsWith4096ByteSectors) {
    auto root = platform::open_docfile(fixture_path("version4.cfb"));
    std::vector<Listed> listed;
    list(*root, u"", listed);
    EXPECT_EQ(listed, (std::vector<Listed>{{u"Dir", kStorage, 0},
                                           {u"Dir/Item", kStream, 4096},
                                           {u"Small", kStream, 100},
                                           {u"Workbook", kStream, 10000}}));
    EXPECT_EQ(read_all(*root->open_stream(u"Workbook")), pattern(10000, 7));
    EXPECT_EQ(read_all(*root->open_stream(u"Small")), pattern(100, 8));
    EXPECT_EQ(read_all(*root->open_storage(u"Dir")->open_stream(u"Item")), pattern(4096, 9));
}

TEST(StorageForeign, WorkbooksOfXlwtAndLibreOffice) {
    struct Case {
        std::string fixture;
        std::vector<Listed> listed;  // as olefile lists them
    };
    for (const Case& c : std::initializer_list<Case>{
             {"xlwt_workbook.xls", {{u"Workbook", kStream, 16384}}},
             {"libreoffice_workbook.xls",
              {{u"\u0001Ole", kStream, 20},
               {u"\u0001CompObj", kStream, 73},
               {u"Workbook", kStream, 21370},
               {u"\u0005SummaryInformation", kStream, 172},
               {u"\u0005DocumentSummaryInformation", kStream, 116}}},
         }) {
        SCOPED_TRACE(c.fixture);
        // Each workbook must list exactly as olefile lists it before its Workbook stream is read.
        auto root = platform::open_docfile(fixture_path(c.fixture));
        std::vector<Listed> listed;
        list(*root, u"", listed);
        EXPECT_EQ(listed, c.listed);
        // The Workbook stream starts with a BIFF8 BOF record (type 0809, version 0600).
        const auto workbook = read_all(*root->open_stream(u"Workbook"));
        // Stops this case before reading 6 bytes from a shorter stream.
        ASSERT_GE(workbook.size(), 6u);
        EXPECT_EQ(platform::load_le16(workbook), 0x0809);
        // Bytes 2 and 3 hold the record's length, so the version field starts at offset 4.
        EXPECT_EQ(platform::load_le16(std::span(workbook).subspan(4)), 0x0600);
    }
}

}  // namespace
