#pragma once
// TxPlButton: the framework's owner-drawn push button. A vertical gradation or
// a flat colour, an optional bitmap or icon, one or two caption lines with
// their own alignment (including characters spread evenly), five frame styles
// and a focus mark. A click passes ModalResult to the dialog that holds it.
#include "ui/model/colors.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

class QShortcut;
class TxPlButton;

enum class TxPlBtnAlignment { taCenter, taLeft, taRight, taEven };
enum class TxPlButtonStyle { bsNormal, bsFlat, bsFlatNoFrame, bsRoundRect, bsRoundRectNoFrame };
enum class TxPlBtnFrameType { bffFlat, bffEtched, bffBump };

// One caption line; every change repaints the owning button.
class TxPlBtnCaption {
public:
    explicit TxPlBtnCaption(TxPlButton* owner) : owner_(owner) {}
    TxPlBtnCaption(const TxPlBtnCaption&) = delete;
    TxPlBtnCaption& operator=(const TxPlBtnCaption&) = delete;
    void Assign(const TxPlBtnCaption& other);

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& v);
    TxPlBtnAlignment Alignment() const { return alignment_; }
    void SetAlignment(TxPlBtnAlignment v);
    int Left() const { return left_; }
    void SetLeft(int v);
    int Right() const { return right_; }
    void SetRight(int v);

private:
    void Changed();
    TxPlButton* owner_;
    QString caption_;
    TxPlBtnAlignment alignment_ = TxPlBtnAlignment::taCenter;
    int left_ = 0, right_ = 0;
};

// A picture that is a bitmap, an icon or something else (which a button does not keep).
struct TxPlPicture {
    enum class Kind { None, Bitmap, Icon, Other };
    Kind kind = Kind::None;
    QImage bitmap;
    QIcon icon;
    QSize iconSize;

    static TxPlPicture FromBitmap(const QImage& image);
    static TxPlPicture FromIcon(const QIcon& icon, QSize size);
    // The kind follows the file's format: "bmp" a bitmap, "ico" an icon, others Other.
    static TxPlPicture LoadFromFile(const QString& path);
    bool Empty() const { return kind == Kind::None; }
    QSize Size() const;
};

class TxPlBtnImage {
public:
    explicit TxPlBtnImage(TxPlButton* owner) : owner_(owner) {}
    TxPlBtnImage(const TxPlBtnImage&) = delete;
    TxPlBtnImage& operator=(const TxPlBtnImage&) = delete;
    void Assign(const TxPlBtnImage& other);

    const TxPlPicture& Picture() const { return picture_; }
    // Keeps a bitmap or an icon; anything else clears the picture.
    void SetPicture(const TxPlPicture& picture);
    int Left() const { return left_; }
    void SetLeft(int v);          // also turns HorzCenter off
    int Top() const { return top_; }
    void SetTop(int v);           // also turns VertCenter off
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool TransParent() const { return transParent_; }
    void SetTransParent(bool v);
    bool VertCenter() const { return vertCenter_; }
    void SetVertCenter(bool v);
    bool HorzCenter() const { return horzCenter_; }
    void SetHorzCenter(bool v);

private:
    friend class TxPlButton;
    void Changed();
    TxPlButton* owner_;
    TxPlPicture picture_;
    int left_ = 10, top_ = 0;
    bool visible_ = true, transParent_ = false, vertCenter_ = true, horzCenter_ = false;
};

class TxPlButton : public QWidget {
    Q_OBJECT
public:
    explicit TxPlButton(QWidget* parent = nullptr);
    ~TxPlButton() override;

    TxPlButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TxPlButtonStyle v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v);
    bool Gradation() const { return gradation_; }
    void SetGradation(bool v);    // on also turns ParentColor off
    TColorRGB GradBeginColor() const { return gradBegin_; }
    void SetGradBeginColor(TColorRGB v);
    TColorRGB GradEndColor() const { return gradEnd_; }
    void SetGradEndColor(TColorRGB v);
    bool HasFocus() const { return hasFocus_; }
    void SetHasFocus(bool v);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int v) { modalResult_ = v; }
    TxPlBtnImage& Image() { return image_; }
    void SetImage(const TxPlBtnImage& v) { image_.Assign(v); }
    TxPlBtnCaption& CaptionA() { return captionA_; }
    TxPlBtnCaption& CaptionB() { return captionB_; }
    void SetCaptionA(const TxPlBtnCaption& v) { captionA_.Assign(v); }
    void SetCaptionB(const TxPlBtnCaption& v) { captionB_.Assign(v); }
    int CaptionLineSpace() const { return captionLineSpace_; }
    void SetCaptionLineSpace(int v);
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int v);    // also turns CaptionVertCenter off
    bool CaptionVertCenter() const { return captionVertCenter_; }
    void SetCaptionVertCenter(bool v);
    TxPlBtnFrameType FlatFrameType() const { return flatFrameType_; }
    void SetFlatFrameType(TxPlBtnFrameType v);
    // The flat colour of the body (without Gradation).
    TColorRGB Color() const { return color_; }
    void SetColor(TColorRGB v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    bool Pressed() const { return pressed_; }

    // The click of a mouse release inside or of a dialog key.
    void Click();
    // Something answers a click: a handler of clicked() or a modal result.
    bool HasClickHandler() const;

    QSize sizeHint() const override { return {75, 26}; }

signals:
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseEnter(Qt::KeyboardModifiers shift, int x, int y);
    void mouseLeave(Qt::KeyboardModifiers shift, int x, int y);
    void entered();
    void exited();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class TxPlBtnCaption;
    friend class TxPlBtnImage;
    void DrawCaption(class QPainter& p, const TxPlBtnCaption& caption, int y);
    void DrawFrame(class QPainter& p);
    void DrawFocusMark(class QPainter& p);
    void UpdateRegion();
    void UpdateFocusPolicy();
    QColor BodyColor() const;
    void EscapePressed();

    TxPlBtnCaption captionA_{this}, captionB_{this};
    TxPlBtnImage image_{this};
    TxPlButtonStyle buttonStyle_ = TxPlButtonStyle::bsNormal;
    TxPlBtnFrameType flatFrameType_ = TxPlBtnFrameType::bffFlat;
    bool cancel_ = false, gradation_ = true, hasFocus_ = true, captionVertCenter_ = true;
    bool parentColor_ = false, tabStop_ = true, pressed_ = false, parented_ = false;
    bool armed_ = false;   // a left press on the button, waiting for its release
    TColorRGB gradBegin_ = 0xFFFFFF, gradEnd_ = 0xC0C0C0, color_ = hxcolor::clBtnFace;
    int modalResult_ = 0, captionLineSpace_ = 4, captionTop_ = 0;
    QShortcut* escape_ = nullptr;
};
