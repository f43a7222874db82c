/*
 * Draws a push button from stored settings and turns mouse, keyboard and shortcut input into
 * clicks. Setters for the look store a value and request a repaint; paintEvent reads them all and
 * paints body, image, captions, frame and focus mark in that order, so later parts cover earlier
 * ones. armed_ decides whether a mouse release clicks, pressed_ how the button looks. A left
 * release inside, plain Enter and Escape lead to Click, which gives the modal result to the dialog
 * before it emits clicked().
 */
#include "ui/xplbutton.h"

#include <QMetaMethod>

#include "ui/model/plbutton_layout.h"
#include "ui/qt_convert.h"

#include <QBitmap>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>

namespace {

// Halved to 5 where used, since Qt takes radii. Mask and round frame share it, so the outline
// follows the cut.
constexpr int kCornerDiameter = 10;

// Two one-pixel lines of an edge: top and left in tl, bottom and right in br.
void EdgeLines(QPainter& p, const QRect& r, TColorRGB tl, TColorRGB br)
{
    // The tl lines stop one pixel short, so br owns the top right and bottom left corners. For
    // 75x26 at the origin the top line covers columns 0 to 73 and the right line column 74.
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    p.setPen(Rgb(tl));
    p.drawLine(x1, y1, x2 - 1, y1);
    p.drawLine(x1, y1, x1, y2 - 1);
    p.setPen(Rgb(br));
    p.drawLine(x1, y2, x2, y2);
    p.drawLine(x2, y1, x2, y2);
}

void FrameRect(QPainter& p, const QRect& r, TColorRGB c)
{
    p.setPen(Rgb(c));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the QRect's size, so 75x26 is shrunk to 74x25 to
    // keep the last lines on column 74 and row 25.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

QPen DottedPen(TColorRGB c)
{
    QPen pen(Rgb(c));
    pen.setWidth(0);
    pen.setDashPattern({1.0, 1.0});
    return pen;
}

}  // namespace

// ---- caption line ----

void TxPlBtnCaption::Changed()
{
    if (owner_) owner_->update();
}

// owner_ is not copied: the target keeps repainting its own button. Direct assignment makes one
// repaint request out of four changes.
void TxPlBtnCaption::Assign(const TxPlBtnCaption& other)
{
    caption_ = other.caption_;
    alignment_ = other.alignment_;
    left_ = other.left_;
    right_ = other.right_;
    Changed();
}

void TxPlBtnCaption::SetCaption(const QString& v)
{
    if (caption_ == v) return;
    caption_ = v;
    Changed();
}

void TxPlBtnCaption::SetAlignment(TxPlBtnAlignment v)
{
    if (alignment_ == v) return;
    alignment_ = v;
    Changed();
}

void TxPlBtnCaption::SetLeft(int v)
{
    if (left_ == v) return;
    left_ = v;
    Changed();
}

void TxPlBtnCaption::SetRight(int v)
{
    if (right_ == v) return;
    right_ = v;
    Changed();
}

// ---- picture and image ----

TxPlPicture TxPlPicture::FromBitmap(const QImage& image)
{
    TxPlPicture p;
    if (!image.isNull()) {
        p.kind = Kind::Bitmap;
        p.bitmap = image;
    }
    return p;
}

TxPlPicture TxPlPicture::FromIcon(const QIcon& icon, QSize size)
{
    TxPlPicture p;
    if (!icon.isNull()) {
        p.kind = Kind::Icon;
        p.icon = icon;
        p.iconSize = size.isValid() ? size : QSize(32, 32);
    }
    return p;
}

TxPlPicture TxPlPicture::LoadFromFile(const QString& path)
{
    QImageReader reader(path);
    // Asked before read(), since the reader may report no format once the image has been consumed.
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    TxPlPicture p;
    if (image.isNull()) return p;
    if (format == "bmp") return FromBitmap(image);
    // The icon loads from the path, so it may hold several sizes; the decoded image supplies just
    // the size to draw at.
    if (format == "ico") return FromIcon(QIcon(path), image.size());
    p.kind = Kind::Other;
    p.bitmap = image;
    return p;
}

QSize TxPlPicture::Size() const
{
    switch (kind) {
    case Kind::Bitmap:
    case Kind::Other: return bitmap.size();
    case Kind::Icon: return iconSize;
    case Kind::None: break;
    }
    return {};
}

void TxPlBtnImage::Changed()
{
    if (owner_) owner_->update();
}

void TxPlBtnImage::Assign(const TxPlBtnImage& other)
{
    picture_ = other.picture_;
    left_ = other.left_;
    top_ = other.top_;
    visible_ = other.visible_;
    transParent_ = other.transParent_;
    vertCenter_ = other.vertCenter_;
    horzCenter_ = other.horzCenter_;
    Changed();
}

void TxPlBtnImage::SetPicture(const TxPlPicture& picture)
{
    picture_ = picture;
    if (picture_.kind != TxPlPicture::Kind::Bitmap && picture_.kind != TxPlPicture::Kind::Icon) {
        picture_ = TxPlPicture{};
        return;
    }
    Changed();
}

void TxPlBtnImage::SetLeft(int v)
{
    // No test for an equal value: the same number must still end the centring, or the next paint
    // would overwrite left_.
    left_ = v;
    horzCenter_ = false;
    Changed();
}

void TxPlBtnImage::SetTop(int v)
{
    top_ = v;
    vertCenter_ = false;
    Changed();
}

void TxPlBtnImage::SetVisible(bool v)
{
    if (visible_ == v) return;
    visible_ = v;
    Changed();
}

void TxPlBtnImage::SetTransParent(bool v)
{
    if (transParent_ == v) return;
    transParent_ = v;
    Changed();
}

void TxPlBtnImage::SetVertCenter(bool v)
{
    if (vertCenter_ == v) return;
    vertCenter_ = v;
    // Switching off needs no repaint: top_ still holds the centred position stored by the last
    // paint, so the image stays put.
    if (v) Changed();
}

void TxPlBtnImage::SetHorzCenter(bool v)
{
    if (horzCenter_ == v) return;
    horzCenter_ = v;
    if (v) Changed();
}

// ---- button ----

TxPlButton::TxPlButton(QWidget* parent)
    : QWidget(parent)
{
    parented_ = parent != nullptr;
    resize(75, 26);
    setAttribute(Qt::WA_Hover, false);
    UpdateFocusPolicy();
}

TxPlButton::~TxPlButton() = default;

void TxPlButton::SetButtonStyle(TxPlButtonStyle v)
{
    buttonStyle_ = v;
    UpdateRegion();
    update();
}

void TxPlButton::SetCancel(bool v)
{
    if (cancel_ == v) return;
    cancel_ = v;
    // The shortcut exists only while Cancel is on. WindowShortcut lets it fire wherever the focus
    // sits in the window, so EscapePressed checks the button's own state.
    if (v && !escape_) {
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape_->setContext(Qt::WindowShortcut);
        connect(escape_, &QShortcut::activated, this, &TxPlButton::EscapePressed);
    } else if (!v && escape_) {
        delete escape_;
        escape_ = nullptr;
    }
}

void TxPlButton::SetGradation(bool v)
{
    if (gradation_ == v) return;
    gradation_ = v;
    if (v) parentColor_ = false;
    update();
}

void TxPlButton::SetGradBeginColor(TColorRGB v)
{
    if (gradBegin_ == v) return;
    gradBegin_ = v;
    update();
}

void TxPlButton::SetGradEndColor(TColorRGB v)
{
    if (gradEnd_ == v) return;
    gradEnd_ = v;
    update();
}

void TxPlButton::SetHasFocus(bool v)
{
    if (hasFocus_ == v) return;
    hasFocus_ = v;
    UpdateFocusPolicy();
    update();
}

void TxPlButton::SetCaptionLineSpace(int v)
{
    if (captionLineSpace_ == v) return;
    captionLineSpace_ = v;
    update();
}

void TxPlButton::SetCaptionTop(int v)
{
    captionTop_ = v;
    captionVertCenter_ = false;
    update();
}

void TxPlButton::SetCaptionVertCenter(bool v)
{
    if (captionVertCenter_ == v) return;
    captionVertCenter_ = v;
    if (v) update();
}

void TxPlButton::SetFlatFrameType(TxPlBtnFrameType v)
{
    if (flatFrameType_ == v) return;
    flatFrameType_ = v;
    update();
}

void TxPlButton::SetColor(TColorRGB v)
{
    // An equal value must still pass while the parent's colour is in use, to end that mode. The
    // colour shows only with gradation_ off.
    if (color_ == v && !parentColor_) return;
    color_ = v;
    parentColor_ = false;
    update();
}

void TxPlButton::SetParentColor(bool v)
{
    if (parentColor_ == v) return;
    parentColor_ = v;
    update();
}

void TxPlButton::SetTabStop(bool v)
{
    if (tabStop_ == v) return;
    tabStop_ = v;
    UpdateFocusPolicy();
}

void TxPlButton::UpdateFocusPolicy()
{
    // hasFocus_ is a setting, whether the button may take focus at all, not QWidget's live
    // hasFocus(). With it on, tabStop_ chooses between Tab plus click and click alone.
    if (!hasFocus_)
        setFocusPolicy(Qt::NoFocus);
    else
        setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
}

void TxPlButton::UpdateRegion()
{
    if (buttonStyle_ == TxPlButtonStyle::bsRoundRect || buttonStyle_ == TxPlButtonStyle::bsRoundRectNoFrame) {
        QPainterPath path;
        // One pixel larger than the widget, so the right and bottom corners are cut a pixel
        // further out. The mask depends on size and style, so a change of either must rebuild it.
        path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), kCornerDiameter / 2.0, kCornerDiameter / 2.0);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

QColor TxPlButton::BodyColor() const
{
    if (parentColor_ && parentWidget()) return parentWidget()->palette().color(QPalette::Window);
    return Rgb(color_);
}

void TxPlButton::Click()
{
    // A handler of clicked() may delete the button or the dialog, so both are guarded and tested
    // after the signal. pressed_ is cleared first, so repaints during a handler show the button
    // up.
    QPointer<TxPlButton> self(this);
    pressed_ = false;
    // The dialog closes after the click event, so that a handler may still
    // keep it open by setting its result back to 0.
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(window());
    if (dialog) dialog->setResult(modalResult_);
    emit clicked();
    if (!self) return;
    // A modal result of 0 leaves the dialog open. isVisible() skips a dialog that a handler has
    // already closed, so it is not finished twice.
    if (dialog && dialog->result() != 0 && dialog->isModal() && dialog->isVisible())
        dialog->done(dialog->result());
    update();
}

bool TxPlButton::HasClickHandler() const
{
    return modalResult_ != 0 || isSignalConnected(QMetaMethod::fromSignal(&TxPlButton::clicked));
}

void TxPlButton::EscapePressed()
{
    if (cancel_ && hasFocus_ && isEnabled() && isVisible()) Click();
}

bool TxPlButton::event(QEvent* e)
{
    // Runs once, at the first parent of a button created without one, and makes the object name
    // the first caption. So set the name before the parent, and a different caption after it.
    if (e->type() == QEvent::ParentChange && !parented_ && parentWidget()) {
        parented_ = true;
        captionA_.SetCaption(objectName());
    }
    if (e->type() == QEvent::PaletteChange && parentColor_) update();
    return QWidget::event(e);
}

void TxPlButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UpdateRegion();
}

void TxPlButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    const bool pressedLook = pressed_ && hasFocus_;

    // 1. body
    if (gradation_) {
        for (int y = 0; y < h; ++y) {
            p.setPen(Rgb(plbutton::GradationLine(gradBegin_, gradEnd_, y, h)));
            p.drawLine(0, y, w - 1, y);
        }
    } else {
        p.fillRect(rect(), BodyColor());
    }

    // 2. image
    if (image_.visible_ && !image_.picture_.Empty()) {
        const QSize ps = image_.picture_.Size();
        // Written to the fields directly, because SetTop and SetLeft would end the centring and
        // request another paint. Top() thus reports the centred place after painting. Height 26
        // with a picture 16 high gives 5; 32 high gives -3, clipped at both ends.
        if (image_.vertCenter_) image_.top_ = (h - ps.height()) / 2;
        if (image_.horzCenter_) image_.left_ = (w - ps.width()) / 2;
        const TxPlPicture& pic = image_.picture_;
        if (pic.kind == TxPlPicture::Kind::Bitmap && image_.transParent_) {
            QPixmap pm = QPixmap::fromImage(pic.bitmap);
            // The bottom left pixel sets the transparent colour: a 16x16 bitmap is read at (0,
            // 15). This branch applies neither the pressed shift nor the disabled look.
            const QColor key = pic.bitmap.pixelColor(0, pic.bitmap.height() - 1);
            pm.setMask(pm.createMaskFromColor(key, Qt::MaskInColor));
            p.drawPixmap(image_.left_, image_.top_, pm);
        } else {
            const int off = pressedLook ? 1 : 0;
            const bool disabledLook = !isEnabled() && hasFocus_;
            QPixmap pm = pic.kind == TxPlPicture::Kind::Icon
                ? pic.icon.pixmap(pic.iconSize, disabledLook ? QIcon::Disabled : QIcon::Normal)
                : QPixmap::fromImage(pic.bitmap);
            // An icon picks its disabled pixmap by mode; a bitmap has no modes, so the style
            // generates one.
            if (disabledLook && pic.kind == TxPlPicture::Kind::Bitmap) {
                QStyleOption opt;
                opt.initFrom(this);
                pm = style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
            }
            p.drawPixmap(image_.left_ + off, image_.top_ + off, pm);
        }
    }

    // 3.-5. caption lines
    p.setFont(font());
    const QFontMetrics fm(font());
    // Both lines share the widget's font, hence the same height twice. DrawCaption adds the
    // pressed shift to these tops.
    const plbutton::CaptionTops tops = plbutton::CaptionLineTops(
        h, fm.height(), fm.height(), captionLineSpace_, captionA_.Caption().isEmpty(),
        captionB_.Caption().isEmpty(), captionVertCenter_, captionTop_);
    DrawCaption(p, captionA_, tops.first);
    DrawCaption(p, captionB_, tops.second);

    // 6. frame, 7. focus mark
    DrawFrame(p);
    if (hasFocus() && hasFocus_) DrawFocusMark(p);
}

