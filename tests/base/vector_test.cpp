#include "base/vector.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/dstring.h"
#include "support/support.h"

namespace {

// Counts live instances, so tests can see which elements a vector destroys.
struct Tracked {
    static int live;
    int value = 0;
    Tracked() { ++live; }
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

class VectorTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::live = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "an element leaked"; }
};

int ErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const TXErrorVectoresDG& e) {
        return e.Code();
    }
    return 0;
}

TEST_F(VectorTest, GetOnANewVectorThrowsCode7) {
    VectorP<Tracked> v(10, 10, true);
    EXPECT_EQ(ErrorCode([&] { v.Get(0); }), 7);
    EXPECT_EQ(ErrorCode([&] { v.Get(-1); }), 7);
    EXPECT_FALSE(v.IsValid(0));
}

struct GrowthCase {
    int capacity;
    int step;
    int expected_capacity;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.capacity, c.step, c.expected_capacity);
}

class Growth : public VectorTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(Growth, GrowsByTheStepPlusTwoBeyondTheNeed) {
    const GrowthCase& c = GetParam();
    Vector<Tracked> v(c.capacity, c.step);
    for (int i = 0; i < c.capacity; ++i) v.AddCopy(Tracked(i));
    EXPECT_EQ(v.Capacity(), c.capacity);
    v.AddCopy(Tracked(99));
    EXPECT_EQ(v.Capacity(), c.expected_capacity);
    ASSERT_EQ(v.Size(), c.capacity + 1);
    for (int i = 0; i < c.capacity; ++i) EXPECT_EQ(v[i].value, i);
    EXPECT_EQ(v[c.capacity].value, 99);
}

INSTANTIATE_TEST_SUITE_P(Cases, Growth,
                         ::testing::Values(GrowthCase{10, 10, 23}, GrowthCase{10, 1, 14},
                                           GrowthCase{0, 10, 13}));

TEST_F(VectorTest, StepZeroIsFixedSize) {
    Vector<Tracked> v(2, 0);
    v.AddCopy(Tracked(1));
    v.AddCopy(Tracked(2));
    EXPECT_EQ(ErrorCode([&] { v.AddCopy(Tracked(3)); }), 6);
    EXPECT_EQ(ErrorCode([&] { v.AddNew(); }), 6);
    VectorP<Tracked> p(0, 0, true);
    Tracked* loose = new Tracked(5);
    EXPECT_EQ(ErrorCode([&] { p.Add(loose); }), 6);
    delete loose;
}

// After an index error 6 the count stands above the capacity; every
// operation keeps to the slots that exist.
TEST_F(VectorTest, AfterError6OnlyTheSlotsThatExistAreTouched) {
    VectorP<Tracked> v(2, 0, true);
    v.Add(new Tracked(1));
    v.Add(new Tracked(2));
    Tracked* loose = new Tracked(3);
    ASSERT_EQ(ErrorCode([&] { v.Add(loose); }), 6);
    ASSERT_EQ(v.Count(), 3);
    EXPECT_EQ(ErrorCode([&] { v.Get(2); }), 7);
    EXPECT_FALSE(v.IsValid(2));
    EXPECT_FALSE(v.Remove(loose));
    EXPECT_EQ(ErrorCode([&] { v.Add(loose, 2); }), 6);
    delete loose;
    v.Delete(3);
    v.Delete(2);
    EXPECT_EQ(v[1].value, 2);
    v.Delete(0);
    EXPECT_EQ(v[0].value, 2);
    EXPECT_FALSE(v.IsValid(1));
    EXPECT_EQ(Tracked::live, 1);
}

TEST_F(VectorTest, AddBeyondTheCountLeavesEmptySlots) {
    VectorP<Tracked> v(10, 10, true);
    EXPECT_EQ(v.Add(new Tracked(5), 5), 5);
    EXPECT_EQ(v.Count(), 6);
    EXPECT_EQ(ErrorCode([&] { v.Get(2); }), 8);
    EXPECT_FALSE(v.IsValid(2));
    EXPECT_TRUE(v.IsValid(5));
    // Filling an empty slot moves nothing and keeps the count.
    EXPECT_EQ(v.Add(new Tracked(2), 2), 2);
    EXPECT_EQ(v.Count(), 6);
    EXPECT_EQ(v[2].value, 2);
    EXPECT_EQ(v[5].value, 5);
}

