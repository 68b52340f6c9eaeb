/*
 * Tests DString: null versus empty text, comparison, capacity growth, appending numbers under a
 * decimals setting, locale-independent formatting and parsing, searching, replacing, splitting,
 * and moves that must read like copies. The parameterised suites hold each case as a struct with a
 * PrintTo, so a failure prints every field of the case.
 */
#include "base/dstring.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/vector.h"
#include "support/support.h"

namespace {

// Converts to std::string so EXPECT_EQ compares contents rather than pointers.
std::string Str(const DString& s) { return s.Text(); }

// Every reader treats a default null text as "", 0 or -1, and its decimals setting starts at 1.
TEST(DString, NullTextBehavesAsEmpty) {
    DString s;
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.Text(), "");
    EXPECT_TRUE(s == "");
    EXPECT_TRUE(s == static_cast<const char*>(nullptr));
    EXPECT_EQ(s.CharAt(0), '\0');
    EXPECT_EQ(s.Find('a'), -1);
    EXPECT_EQ(s.Find("a", 0), -1);
    EXPECT_EQ(s.AsInt(), 0);
    EXPECT_EQ(s.AsDouble(), 0.0);
    EXPECT_EQ(s.Decimals(), 1);
}

// Assignment never changes whether storage exists: a null target stays null after taking an empty
// text, and a text holding a block stays non-null but empty after taking a null one.
TEST(DString, NullAndEmptyStayApartOnlyInStorage) {
    DString null_text;
    DString copy_of_null(null_text);
    EXPECT_TRUE(copy_of_null.IsNull());

    DString empty("");
    EXPECT_FALSE(empty.IsNull());
    DString copy_of_empty(empty);
    EXPECT_FALSE(copy_of_empty.IsNull());
    EXPECT_TRUE(copy_of_empty.IsEmpty());
    EXPECT_TRUE(null_text == empty);

    // Assigning a null or empty text keeps a null text null and empties a block.
    DString target;
    target = empty;
    EXPECT_TRUE(target.IsNull());
    DString holder("abc");
    holder = null_text;
    EXPECT_FALSE(holder.IsNull());
    EXPECT_EQ(Str(holder), "");
    holder = "x";
    holder = static_cast<const char*>(nullptr);
    EXPECT_FALSE(holder.IsNull());
    EXPECT_EQ(Str(holder), "");
    DString from_null_pointer(static_cast<const char*>(nullptr));
    EXPECT_TRUE(from_null_pointer.IsNull());
}

// A non-empty text compared with a null pointer gives 1, and an empty text compared with "x" also
// gives 1, not a negative value.
TEST(DString, CompareFollowsTheNullRules) {
    DString abc("abc");
    EXPECT_EQ(abc.Compare(nullptr), 1);
    EXPECT_EQ(abc.Compare("abc"), 0);
    EXPECT_LT(abc.Compare("abd"), 0);
    EXPECT_GT(abc.Compare("abb"), 0);
    EXPECT_EQ(DString("").Compare("x"), 1);
    EXPECT_TRUE(abc != "ab");
    EXPECT_TRUE(abc == DString("abc"));
}

// The capacities are pinned exactly: 16 after "abc", then 35 once 17 characters need room for 19.
// Any change to the growth rule must update these figures.
TEST(DString, GrowthFiguresFollowTheStorageRule) {
    DString s;
    s = "abc";
    EXPECT_EQ(s.Capacity(), 16);
    s << "defghijklmnopq";  // 14 more: needs 19
    EXPECT_EQ(s.Capacity(), 35);
    EXPECT_EQ(Str(s), "abcdefghijklmnopq");
    // Within capacity nothing changes.
    s << "r";
    EXPECT_EQ(s.Capacity(), 35);
}

