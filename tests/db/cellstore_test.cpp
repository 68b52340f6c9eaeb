// The cell store of query results: rows spanning blocks, reuse of blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "db/backend.h"

namespace {

TEST(CellStore, HoldsCellsAcrossBlocksAndStartsEachNewCellEmpty) {
    const size_t count = TCellStore::kBlockCells * 2 + 5;
    auto text_of = [](size_t i) {
        return "a text long enough to need its own room " + std::to_string(i);
    };
    {
        TCellStore store;
        for (size_t i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                store.AppendInteger(static_cast<int64_t>(i));
            } else {
                std::string text = text_of(i);
                store.AppendText(text.data(), text.size());
            }
        }
        ASSERT_EQ(store.size(), count);
        EXPECT_EQ(store[TCellStore::kBlockCells].integer,
                  static_cast<int64_t>(TCellStore::kBlockCells));
        // Every text is still there once many more were kept after it.
        for (size_t i = 1; i < count; i += 2) ASSERT_EQ(store[i].Text(), text_of(i)) << i;
        EXPECT_STREQ(store[count - 2].CText(), text_of(count - 2).c_str());
    }
    // The blocks went back to the stock: a new store gets them, cleared.
    TCellStore reused;
    for (size_t i = 0; i < count; ++i) {
        reused.AppendNull();
        const TDbCell& cell = reused[i];
        ASSERT_TRUE(cell.IsNull()) << i;
        ASSERT_EQ(cell.integer, 0) << i;
        ASSERT_TRUE(cell.Text().empty()) << i;
        ASSERT_STREQ(cell.CText(), "") << i;
    }
    reused.push_back(TDbValue::Real(2.5));
    EXPECT_EQ(reused[count].real, 2.5);
}

TEST(CellStore, KeepsTextsWholeWhateverTheirLengthAndBytes) {
    // Empty, with a NUL inside, just below and above the size kept in the
    // shared blocks, and longer than a block.
    const std::string texts[] = {
        std::string(),
        std::string("a\0b", 3),
        std::string(TCellStore::kBlockBytes / 4 - 1, 'x'),
        std::string(TCellStore::kBlockBytes / 4 + 1, 'y'),
        std::string(TCellStore::kBlockBytes * 2, 'z'),
    };
    TCellStore store;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& text : texts) store.push_back(TDbValue::Text(text));
    }
    ASSERT_EQ(store.size(), 15u);
    for (size_t i = 0; i < store.size(); ++i) {
        const std::string& text = texts[i % 5];
        EXPECT_EQ(store[i].kind, TDbValue::Kind::kText) << i;
        EXPECT_EQ(store[i].Text(), text) << i;
        EXPECT_EQ(store[i].Value().text, text) << i;
        EXPECT_TRUE(store[i].Same(TDbValue::Text(text))) << i;
    }
    // A cell given a new value keeps it; the others keep theirs.
    store.Set(1, TDbValue::Text("changed"));
    store.Set(2, TDbValue::Integer(4));
    EXPECT_EQ(store[1].Text(), "changed");
    EXPECT_EQ(store[2].integer, 4);
    EXPECT_EQ(store[3].Text(), texts[3]);
}

TEST(CellStore, SameComparesKindAndValueBitForBit) {
    struct TCase {
        TDbValue stored;
        TDbValue other;
        bool same;
    };
    const TCase cases[] = {
        {TDbValue::Null(), TDbValue::Null(), true},
        {TDbValue::Null(), TDbValue::Integer(0), false},
        {TDbValue::Integer(3), TDbValue::Integer(3), true},
        {TDbValue::Integer(3), TDbValue::Real(3), false},
        {TDbValue::Real(0.0), TDbValue::Real(-0.0), false},
        {TDbValue::Real(1.5), TDbValue::Real(1.5), true},
        {TDbValue::Text("ab"), TDbValue::Text("ab"), true},
        {TDbValue::Text("ab"), TDbValue::Text(std::string("ab\0", 3)), false},
        {TDbValue::Text(""), TDbValue::Null(), false},
    };
    TCellStore store;
    for (const TCase& c : cases) store.push_back(c.stored);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(store[i].Same(cases[i].other), cases[i].same) << i;
    }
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
