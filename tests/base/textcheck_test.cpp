#include "base/textcheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/support.h"

namespace {

struct NumberCase {
    std::string name;
    std::string text;
    std::optional<double> value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class DecimalNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalNumberTest, ReadsPlainDecimalsOnly) {
    EXPECT_EQ(DecimalNumber(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalNumberTest,
    testing::Values(
        NumberCase{"Whole", "12", 12}, NumberCase{"Decimals", "4549.800", 4549.8},
        NumberCase{"Negative", "-0.5", -0.5}, NumberCase{"Plus", "+3", 3},
        NumberCase{"NoLeadingDigit", ".5", 0.5}, NumberCase{"Exponent", "1e1", std::nullopt},
        NumberCase{"Hexadecimal", "0x1A", std::nullopt},
        NumberCase{"HexadecimalFloat", "0x2Dp0", std::nullopt},
        NumberCase{"Infinity", "inf", std::nullopt}, NumberCase{"NotANumber", "nan", std::nullopt},
        NumberCase{"Comma", "1,5", std::nullopt}, NumberCase{"Blank", " 1", std::nullopt},
        NumberCase{"Empty", "", std::nullopt}, NumberCase{"SignAlone", "-", std::nullopt},
        NumberCase{"PointAlone", ".", std::nullopt}, NumberCase{"TwoPoints", "1.2.3", std::nullopt},
        NumberCase{"TwoSigns", "-+1", std::nullopt}),
    testing_support::CaseName());

// A decimal comma in the user's locale changes nothing.
TEST(DecimalNumber, ReadsThePointUnderALocaleWithADecimalComma) {
    testing_support::CommaLocale comma;
    EXPECT_EQ(DecimalNumber("2.5"), 2.5);
    EXPECT_EQ(DecimalNumber("2,5"), std::nullopt);
}

}  // namespace
