#pragma once
// The program's tooltip: the print engine's hint window, whose font is the
// system font (mapped to the installed Japanese Gothic), for every tooltip.
#include <QString>

// Installs the tooltip style once (a QApplication must exist); safe to call again.
void InstallBigHintWindow();
// The family the tooltips use.
QString BigHintFontFamily();
