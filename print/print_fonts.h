#pragma once
// Fonts of printed pages: Windows font names mapped to installed families,
// the Mincho names to the IPA Mincho fonts (the screen maps them to Gothic),
// and the installed families as the engine's font lists.
#include "print/model/engine_state.h"

#include <QFont>
#include <QString>

// The installed family a print record's font name stands for.
QString PrintFontFamily(const QString& windowsName);
QFont PrintFont(const QString& windowsName, int pointSize);
// The installed families from Qt's font database: all of them, the Japanese
// ones (Shift-JIS) and the symbol fonts. Qt's fonts carry no Windows code
// page, so the East-European and OEM lists stay empty.
FontFamilies InstalledFontFamilies();
