/*
 * Checks that Windows font names resolve to the IPA fonts, both by direct mapping and through Qt's
 * substitution table; the QFontInfo checks need those fonts installed.
 */
#include "ui/fonts.h"

#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

TEST(WindowsFonts, JapaneseNamesMapToInstalledFonts)
{
    EXPECT_EQ(MapWindowsFontName(QStringLiteral("ＭＳ Ｐゴシック")), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(MapWindowsFontName(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
    EXPECT_EQ(MapWindowsFontName(QStringLiteral("Arial")), QStringLiteral("Arial"));
    InstallJapaneseFontSubstitutions();
    // Installing twice must leave one entry; Qt keeps substitutes in lower case, hence
    // "ipagothic".
    InstallJapaneseFontSubstitutions();
    EXPECT_EQ(QFont::substitutes(QStringLiteral("ＭＳ ゴシック")).count(QStringLiteral("ipagothic")), 1);
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ ゴシック"))).family(), QStringLiteral("IPAGothic"));
    const QFont f = WindowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(f.pointSize(), 9);
}