void TxPlButton::DrawCaption(QPainter& p, const TxPlBtnCaption& caption, int y)
{
    const QString& text = caption.Caption();
    if (text.isEmpty()) return;
    const QFontMetrics fm(p.font());
    const int w = width();
    // UCS-4 counts a surrogate pair as one character, so taEven does not split it into two
    // undrawable halves.
    const QList<uint> chars = text.toUcs4();
    TxPlBtnAlignment align = caption.Alignment();
    if (align == TxPlBtnAlignment::taEven && chars.size() == 1) align = TxPlBtnAlignment::taCenter;

    // Left edges of the runs of text to write.
    std::vector<std::pair<int, QString>> runs;
    const int textWidth = fm.horizontalAdvance(text);
    // With w 75, no indents and text 30 wide, taRight starts at 75 - 2 - 30 = 43 and taCenter at
    // 37 - 15 = 22.
    switch (align) {
    case TxPlBtnAlignment::taLeft: runs.emplace_back(caption.Left() + 2, text); break;
    case TxPlBtnAlignment::taRight: runs.emplace_back(w - caption.Right() - 2 - textWidth, text); break;
    case TxPlBtnAlignment::taCenter: runs.emplace_back(w / 2 - textWidth / 2, text); break;
    case TxPlBtnAlignment::taEven: {
        std::vector<int> widths;
        QStringList parts;
        for (uint c : chars) {
            const QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            parts << s;
            widths.push_back(fm.horizontalAdvance(s));
        }
        // The 4 is a two-pixel margin on each side: width 75 without indents leaves 71, starting
        // at x = 2.
        const int room = w - caption.Right() - caption.Left() - 4;
        const std::vector<int> xs = plbutton::EvenSpreadX(caption.Left() + 2, room, widths, textWidth);
        // Indexes parts by position, so EvenSpreadX must not return more entries than there are
        // characters.
        for (size_t i = 0; i < xs.size(); ++i) runs.emplace_back(xs[i], parts[static_cast<int>(i)]);
        break;
    }
    }

    const int off = pressed_ && hasFocus_ ? 1 : 0;
    const int baseline = y + off + fm.ascent();
    auto write = [&](int dx, const QColor& color) {
        p.setPen(color);
        for (const auto& [x, s] : runs) p.drawText(x + off + dx, baseline + dx, s);
    };
    if (!isEnabled()) {
        if (hasFocus_) {
            // The light copy lies one pixel right and down and must come first, or it would cover
            // the dark text.
            write(1, Rgb(hxcolor::clBtnHighlight));   // engraved look
            write(0, Rgb(hxcolor::clBtnShadow));
        } else {
            write(0, Rgb(hxcolor::clGrayText));
        }
    } else {
        // The fixed Active group keeps the text colour the same when the window is inactive.
        write(0, palette().color(QPalette::Active, QPalette::ButtonText));
    }
}

