/*
 * Draws a WMF or EMF picture by way of SVG, keeping recent conversions in a cache shared by all
 * calls; the SVG is parsed and rendered anew at each call. For AND on a canvas capable of it, the
 * drawing goes to an image first and then through DrawDIB; otherwise it is painted straight onto
 * the canvas. Conversion errors travel as text and become exceptions in DrawMetafile.
 */
#include "print/metafile.h"

#include "print/image_out.h"
#include "print/metafile_child.h"

#include <QImage>
#include <QSvgRenderer>

#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>

namespace {

// The last pictures converted (failures too), by path, size and time of
// change: the preview draws its page at every paint, each picture converted once.
class ConvertedPictures {
public:
    MetafileSvg Get(const std::string& file, bool emf)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        const auto changed = std::filesystem::last_write_time(file, ec);
        if (ec) return {{}, "ファイルを開けませんでした"};
        // Taken before the conversion: if the file changes meanwhile, the entry carries the old
        // size or time and the next call converts again.
        const Key key{file, emf, size, changed};
        {
            const std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->first == key) {
                    // A hit moves to the front, so the entry dropped from the back is the one
                    // unused for longest.
                    entries_.splice(entries_.begin(), entries_, it);
                    return it->second;
                }
        }
        // Converted without the lock, so hits on other pictures need not wait. Two threads may add
        // the same key twice; the lookup takes the first.
        MetafileSvg svg = ConvertMetafileApart(file, emf);
        if (svg.Svg.size() > kLargest) return svg;
        const std::lock_guard lock(mutex_);
        entries_.emplace_front(key, svg);
        if (entries_.size() > kEntries) entries_.pop_back();
        return svg;
    }

private:
    struct Key {
        std::string file;
        bool emf;
        std::uintmax_t size;
        std::filesystem::file_time_type changed;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kEntries = 8;
    static constexpr std::size_t kLargest = std::size_t{16} << 20;   // larger drawings are converted each time
    std::mutex mutex_;
    std::list<std::pair<Key, MetafileSvg>> entries_;
};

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
    // Limited to the device, then widened to whole pixels: edges 10.3 and 20.6 become 10 and 21.
    const QRect pixels = (onDevice & QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    if (pixels.isEmpty()) return;
    QImage picture(pixels.size(), QImage::Format_RGB32);
    // White has all colour bits set, so AND leaves what lies below unchanged wherever the drawing
    // paints nothing.
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.translate(-pixels.topLeft());
    renderer.render(&p, onDevice);
    p.end();
    canvas.save();
    // The rectangle is already in device pixels; the canvas's transforms would be applied a second
    // time.
    canvas.setWorldMatrixEnabled(false);
    canvas.setViewTransformEnabled(false);
    // QRect's right() is the last pixel inside: left 10 and width 5 give 14, so 1 is added for the
    // edge.
    DrawDIB(canvas, pixels.left(), pixels.top(), pixels.right() + 1, pixels.bottom() + 1, "IMAGE", true, picture);
    canvas.restore();
}

}  // namespace

void DrawMetafile(QPainter& canvas, int left, int top, int right, int bottom, const std::string& file, bool emf,
                  bool andMode)
{
    static ConvertedPictures converted;
    const MetafileSvg svg = converted.Get(file, emf);
    if (!svg.Error.empty()) throw Unreadable(file, svg.Error);
    QSvgRenderer renderer(QByteArray::fromStdString(svg.Svg));
    if (!renderer.isValid()) throw Unreadable(file, "図形を描画できる形に変換できませんでした");
    const QRectF target(left, top, right - left, bottom - top);
    if (andMode && CombinesByAnd(canvas)) return DrawByAnd(canvas, renderer, target);
    canvas.save();
    // Intersecting keeps a clip already set on the canvas in force.
    canvas.setClipRect(target, Qt::IntersectClip);
    renderer.render(&canvas, target);
    canvas.restore();
}