// A thousand single-character appends force repeated growth, and the decimals setting must survive
// it; copy construction does not carry the setting over.
TEST(DString, GrowingKeepsDecimalsAndText) {
    DString s;
    s.SetDecimals(3);
    for (int i = 0; i < 1000; ++i) s << 'x';
    EXPECT_EQ(s.Length(), 1000);
    EXPECT_EQ(s.Decimals(), 3);
    EXPECT_GE(s.Capacity(), s.Length() + 2);
    // The copy has the default setting.
    DString copy(s);
    EXPECT_EQ(copy.Decimals(), 1);
}

struct RealAppendCase {
    int decimals;  // 99: never set
    double value;
    const char* expected;
};

void PrintTo(const RealAppendCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.decimals, c.value, c.expected);
}

class RealAppend : public ::testing::TestWithParam<RealAppendCase> {};

// For example, -1 decimals prints 2.5 as "2.500000", 0 rounds 2.7 to "3", and the default setting
// prints 0.25 as "0.2" and -3 as "-3.0".
TEST_P(RealAppend, UsesTheDecimalsSetting) {
    const RealAppendCase& c = GetParam();
    DString s;
    if (c.decimals != 99) s.SetDecimals(static_cast<int8_t>(c.decimals));
    s << c.value;
    EXPECT_EQ(Str(s), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealAppend,
    ::testing::Values(RealAppendCase{2, 2.5, "2.50"}, RealAppendCase{0, 2.7, "3"},
                      RealAppendCase{-1, 2.5, "2.500000"}, RealAppendCase{99, 0.25, "0.2"},
                      RealAppendCase{99, -3.0, "-3.0"}, RealAppendCase{3, 456.789, "456.789"},
                      RealAppendCase{1, 1e20, "100000000000000000000.0"}));

// Appending '\0' adds nothing, so "0", -42, '\0' and 'z' give "0-42z"; a null pointer and a null
// DString also append nothing, and the lowest int formats exactly.
TEST(DString, IntegerAndCharacterAppends) {
    DString s;
    s << 0;
    EXPECT_EQ(Str(s), "0");
    s << -42 << '\0' << 'z';
    EXPECT_EQ(Str(s), "0-42z");
    s.FromInt(-2147483647 - 1);
    EXPECT_EQ(Str(s), "-2147483648");
    s << static_cast<const char*>(nullptr) << DString();
    EXPECT_EQ(Str(s), "-2147483648");
    float f = 1.25f;
    DString t;
    t.SetDecimals(2);
    t << f;
    EXPECT_EQ(Str(t), "1.25");
}

// Covers appending text that lies inside the string's own buffer, which growth may reallocate
// during the append.
TEST(DString, AppendingItselfWorks) {
    DString s("abc");
    s << s;
    EXPECT_EQ(Str(s), "abcabc");
    s << s.Text() + 3;
    EXPECT_EQ(Str(s), "abcabcabc");
}

// Under the support code's comma locale, output still uses '.', and parsing stops at the ',' so
// "1,5" reads as 1.
TEST(DString, NumbersIgnoreTheProcessLocale) {
    testing_support::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    DString s;
    s.SetDecimals(2);
    s << 2.5;
    EXPECT_EQ(Str(s), "2.50");
    DString f;
    f.Format("%.3f|%g", 1.5, 0.25);
    EXPECT_EQ(Str(f), "1.500|0.25");
    EXPECT_DOUBLE_EQ(DString("1.5e2").AsDouble(), 150.0);
    EXPECT_DOUBLE_EQ(DString("1,5").AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(DString("2.75").AsDouble(), 2.75);
}

struct ParseCase {
    const char* text;
    int as_int;
    double as_double;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.text, c.as_int, c.as_double);
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

// AsInt stops at the first non-digit, so "1.5e2" gives 1 while AsDouble reads the exponent and
// gives 150; "99999999999" clamps to 2147483647 as an int.
TEST_P(Parse, ReadsTheLeadingNumber) {
    const ParseCase& c = GetParam();
    DString s(c.text);
    EXPECT_EQ(s.AsInt(), c.as_int);
    EXPECT_DOUBLE_EQ(s.AsDouble(), c.as_double);
}

INSTANTIATE_TEST_SUITE_P(Cases, Parse,
                         ::testing::Values(ParseCase{"12abc", 12, 12}, ParseCase{"abc", 0, 0},
                                           ParseCase{"1.5e2", 1, 150}, ParseCase{"1,5", 1, 1},
                                           ParseCase{"  -7", -7, -7}, ParseCase{"+3.5x", 3, 3.5},
                                           ParseCase{"", 0, 0},
                                           ParseCase{"99999999999", 2147483647, 99999999999.0}));

// Format returns the resulting length, caps it at 9999 even for 20000 characters of input, and
// replaces the earlier content on the next call.
TEST(DString, FormatIsCappedAt9999Characters) {
    std::string big(20000, 'a');
    DString s;
    EXPECT_EQ(s.Format("%s", big.c_str()), 9999);
    EXPECT_EQ(s.Length(), 9999);
    EXPECT_EQ(s.Format("%d-%02d", 2003, 7), 7);
    EXPECT_EQ(Str(s), "2003-07");
}

// Find with a start past the end, or with a null pattern, returns -1; CharAt out of range returns
// '\0'.
TEST(DString, Searches) {
    DString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.FindLast('.'), 3);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find(".c", 0), 3);
    EXPECT_EQ(s.Find(".", 2), 3);
    EXPECT_EQ(s.Find(".", 99), -1);
    EXPECT_EQ(s.Find(nullptr, 0), -1);
    EXPECT_EQ(s.Last(), 'c');
    EXPECT_EQ(s.CharAt(-1), '\0');
    EXPECT_EQ(s.CharAt(5), '\0');
}

