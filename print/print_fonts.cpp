/*
 * Turns Windows font names into installed families for printing and lists the installed families
 * for the engine. PrintFont takes its family from PrintFontFamily, which looks for an IPA Mincho
 * font first and falls back on the screen's name mapping.
 */
#include "print/print_fonts.h"

#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

std::vector<std::string> Families(QFontDatabase::WritingSystem system)
{
    std::vector<std::string> out;
    for (const QString& f : QFontDatabase::families(system)) out.push_back(f.toStdString());
    return out;
}

}  // namespace

QString PrintFontFamily(const QString& windowsName)
{
    struct Mincho {
        const char* name;
        bool proportional;
    };
    static constexpr Mincho kMincho[] = {
        {"ＭＳ 明朝", false}, {"MS Mincho", false}, {"ＭＳ Ｐ明朝", true}, {"MS PMincho", true}};
    for (const Mincho& m : kMincho) {
        if (windowsName != QString::fromUtf8(m.name)) continue;
        const QStringList installed = QFontDatabase::families();
        // The first installed candidate wins. Fixed-pitch names prefer IPAMincho and proportional
        // ones IPAPMincho, but either takes the other width rather than leave Mincho.
        const QStringList candidates = m.proportional ? QStringList{"IPAPMincho", "IPA P明朝", "IPAMincho"}
                                                      : QStringList{"IPAMincho", "IPA明朝", "IPAPMincho"};
        for (const QString& family : candidates)
            if (installed.contains(family)) return family;
        break;   // no Mincho installed: the screen's mapping
    }
    return MapWindowsFontName(windowsName);
}

QFont PrintFont(const QString& windowsName, int pointSize)
{
    QFont font(PrintFontFamily(windowsName));
    // QFont does not accept point sizes of 0 or less, so these keep its default size.
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

FontFamilies InstalledFontFamilies()
{
    FontFamilies fonts;
    fonts.Installed = Families(QFontDatabase::Any);
    fonts.ShiftJis = Families(QFontDatabase::Japanese);
    fonts.Symbol = Families(QFontDatabase::Symbol);
    return fonts;
}
