#include "print/big_hint_window.h"

#include "ui/fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QToolTip>
#include <QTranslator>

QString BigHintFontFamily()
{
    // The system font of the original is a Gothic; the proportional one is installed here.
    return MapWindowsFontName(QStringLiteral("ＭＳ Ｐゴシック"));
}

void InstallBigHintWindow()
{
    QFont font = QToolTip::font();
    font.setFamily(BigHintFontFamily());
    QToolTip::setFont(font);
}

void InstallQtJapaneseTexts()
{
    static QTranslator* translator = nullptr;
    if (translator) return;
    auto* t = new QTranslator(qApp);
    if (t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        translator = t;
    } else {
        delete t;
    }
}