// Replace returns how many replacements it made: "x.html.html" loses both ".html" and returns 2.
TEST(DString, RemovalsAndReplacements) {
    DString s("x.html.html");
    EXPECT_EQ(s.Replace(".html", ""), 2);
    EXPECT_EQ(Str(s), "x");

    DString t("a-b-c");
    EXPECT_EQ(t.RemoveFirst('-'), 1);
    EXPECT_EQ(Str(t), "ab-c");
    EXPECT_EQ(t.RemoveFirst('z'), 0);
    t.RemoveAll('-');
    EXPECT_EQ(Str(t), "abc");
    DString u("a;b,c d");
    u.RemoveChars(";, ");
    EXPECT_EQ(Str(u), "abcd");
    DString v("c:\\a\\b");
    EXPECT_EQ(v.ReplaceChar('\\', '/'), 2);
    EXPECT_EQ(Str(v), "c:/a/b");
    // A replacement that contains what it replaces would never end: refused.
    DString w("aa");
    EXPECT_EQ(w.Replace("a", "ba"), 0);
    EXPECT_EQ(w.Replace("", "x"), 0);
    EXPECT_EQ(Str(w), "aa");
}

// At gives a writable character, so writing '\0' at 3 cuts the text to "abc"; Buffer(20) left room
// for at least 30 characters.
TEST(DString, AtAndBufferGiveWritableRoom) {
    DString s("abcdef");
    s.At(3) = '\0';
    EXPECT_EQ(Str(s), "abc");
    DString n;
    char* buffer = n.Buffer(20);
    EXPECT_GE(n.Capacity(), 30);
    std::snprintf(buffer, 30, "%s", "filled");
    EXPECT_EQ(Str(n), "filled");
}

struct SplitCase {
    const char* text;
    std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.text, c.fields);
}

class Split : public ::testing::TestWithParam<SplitCase> {};

