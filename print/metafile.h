#pragma once
// WMF and EMF pictures of IMAGE records, drawn through their SVG form.
#include <QPainter>

#include <string>

// Stretches the metafile picture of file (an EMF when emf, else a WMF) into
// the logical rectangle left, top, right, bottom (right and bottom edges left
// out), clipped to it. andMode combines it with what lies below by AND where
// the canvas can (raster images); elsewhere the picture is drawn over it.
// Throws std::runtime_error with a Japanese message when the picture cannot
// be read.
void DrawMetafile(QPainter& canvas, int left, int top, int right, int bottom, const std::string& file, bool emf,
                  bool andMode);
