// The cell store of query results: rows spanning blocks, reuse of blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "db/backend.h"

namespace {

TEST(CellStore, HoldsCellsAcrossBlocksAndStartsEachNewCellEmpty) {
    const size_t count = TCellStore::kBlockCells * 2 + 5;
    {
        TCellStore store;
        for (size_t i = 0; i < count; ++i) {
            TDbValue& cell = store.emplace_back();
            cell.kind = TDbValue::Kind::kText;
            cell.text = "a text long enough to need its own room " + std::to_string(i);
            cell.integer = static_cast<int64_t>(i);
        }
        ASSERT_EQ(store.size(), count);
        EXPECT_EQ(store[TCellStore::kBlockCells].integer,
                  static_cast<int64_t>(TCellStore::kBlockCells));
        EXPECT_EQ(store[count - 1].text,
                  "a text long enough to need its own room " + std::to_string(count - 1));
    }
    // The blocks went back to the stock: a new store gets them, cleared.
    TCellStore reused;
    for (size_t i = 0; i < count; ++i) {
        const TDbValue& cell = reused.emplace_back();
        ASSERT_TRUE(cell.IsNull()) << i;
        ASSERT_EQ(cell.integer, 0) << i;
        ASSERT_TRUE(cell.text.empty()) << i;
    }
    reused.push_back(TDbValue::Real(2.5));
    EXPECT_EQ(reused[count].real, 2.5);
}

TEST(CellStore, MovingHandsOverTheCells) {
    TCellStore a;
    a.push_back(TDbValue::Integer(7));
    TCellStore b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].integer, 7);
    TCellStore c;
    c.push_back(TDbValue::Text("x"));
    c = std::move(b);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].integer, 7);
    // A result read into rows replaces what they held.
    TDbRows rows;
    rows.cells.push_back(TDbValue::Integer(1));
    rows = TDbRows();
    EXPECT_EQ(rows.cells.size(), 0u);
}

}  // namespace
