// The pilots as an editable sheet: a list shown as rows and read back, the
// rows a typed cell makes wrong, and an imported list put into a sheet.
#include "registration/pilotsheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sheet's attributes; the sheet gets one column for each, after the fixed columns, in this
// order.
const std::vector<std::string> kAttributes = {"Club", "Team"};

// Two pilots with every column; Ann has a club, Bob a team.
TPilotSheet TwoPilots() {
    // Ann's team and Bob's region, sponsor and club are empty fields.
    TPilotList list = ParsePilotList(
        "Number,First name,Last name,Sex,Nation,Region,CIVL ID,Glider,Manufacturer,FAI class,"
        "Sponsor,Club,Team\n"
        "7,Ann,Lee,F,SUI,Valais,111,Enzo 3,Ozone,3,Café,Eagles,\n"
        "12,Bob,Roe,M,ITA,,222,Zeno,Ozone,3,,,Red\n",
        kAttributes);
    // SheetOfList lays out every fixed column, then one column per kAttributes entry.
    return SheetOfList(list, kAttributes);
}

TEST(PilotSheetTest, AListReadBackFromItsSheetIsTheSameList) {
    TPilotSheet sheet = TwoPilots();
    // kListColumnCount fixed columns plus the two attributes.
    ASSERT_EQ(sheet.headers.size(), static_cast<size_t>(kListColumnCount) + 2);
    EXPECT_EQ(sheet.headers[0], "Number");
    EXPECT_EQ(sheet.headers[kListColumnCount + 1], "Team");
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Cells hold the field texts: sex as its letter, FAI class as its number, an empty attribute
    // as "".
    EXPECT_EQ(sheet.rows[0],
              (std::vector<std::string>{"7", "Ann", "Lee", "F", "SUI", "Valais", "111", "Enzo 3",
                                        "Ozone", "3", "Café", "Eagles", ""}));

    // Reading a sheet marks every column as present and maps the attributes in sheet order, here
    // {0, 1}.
    TPilotList back = ListOfSheet(sheet, kAttributes);
    for (int c = 0; c < kListColumnCount; ++c) EXPECT_TRUE(back.has[c]) << c;
    EXPECT_EQ(back.attributes, (std::vector<int>{0, 1}));
    ASSERT_EQ(back.pilots.size(), 2u);
    EXPECT_EQ(back.pilots[1].number, 12);
    EXPECT_EQ(back.pilots[1].sex, kMale);
    EXPECT_EQ(back.pilots[1].attributes, (std::vector<std::string>{"", "Red"}));
    // Sheet to list to sheet gives back the same cells.
    EXPECT_EQ(SheetOfList(back, kAttributes).rows, sheet.rows);
}

// A typed cell is refused as a file's field would be, naming the row.
TEST(PilotSheetTest, AWrongCellNamesItsRowAndWhatIsWrong) {
    struct TCase {
        // Coordinates are 0-based; the error's Line() is row + 1, and the messages speak of rows
        // where a file's errors speak of lines.
        size_t row, column;
        std::string typed, expected;
    };
    const TCase cases[] = {
        {1, 0, "0", "pilot number \"0\" is not a whole number"},
        {1, 0, "7", "pilot number 7 is already in row 1"},
        {0, 3, "X", "unknown sex \"X\""},
        {1, 4, "XX", "nation \"XX\" is no country's code or name"},
        {1, 6, "111", "CIVL ID 111 is already in row 1"},
        {0, 9, "5", "unknown FAI class \"5\""},
        {1, 2, "", "no last name"},
        {0, 1, std::string(51, 'a'), "longer than 50 characters"},
        {1, 1, "Two\nlines", "line break"},
    };
    for (const TCase& c : cases) {
        TPilotSheet sheet = TwoPilots();
        // Each case starts from a fresh sheet, so exactly one cell is wrong.
        sheet.rows[c.row][c.column] = c.typed;
        try {
            ListOfSheet(sheet, kAttributes);
            ADD_FAILURE() << "accepted " << c.typed;
        } catch (const TListError& e) {
            EXPECT_EQ(e.Line(), static_cast<int>(c.row) + 1) << c.typed;
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.typed << ": " << e.what();
        }
    }
}

TEST(PilotSheetTest, AnImportUpdatesTheColumnsItHasAndAddsNewNumbers) {
    TPilotSheet sheet = TwoPilots();
    TPilotList imported = ParsePilotList(
        "Number,First name,Last name,Sex,Team\n"
        "12,Robert,Roe,M,Blue\n"
        "30,Cid,Moe,M,\n",
        kAttributes);
    // Import rows are matched to sheet rows by pilot number; a matched row takes only the columns
    // the import has, and an unknown number is appended; added and updated count each.
    TSheetMerge merge = MergeIntoSheet(sheet, imported, kAttributes);
    EXPECT_EQ(merge.added, 1);
    EXPECT_EQ(merge.updated, 1);
    ASSERT_EQ(sheet.rows.size(), 3u);
    // Bob is renamed and changes team; his nation, glider and club stay.
    EXPECT_EQ(sheet.rows[1], (std::vector<std::string>{"12", "Robert", "Roe", "M", "ITA", "", "222",
                                                       "Zeno", "Ozone", "3", "", "", "Blue"}));
    // Ann, absent from the import, keeps her row.
    EXPECT_EQ(sheet.rows[0], TwoPilots().rows[0]);
    // The new pilot's columns that the import lacks are empty cells.
    EXPECT_EQ(sheet.rows[2], (std::vector<std::string>{"30", "Cid", "Moe", "M", "", "", "", "", "",
                                                       "", "", "", ""}));
    // The merged sheet still reads back as a valid list of three pilots.
    EXPECT_EQ(ListOfSheet(sheet, kAttributes).pilots.size(), 3u);
}

TEST(PilotSheetTest, AnEmptySheetIsAnEmptyList) {
    // A default TPilotList has no pilots; its sheet reads back as an empty list without complaint,
    // unlike an empty text given to ParsePilotList.
    TPilotSheet sheet = SheetOfList(TPilotList{}, kAttributes);
    EXPECT_TRUE(ListOfSheet(sheet, kAttributes).pilots.empty());
}

}  // namespace