// Split first drops the stale entry already in fields and skips empty fields, but a leading
// separator stays in the first field: ";10;20" gives ";10" and "20", and ";;" gives ";".
TEST_P(Split, DropsEmptyFieldsAndKeepsALeadingSeparator) {
    const SplitCase& c = GetParam();
    Vector<DString> fields(10, 10);
    fields.AddCopy(DString("stale"));
    EXPECT_TRUE(DString(c.text).Split(";", fields));
    ASSERT_EQ(fields.Size(), static_cast<int>(c.fields.size()));
    for (int i = 0; i < fields.Size(); ++i) EXPECT_EQ(Str(fields[i]), c.fields[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         ::testing::Values(SplitCase{"10;20;30", {"10", "20", "30"}},
                                           SplitCase{"10;;30", {"10", "30"}},
                                           SplitCase{"10;20;", {"10", "20"}},
                                           SplitCase{";10;20", {";10", "20"}},
                                           SplitCase{"a;;b;", {"a", "b"}}, SplitCase{"", {}},
                                           SplitCase{";", {";"}}, SplitCase{";;", {";"}},
                                           SplitCase{"10;70;30;2.5;1;2002;1",
                                                     {"10", "70", "30", "2.5", "1", "2002", "1"}}));

// An empty or null separator gives the whole text as one field.
TEST(DString, SplitWithoutSeparatorsGivesTheWholeText) {
    Vector<DString> fields(10, 10);
    DString("a;b").Split("", fields);
    ASSERT_EQ(fields.Size(), 1);
    EXPECT_EQ(Str(fields[0]), "a;b");
    DString("a;b").Split(nullptr, fields);
    EXPECT_EQ(fields.Size(), 1);
}

}  // namespace

// A moved text must read exactly as a copied one: its null state, its
// characters and its decimals setting.
struct TMoveCase {
    const char* name;
    const char* source;  // nullptr: a null text
    int source_decimals;
    const char* target;  // nullptr: a null text
    int target_decimals;
};

void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.name; }

class MoveReadsAsCopy : public ::testing::TestWithParam<TMoveCase> {
protected:
    // A nullptr text leaves made as a default null text with decimals 1, so the decimals given for
    // null cases are ignored.
    static void Make(DString& made, const char* text, int decimals) {
        if (text != nullptr) {
            made = text;
            made.SetDecimals(static_cast<int8_t>(decimals));
        }
    }
    static void ExpectSame(const DString& moved, const DString& copied) {
        EXPECT_EQ(moved.IsNull(), copied.IsNull());
        EXPECT_EQ(Str(moved), Str(copied));
        EXPECT_EQ(moved.Decimals(), copied.Decimals());
    }
};

// The copy and the move use separate sources built alike, so the move cannot disturb the source
// that is copied.
TEST_P(MoveReadsAsCopy, Assignment) {
    const TMoveCase& c = GetParam();
    DString copied, moved, source, moved_source;
    Make(copied, c.target, c.target_decimals);
    Make(moved, c.target, c.target_decimals);
    Make(source, c.source, c.source_decimals);
    Make(moved_source, c.source, c.source_decimals);
    copied = source;
    moved = std::move(moved_source);
    ExpectSame(moved, copied);
}

TEST_P(MoveReadsAsCopy, Construction) {
    const TMoveCase& c = GetParam();
    DString source, moved_source;
    Make(source, c.source, c.source_decimals);
    Make(moved_source, c.source, c.source_decimals);
    DString copied(source);
    DString moved(std::move(moved_source));
    ExpectSame(moved, copied);
}

// Sources that are text, empty or null are each tried against a target holding a block and a null
// target; the lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MoveReadsAsCopy,
                         ::testing::Values(TMoveCase{"TextIntoBlock", "abc", 3, "xy", 2},
                                           TMoveCase{"TextIntoNull", "abc", 3, nullptr, 0},
                                           TMoveCase{"EmptyIntoBlock", "", 3, "xy", 2},
                                           TMoveCase{"NullIntoBlock", nullptr, 0, "xy", 2},
                                           TMoveCase{"EmptyIntoNull", "", 3, nullptr, 0},
                                           TMoveCase{"NullIntoNull", nullptr, 0, nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });
