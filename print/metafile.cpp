#include "print/metafile.h"

#include "print/image_out.h"
#include "print/metafile_svg.h"

#include <QImage>
#include <QSvgRenderer>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::runtime_error Unreadable(const std::string& file, const std::string& reason)
{
    return std::runtime_error("画像ファイル<" + file + ">を読み込めませんでした（" + reason +
                              "）。画像ファイルを確かめてください。");
}

// The picture rendered at the canvas's own pixels over the part of target that
// the canvas shows, then combined with what lies below by AND.
void DrawByAnd(QPainter& canvas, QSvgRenderer& renderer, const QRectF& target)
{
    const QPaintDevice* device = canvas.device();
    const QRectF onDevice = canvas.combinedTransform().mapRect(target);
    const QRect pixels = (onDevice & QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    if (pixels.isEmpty()) return;
    QImage picture(pixels.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.translate(-pixels.topLeft());
    renderer.render(&p, onDevice);
    p.end();
    canvas.save();
    canvas.setWorldMatrixEnabled(false);
    canvas.setViewTransformEnabled(false);
    DrawDIB(canvas, pixels.left(), pixels.top(), pixels.right() + 1, pixels.bottom() + 1, "IMAGE", true, picture);
    canvas.restore();
}

}  // namespace

void DrawMetafile(QPainter& canvas, int left, int top, int right, int bottom, const std::string& file, bool emf,
                  bool andMode)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Unreadable(file, "ファイルを開けませんでした");
    std::ostringstream bytes;
    bytes << in.rdbuf();   // an empty file reads as no picture
    const MetafileSvg svg = emf ? EmfToSvg(bytes.str()) : WmfToSvg(bytes.str());
    if (!svg.Error.empty()) throw Unreadable(file, svg.Error);
    QSvgRenderer renderer(QByteArray::fromStdString(svg.Svg));
    if (!renderer.isValid()) throw Unreadable(file, "図形を描画できる形に変換できませんでした");
    const QRectF target(left, top, right - left, bottom - top);
    if (andMode && CombinesByAnd(canvas)) return DrawByAnd(canvas, renderer, target);
    canvas.save();
    canvas.setClipRect(target, Qt::IntersectClip);
    renderer.render(&canvas, target);
    canvas.restore();
}