void TxPlButton::DrawFrame(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    const QRect r = rect();
    switch (buttonStyle_) {
    case TxPlButtonStyle::bsNormal:
        if (pressed_) {
            FrameRect(p, r, hxcolor::clBtnShadow);
            FrameRect(p, r.adjusted(1, 1, -1, -1), 0x808080);
        } else {
            EdgeLines(p, r, hxcolor::cl3DLight, hxcolor::cl3DDkShadow);
            EdgeLines(p, r.adjusted(1, 1, -1, -1), hxcolor::clBtnHighlight, hxcolor::clBtnShadow);
        }
        break;
    case TxPlButtonStyle::bsFlat:
        switch (flatFrameType_) {
        case TxPlBtnFrameType::bffFlat: FrameRect(p, r, hxcolor::clBtnShadow); break;
        case TxPlBtnFrameType::bffEtched:
            // Two rings lit from opposite sides: the outer looks sunken and the inner raised,
            // which makes a groove. bffBump reverses this into a ridge.
            EdgeLines(p, r, hxcolor::clBtnShadow, hxcolor::clBtnHighlight);
            EdgeLines(p, r.adjusted(1, 1, -1, -1), hxcolor::clBtnHighlight, hxcolor::clBtnShadow);
            break;
        case TxPlBtnFrameType::bffBump:
            EdgeLines(p, r, hxcolor::cl3DLight, hxcolor::cl3DDkShadow);
            EdgeLines(p, r.adjusted(1, 1, -1, -1), hxcolor::clBtnShadow, hxcolor::clBtnHighlight);
            break;
        }
        break;
    case TxPlButtonStyle::bsRoundRect:
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Rgb(0x757575));
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), kCornerDiameter / 2.0, kCornerDiameter / 2.0);
        break;
    case TxPlButtonStyle::bsFlatNoFrame:
    case TxPlButtonStyle::bsRoundRectNoFrame: break;
    }
}

