#include "print/big_hint_window.h"

#include "ui/fonts.h"

#include <QApplication>
#include <QToolTip>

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
