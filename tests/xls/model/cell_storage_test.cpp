// Where cells live: the slots and the key index of a collection under many cells, any insertion order,
// removals and transient cells, checked against a plain map of what must be there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "model_fixture.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/model/row_cols.hpp"

namespace xls::test {
namespace {

using CellStorageTest = ModelTest;

std::uint32_t key_of(const TCell& cell) {
    return static_cast<std::uint32_t>(cell.Row()) << 8 | cell.Col();
}

// Every registered cell is found at its address, holds its own key as its value and sits in the list in
// the order expected; a few absent neighbours are not found.
void expect_cells(TCells& cells, const std::vector<std::uint32_t>& order) {
    ASSERT_EQ(cells.Count(), static_cast<std::int32_t>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t key = order[i];
        TCell& listed = cells.Items(static_cast<std::int32_t>(i));
        ASSERT_EQ(key_of(listed), key) << "list position " << i;
        ASSERT_EQ(cells.Find(key >> 8, key & 0xFF), &listed) << "key " << key;
        ASSERT_EQ(listed.Value(), Variant::FromInteger(static_cast<std::int32_t>(key)));
    }
    const std::vector<std::uint32_t> sorted = [&] {
        std::vector<std::uint32_t> keys = order;
        std::sort(keys.begin(), keys.end());
        return keys;
    }();
    for (std::uint32_t probe = 0; probe < (std::uint32_t{1} << 24); probe += 4099) {
        const bool present = std::binary_search(sorted.begin(), sorted.end(), probe);
        EXPECT_EQ(cells.Find(probe >> 8, probe & 0xFF) != nullptr, present) << "key " << probe;
    }
}

void store(TCells& cells, std::uint32_t key) {
    cells.Cell(key >> 8, key & 0xFF).SetValue(Variant::FromInteger(static_cast<std::int32_t>(key)));
}

TEST_F(CellStorageTest, ManyCellsInAnyOrderAreFoundAndKeepTheirAddresses) {
    // 150,000 cells pass the first 65,536 slots, so the chunks of both sizes are used; they arrive in
    // three orders: rows in sequence (a file), a shuffle, and backwards.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t row = 0; row < 15000; ++row)
        for (std::uint32_t column : {0u, 1u, 2u, 3u, 7u, 15u, 16u, 17u, 100u, 255u})
            keys.push_back(row << 8 | column);
    std::vector<std::uint32_t> shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));
    std::vector<std::uint32_t> backwards(keys.rbegin(), keys.rend());
    for (const auto* order : {&keys, &shuffled, &backwards}) {
        TWorkbook book(1);
        TCells& cells = book.Sheets().Items(0).Cells();
        std::vector<TCell*> first_cells;
        for (std::size_t i = 0; i < order->size(); ++i) {
            store(cells, (*order)[i]);
            if (i < 100) first_cells.push_back(&cells.Items(static_cast<std::int32_t>(i)));
        }
        expect_cells(cells, *order);
        for (std::size_t i = 0; i < first_cells.size(); ++i)
            EXPECT_EQ(first_cells[i], &cells.Items(static_cast<std::int32_t>(i)));
    }
}

TEST_F(CellStorageTest, RandomInsertionsAndRemovalsMatchAPlainMap) {
    // Keys crowd into a few rows and a few groups of 16 columns, so that probe runs are long, wrap
    // around the end of the table, and removals shift entries back across the wrap.
    std::mt19937 random(2024);  // 32-bit results, kept in std::uint32_t
    auto next = [&] { return static_cast<std::uint32_t>(random()); };
    std::map<std::uint32_t, TCell*> expected;
    std::vector<std::uint32_t> order;
    for (int step = 0; step < 30000; ++step) {
        const std::uint32_t row = next() % 300;
        const std::uint32_t column = (next() % 3) * 16 + next() % 16;
        const std::uint32_t key = row << 8 | column;
        const int action = static_cast<int>(next() % 10);
        if (action < 6) {
            if (!expected.contains(key)) order.push_back(key);
            store(cells(), key);
            expected[key] = cells().Find(row, column);
        } else if (action < 9) {
            if (TCell* cell = cells().Find(row, column)) {
                cells().Remove(*cell);
                expected.erase(key);
                order.erase(std::find(order.begin(), order.end(), key));
            }
        } else {
            cells().Cell(row, column);  // a transient cell when absent; changes nothing
        }
        ASSERT_EQ(cells().Count(), static_cast<std::int32_t>(expected.size())) << "step " << step;
    }
    for (const auto& [key, cell] : expected) ASSERT_EQ(cells().Find(key >> 8, key & 0xFF), cell);
    expect_cells(cells(), order);
    // One pass removes every cell of an odd row; the rest keep their order and are still found.
    cells().RemoveIf(
        [](const TCustomXLSItem& item) { return static_cast<const TCell&>(item).Row() % 2 == 1; });
    std::erase_if(order, [](std::uint32_t key) { return (key >> 8) % 2 == 1; });
    expect_cells(cells(), order);
}

