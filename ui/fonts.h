#pragma once
// Japanese Windows font names, as form settings and operator settings spell
// them, mapped to the Japanese fonts installed here.
#include <QFont>
#include <QString>

// The installed family for a Windows font name ("ＭＳ Ｐゴシック" -> a proportional
// Gothic); other names come back unchanged.
QString MapWindowsFontName(const QString& name);
// Registers the Windows names as font substitutions, so that QFont("ＭＳ ゴシック")
// finds an installed font. Safe to call more than once.
void InstallJapaneseFontSubstitutions();
// A font of a Windows name and point size.
QFont WindowsFont(const QString& name, int pointSize);
