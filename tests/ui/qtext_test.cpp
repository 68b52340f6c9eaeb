/*
 * Checks that DString and QString convert both ways as UTF-8, that appending a QString keeps the
 * DString's decimals setting, and that null or empty texts come out empty.
 */
#include "ui/qtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QText, ConvertsToAndFromQStringAsUtf8) {
    QString name = QString::fromUtf8("Jérôme Øster");
    DString s = ToDString(name);
    EXPECT_STREQ(s.Text(), "J\xC3\xA9r\xC3\xB4me \xC3\x98ster");
    EXPECT_EQ(ToQString(s), name);
    DString t("x");
    t.SetDecimals(3);
    AppendQString(t, name);
    EXPECT_EQ(ToQString(t), QString::fromUtf8("xJérôme Øster"));
    EXPECT_EQ(t.Decimals(), 3);
}

TEST(QText, NullAndEmptyTextsGiveEmptyTexts) {
    EXPECT_TRUE(ToQString(DString()).isEmpty());
    EXPECT_STREQ(ToDString(QString()).Text(), "");
}

}  // namespace