TEST_F(CellStorageTest, FreedPlacesAreUsedAgain) {
    for (std::uint32_t key = 0; key < 5000; ++key) store(cells(), key);
    const std::size_t held = cells().ItemMemoryBytes();
    // Asking for absent cells again and again keeps one transient cell at a time.
    for (std::uint32_t key = 5000; key < 50000; ++key) cells().Cell(key >> 8, key & 0xFF);
    EXPECT_EQ(cells().ItemMemoryBytes(), held);
    // Cells removed leave places that new cells take.
    cells().RemoveIf([](const TCustomXLSItem& item) { return static_cast<const TCell&>(item).Row() < 10; });
    ASSERT_EQ(cells().Count(), 5000 - 2560);
    for (std::uint32_t key = 100000; key < 102560; ++key) store(cells(), key);
    EXPECT_EQ(cells().Count(), 5000);
    EXPECT_EQ(cells().ItemMemoryBytes(), held);
    EXPECT_EQ(cells().Find(100000 >> 8, 100000 & 0xFF)->Value(), Variant::FromInteger(100000));
    EXPECT_EQ(cells().Find(0, 5), nullptr);
}

TEST_F(CellStorageTest, ReservedRoomChangesNothingButTheRoom) {
    cells().Reserve(10);  // smaller than what follows: the index grows past it as usual
    for (std::uint32_t key = 0; key < 3000; key += 3) store(cells(), key);
    cells().Reserve(100000);
    EXPECT_GE(cells().IndexMemoryBytes(), 100000u * 4);
    const std::size_t room = cells().IndexMemoryBytes();
    for (std::uint32_t key = 1; key < 3000; key += 3) store(cells(), key);
    EXPECT_EQ(cells().IndexMemoryBytes(), room);
    cells().Reserve(5);  // less than held: nothing shrinks
    EXPECT_EQ(cells().IndexMemoryBytes(), room);
    std::vector<std::uint32_t> order;
    for (std::uint32_t key = 0; key < 3000; key += 3) order.push_back(key);
    for (std::uint32_t key = 1; key < 3000; key += 3) order.push_back(key);
    expect_cells(cells(), order);
}

TEST_F(CellStorageTest, TheLargestKeyRemovedAndAddedAgainIsFound) {
    // Lookups of keys above the largest one inserted skip the table; removing that key must not hide a
    // key added later.
    store(cells(), 10);
    store(cells(), 500);
    cells().Remove(*cells().Find(500 >> 8, 500 & 0xFF));
    EXPECT_EQ(cells().Find(500 >> 8, 500 & 0xFF), nullptr);
    store(cells(), 400);
    store(cells(), 600);
    EXPECT_EQ(cells().Find(400 >> 8, 400 & 0xFF)->Value(), Variant::FromInteger(400));
    EXPECT_EQ(cells().Find(600 >> 8, 600 & 0xFF)->Value(), Variant::FromInteger(600));
    cells().Clear();
    EXPECT_EQ(cells().Count(), 0);
    EXPECT_EQ(cells().Find(0, 10), nullptr);
    store(cells(), 0);
    EXPECT_EQ(cells().Find(0, 0)->Value(), Variant::FromInteger(0));
}

TEST_F(CellStorageTest, RowsAndColumnsLiveInSlotsToo) {
    TRows& rows = sheet().Rows();
    for (std::int64_t row = 65535; row >= 0; row -= 7) rows.Item(row).SetHeight(20);
    EXPECT_EQ(rows.Count(), 9363);
    EXPECT_EQ(rows.Items(0).Index(), 65535);
    EXPECT_EQ(rows.Find(65535 - 7 * 100)->Height(), 20);
    EXPECT_EQ(rows.Find(65534), nullptr);
    TColumns& columns = sheet().Columns();
    for (std::int64_t column = 0; column <= 255; ++column) columns.Item(column).SetWidth(12);
    EXPECT_EQ(columns.Count(), 256);
    EXPECT_EQ(columns.Find(255)->Width(), 12);
}

TEST_F(CellStorageTest, PooledTextsAreStoredAsTheirValues) {
    const std::uint32_t wide = cells().Strings().Intern(u"Бетон");
    const std::uint32_t narrow = cells().Strings().InternBytes("Transport");
    TCell& a = cells().Cell(0, 0);
    a.SetPooledText(wide, true);
    cells().Cell(0, 1).SetPooledText(narrow, false);
    EXPECT_EQ(cells().Count(), 2);
    EXPECT_EQ(cells().Find(0, 0)->Value(), Variant::FromOleStr(u"Бетон"));
    EXPECT_EQ(cells().Find(0, 1)->Value(), Variant::FromString("Transport"));
    // The same text through SetValue takes the same pool entry.
    cells().Cell(1, 0).SetValue(Variant::FromOleStr(u"Бетон"));
    EXPECT_EQ(cells().Strings().TextCount(), 1u);
    // An id the pool does not hold (here: no byte string has id 1) is refused and changes nothing.
    EXPECT_XLS_ERROR(cells().Find(0, 0)->SetPooledText(1, false), 3, "Invalid cell value or type.");
    EXPECT_XLS_ERROR(cells().Cell(5, 5).SetPooledText(7, true), 3, "Invalid cell value or type.");
    EXPECT_EQ(cells().Find(0, 0)->Value(), Variant::FromOleStr(u"Бетон"));
    EXPECT_EQ(cells().Count(), 3);
}

}  // namespace
}  // namespace xls::test
