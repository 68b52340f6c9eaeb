// The CSV reader and writer: what spreadsheets write, and files that are
// cut short, in another encoding or not quoted by the rules.
#include "registration/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The input bytes, the separator the reader should detect, the expected records, and the line on
// which each record starts (counting from 1).
struct TReadCase {
    const char* name;
    std::string bytes;
    char separator;
    TRows records;
    std::vector<int> lines;
};

void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.name; }

class CsvReadTest : public ::testing::TestWithParam<TReadCase> {};

// The test reads the whole byte string at once and then compares the separator, the fields of each
// record and each record's starting line.
TEST_P(CsvReadTest, GivesTheRecordsWithTheirLines) {
    const TReadCase& c = GetParam();
    TCsvTable table = ReadCsv(c.bytes);
    EXPECT_EQ(table.separator, c.separator);
    TRows records;
    std::vector<int> lines;
    for (const TCsvRecord& record : table.records) {
        records.push_back(record.fields);
        lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    ::testing::Values(
        TReadCase{"CommaAndCrLf", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        TReadCase{"SemicolonWhereTheHeaderUsesIt",
                  "a;b\n1,5;2\n",
                  ';',
                  {{"a", "b"}, {"1,5", "2"}},
                  {1, 2}},
        // A semicolon in a header of commas is text: the separator is the
        // one the header uses most.
        TReadCase{"CommasOutnumberASemicolon",
                  "a,b;c,d\n1,2;3,4\n",
                  ',',
                  {{"a", "b;c", "d"}, {"1", "2;3", "4"}},
                  {1, 2}},
        TReadCase{"SeparatorInsideQuotesDoesNotCount", "\"a;b;c\",d\n", ',', {{"a;b;c", "d"}}, {1}},
        TReadCase{"SeparatorNamedOnTheFirstLine", "sep=;\r\na,b;c\r\n", ';', {{"a,b", "c"}}, {2}},
        TReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFNr,Name\n", ',', {{"Nr", "Name"}}, {1}},
        TReadCase{"QuotedSeparatorAndDoubledQuote",
                  "\"Smith, \"\"Jr\"\"\",x\n",
                  ',',
                  {{"Smith, \"Jr\"", "x"}},
                  {1}},
        TReadCase{"LineBreaksInsideQuotesKeptAndCounted",
                  "a,b\n\"one\ntwo\",c\r\n\"x\r\ny\",z\nd,e\n",
                  ',',
                  {{"a", "b"}, {"one\ntwo", "c"}, {"x\r\ny", "z"}, {"d", "e"}},
                  {1, 2, 4, 6}},
        TReadCase{
            "LoneCarriageReturnsEndLines", "a,b\rc,d\r", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        TReadCase{"BlankAndEmptyLinesSkipped",
                  "a,b\n\n ,\t\n,\nc,d\n",
                  ',',
                  {{"a", "b"}, {"c", "d"}},
                  {1, 5}},
        TReadCase{"LastLineWithoutLineBreak", "a,b\nc,d", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        TReadCase{"EmptyFieldsKept", "a,,\"\",b,\n", ',', {{"a", "", "", "b", ""}}, {1}},
        TReadCase{
            "Utf8Names", "Müller;Žiga;Satō;😀\n", ';', {{"Müller", "Žiga", "Satō", "😀"}}, {1}}),
    testing_support::CaseName());

// The line where the reader detects the problem, and a piece of text its error message has to
// contain.
struct TRefusedCase {
    const char* name;
    std::string bytes;
    int line;
    const char* message;
};

void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

class CsvRefusedTest : public ::testing::TestWithParam<TRefusedCase> {};

// Only TListError is caught here, so any other exception type also fails the test.
TEST_P(CsvRefusedTest, NamesTheLineAndTheProblem) {
    const TRefusedCase& c = GetParam();
    try {
        ReadCsv(c.bytes);
        FAIL() << "read without complaint";
    } catch (const TListError& e) {
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRefusedTest,
    ::testing::Values(
        TRefusedCase{"FileEndsInsideQuotes", "a,b\n\"open,c\nd,e\n", 2, "is not closed"},
        TRefusedCase{"TextAfterClosingQuote", "a\n\"x\"y,z\n", 2, "follows the closing quote"},
        TRefusedCase{"QuoteInsidePlainField", "a\nx\"y\n", 2, "holds a quote"},
        TRefusedCase{"Latin1Letter", "a,b\nM\xFCller,c\n", 2, "0xFC is not UTF-8"},
        TRefusedCase{"OverlongSlash", "a\n\xC0\xAF\n", 2, "0xC0 is not UTF-8"},
        TRefusedCase{"Surrogate", "\xED\xA0\x80\n", 1, "0xED is not UTF-8"},
        TRefusedCase{"BeyondUnicode", "\xF4\x90\x80\x80\n", 1, "0xF4 is not UTF-8"},
        TRefusedCase{"SequenceCutByTheEnd", "a\nb\xC3", 2, "0xC3 is not UTF-8"},
        TRefusedCase{"ContinuationByteAlone", "a\r\n\x80\r\n", 2, "0x80 is not UTF-8"},
        TRefusedCase{"Utf16LittleEndian",
                     std::string("\xFF\xFE"
                                 "a\0,\0",
                                 6),
                     1, "UTF-16"},
        TRefusedCase{"Utf16BigEndian", std::string("\xFE\xFF\0a", 4), 1, "UTF-16"},
        TRefusedCase{"NulByte", std::string("a\nb\0c", 5), 2, "NUL byte"},
        TRefusedCase{"LineCountedPastQuotedLineBreaks", "a\n\"x\ny\"\nM\xFC\n", 4, "0xFC"}),
    testing_support::CaseName());

// The rows hold quotes, both separators, line breaks, CR LF and padding, and each one has to come
// back unchanged. The header row written with each separator also has to let the reader detect
// that separator again.
TEST(CsvWriteTest, ReadGivesBackWhatWasWritten) {
    const TRows records = {
        {"Nr", "Name", "Sponsor"}, {"1", "O'Brien", "Café \"Grappa\", Bassano"},
        {"2", "", "two\nlines"},   {"3", " padded ", "semi;colon"},
        {"4", "Žiga", "cr\r\nlf"},
    };
    for (char separator : {',', ';'}) {
        std::string text;
        for (const auto& record : records) AppendCsvRecord(text, record, separator);
        TCsvTable table = ReadCsv(text);
        EXPECT_EQ(table.separator, separator);
        TRows read;
        for (const TCsvRecord& record : table.records) read.push_back(record.fields);
        EXPECT_EQ(read, records) << text;
    }
}

TEST(CsvWriteTest, QuotesAsOtherProgramsExpect) {
    std::string text;
    // Only fields with a quote or the separator get quotes, and inner quotes are doubled. An empty
    // field is written bare, and the record ends in CR LF.
    AppendCsvRecord(text, {"plain", "a \"b\"", "c,d", ""}, ',');
    EXPECT_EQ(text, "plain,\"a \"\"b\"\"\",\"c,d\",\r\n");
}

}  // namespace
