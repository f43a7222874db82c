/*
 * Both chart calls ignore their arguments, produce nothing and return false.
 */
#include "print/charts.h"

bool PaintChart(QPainter&, const QRect&, int)
{
    return false;
}

bool SaveChartMetafile(const std::string&)
{
    return false;
}
