#pragma once
// Chart panels of CHART records. No part of this system supplies charts, so
// there is no chart source: a CHART record draws nothing and a saved preview
// gets no chart metafile.
#include <QPainter>
#include <QRect>
#include <string>

// Draws chart panel index into rect; False (nothing drawn) without a chart source.
bool PaintChart(QPainter& painter, const QRect& rect, int index);
// Saves chart panel 0 as a metafile; without a chart source nothing is written.
bool SaveChartMetafile(const std::string& fileName);