TEST_F(VectorTest, AddOnAnOccupiedSlotMovesTheRestUp) {
    VectorP<Tracked> v(10, 10, true);
    v.Add(new Tracked(0));
    v.Add(new Tracked(1));
    v.Add(new Tracked(2));
    EXPECT_EQ(v.Add(new Tracked(9), 1), 1);
    ASSERT_EQ(v.Count(), 4);
    EXPECT_EQ(v[0].value, 0);
    EXPECT_EQ(v[1].value, 9);
    EXPECT_EQ(v[2].value, 1);
    EXPECT_EQ(v[3].value, 2);
}

TEST_F(VectorTest, InsertionsBelowTheBaseThrowTheirCodes) {
    VectorP<Tracked> p(10, 10, true);
    Tracked* loose = new Tracked();
    EXPECT_EQ(ErrorCode([&] { p.Add(loose, -2); }), 14);
    delete loose;
    EXPECT_EQ(ErrorCode([&] { p.AddNew(-2); }), 13);
    Vector<Tracked> v(10, 10);
    EXPECT_EQ(ErrorCode([&] { v.AddCopy(Tracked(), -2); }), 12);
}

TEST_F(VectorTest, AddNewAndAddCopyInsertAtAPosition) {
    Vector<Tracked> v(10, 10);
    v.AddCopy(Tracked(1));
    v.AddCopy(Tracked(3));
    v.AddCopy(Tracked(2), 1);
    v.AddNew(0)->value = 0;
    ASSERT_EQ(v.Size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].value, i);
}

TEST_F(VectorTest, DeleteAndRemove) {
    VectorP<Tracked> v(10, 10, true);
    for (int i = 0; i < 4; ++i) v.Add(new Tracked(i));
    v.Delete(4);
    v.Delete(40);
    v.Delete(-1);
    EXPECT_EQ(v.Count(), 4);
    v.Delete(1);
    ASSERT_EQ(v.Count(), 3);
    EXPECT_EQ(v[1].value, 2);
    EXPECT_EQ(Tracked::live, 3);
    Tracked outsider;
    EXPECT_FALSE(v.Remove(&outsider));
    Tracked* second = v.Get(1);
    EXPECT_TRUE(v.Remove(second));
    EXPECT_EQ(v.Count(), 2);
    EXPECT_EQ(v[1].value, 3);
    EXPECT_FALSE(v.IsValid(2));
}

TEST_F(VectorTest, ClearDestroysOnlyOwnedElements) {
    {
        VectorP<Tracked> owning(10, 10, true);
        owning.Add(new Tracked());
        owning.Add(new Tracked(), 4);
        owning.Clear();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_EQ(owning.Count(), 0);
        EXPECT_EQ(owning.Capacity(), 10);
    }
    Tracked a, b;
    {
        VectorP<Tracked> borrowing(10, 10, false);
        borrowing.Add(&a);
        borrowing.Add(&b, 3);
        borrowing.Clear();
        EXPECT_EQ(Tracked::live, 2);
        borrowing.Add(&a);
    }
    EXPECT_EQ(Tracked::live, 2);
}

TEST_F(VectorTest, DestroyingDestroysEachElementOnceSkippingEmptySlots) {
    {
        VectorP<Tracked> v(2, 10, true);
        v.Add(new Tracked(), 7);
        v.Add(new Tracked(), 1);
        v.Add(new Tracked());
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(VectorTest, AssignmentCopiesEveryElement) {
    Vector<DString> source(10, 10);
    source.AddCopy(DString("a"));
    source.AddCopy(DString("b"));
    Vector<DString> target(10, 10);
    target.AddCopy(DString("old"));
    target.AddCopy(DString("older"));
    target.AddCopy(DString("oldest"));
    target = source;
    ASSERT_EQ(target.Size(), 2);
    EXPECT_STREQ(target[0].Text(), "a");
    EXPECT_STREQ(target[1].Text(), "b");
    source[0] = "changed";
    EXPECT_STREQ(target[0].Text(), "a");
}

}  // namespace