void TxPlButton::DrawFocusMark(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    if (buttonStyle_ == TxPlButtonStyle::bsRoundRect || buttonStyle_ == TxPlButtonStyle::bsRoundRectNoFrame) {
        p.setPen(DottedPen(0x202020));
        p.drawRoundedRect(QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3)), 4, 4);
        return;
    }
    QRect r = rect().adjusted(3, 3, -3, -3);
    if (buttonStyle_ == TxPlButtonStyle::bsFlat) {
        // On a button 75 wide the mark spans columns 3 to 71; bffBump extends it to 72, bffEtched
        // pulls it in to 70.
        if (flatFrameType_ == TxPlBtnFrameType::bffBump) r.adjust(0, 0, 1, 1);
        else if (flatFrameType_ == TxPlBtnFrameType::bffEtched) r.adjust(0, 0, -1, -1);
    }
    p.setPen(DottedPen(hxcolor::clBlack));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TxPlButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (hasFocus_) setFocus(Qt::MouseFocusReason);
        pressed_ = true;
        // leaveEvent clears pressed_ but not armed_, so a press that leaves the button and returns
        // still clicks on release.
        armed_ = true;
        update();
    }
    const QPoint pos = e->position().toPoint();
    emit mouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TxPlButton::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<TxPlButton> self(this);
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // Copied and cleared before Click, because a handler may run its own event loop and must
        // not find a stale press. A release outside, or without a press here, gives no click but
        // still emits mouseUp.
        const bool armed = armed_;
        armed_ = false;
        if (armed && rect().contains(pos)) Click();
        // Click may have deleted the button; from then on no member or signal may be touched.
        if (!self) return;
        pressed_ = false;
        update();
    }
    emit mouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TxPlButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const bool shiftHeld = (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
        // Accepted in both cases, so the key does not travel on to the dialog, where Enter would
        // press a default button.
        e->accept();
        if (!shiftHeld && hasFocus_) {
            Click();
        } else {
            emit clicked();   // the click event alone, without the modal result
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

void TxPlButton::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        pressed_ = false;
        update();
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TxPlButton::enterEvent(QEnterEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit mouseEnter(Qt::NoModifier, pos.x(), pos.y());
    if (armed_) update();
    QWidget::enterEvent(e);
}

void TxPlButton::leaveEvent(QEvent* e)
{
    // A leave event carries no position, so the global cursor position is mapped into the button's
    // coordinates.
    const QPoint pos = mapFromGlobal(QCursor::pos());
    emit mouseLeave(Qt::NoModifier, pos.x(), pos.y());
    pressed_ = false;
    update();
    QWidget::leaveEvent(e);
}

void TxPlButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (!hasFocus_) return;
    emit entered();
    update();
}

void TxPlButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (!hasFocus_) return;
    emit exited();
    update();
}

void TxPlButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
    QWidget::changeEvent(e);
}
