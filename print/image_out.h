#pragma once
// The page renderer: draws one page of a form file ("FOM"), a print-data file
// ("DAT") or an embedded form ("SUBFORM") onto a painter. The preview paints
// on a QImage; printing paints on a QPrinter or a QPdfWriter (the printer's
// canvas: MESSAGE records count and the printer's corrections apply there).
#include <QImage>
#include <QPainter>

#include <istream>
#include <string>

// file is positioned at the first line of the page and is left after its "E"
// line. factorX / factorY: logical units per 1/10 mm; zoom: the zoom step by
// which logical units become device units (10 = 100 %); originX / originY:
// device offsets (0 for a page). Answers False when the page ended with an
// "E" line, True at the end of the file and when a record could not be
// drawn; then PrintEngine.DrawError holds the command and the message.
// The page's mapping is the painter's window and viewport (restored after
// the page); a caller moves or scales the page with the world transform.
bool ImageOut(const std::string& kind, std::istream& file, QPainter& canvas, int pixelsPerInch, double factorX,
              double factorY, int zoom, bool evenPage, int section, int originX, int originY);

// True for the painter of a printer or a PDF writer.
bool IsPrinterCanvas(const QPainter& canvas);

// True when the canvas can combine a picture with what lies below by AND
// (raster images; a printer or a PDF cannot).
bool CombinesByAnd(QPainter& canvas);

// Stretches a picture into the rectangle (device values), combining it with
// what lies below by AND where the device can (raster images); a PDF gets a
// plain copy. Failures are logged with tag, never raised.
void DrawDIB(QPainter& canvas, int left, int top, int right, int bottom, const std::string& tag, bool andMode,
             const QImage& picture);
