/*
 * Looks Windows font names up in a fixed table that tells proportional names from fixed-pitch
 * ones, then takes the first family of the matching preference list that Qt reports as installed.
 * MapWindowsFontName does this work; the other two functions put its answer into Qt's substitution
 * table or into a ready QFont.
 */
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

struct FontMapping {
    const char* windowsName;
    bool proportional;
};

constexpr FontMapping kWindowsFonts[] = {
    {"ＭＳ Ｐゴシック", true}, {"MS PGothic", true}, {"ＭＳ ゴシック", false}, {"MS Gothic", false},
    {"MS UI Gothic", true}, {"ＭＳ Ｐ明朝", true}, {"MS PMincho", true}, {"ＭＳ 明朝", false},
    {"MS Mincho", false}, {"メイリオ", true}, {"Meiryo", true}, {"Meiryo UI", true},
    {"游ゴシック", true}, {"Yu Gothic", true}, {"Yu Gothic UI", true},
};

// Installed families to try, best first.
QStringList Candidates(bool proportional)
{
    if (proportional) return {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "IPAGothic", "IPAゴシック"};
    return {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "IPAPGothic"};
}

const FontMapping* Find(const QString& name)
{
    for (const FontMapping& m : kWindowsFonts)
        if (name == QString::fromUtf8(m.windowsName)) return &m;
    return nullptr;
}

}  // namespace

QString MapWindowsFontName(const QString& name)
{
    const FontMapping* m = Find(name);
    if (!m) return name;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : Candidates(m->proportional))
        if (installed.contains(family)) return family;
    // No candidate is installed, so Qt gets the name as it came.
    return name;
}

void InstallJapaneseFontSubstitutions()
{
    for (const FontMapping& m : kWindowsFonts) {
        const QString name = QString::fromUtf8(m.windowsName);
        const QString mapped = MapWindowsFontName(name);
        // An unchanged name would only be a substitute for itself.
        if (mapped != name) QFont::insertSubstitution(name, mapped);   // Qt keeps each substitute once
    }
}

QFont WindowsFont(const QString& name, int pointSize)
{
    QFont font(MapWindowsFontName(name));
    // setPointSize needs a positive value; zero or less keeps Qt's default size.
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}
