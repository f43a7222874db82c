#pragma once
// Conversions between the program's UTF-8 strings and colour values and Qt's.
#include "ui/model/colors.h"

#include <QColor>
#include <QString>

#include <string>

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// A colour given as 0xRRGGBB, opaque.
inline QColor Rgb(TColorRGB c) { return QColor::fromRgb(static_cast<QRgb>(c | 0xFF000000u)); }
