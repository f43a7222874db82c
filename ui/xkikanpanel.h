#pragma once
// Period panels: a row of small cells, one per accounting period of the
// company's fiscal year, in which the user selects a range with the mouse or
// the arrow keys. The cells, their texts, states and colours come from
// KikanPanelModel; these widgets draw them and feed mouse, keys and focus in.
#include "platform/datetime.h"
#include "ui/model/kikan_panel_model.h"

#include <QFrame>

// One cell: its colours and text as the model holds them. Mouse input goes to the panel.
class TxKikanCell : public QWidget {
    Q_OBJECT
public:
    explicit TxKikanCell(QWidget* parent);
    void SetLook(const QString& text, TColorRGB back, TColorRGB font);
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString text_;
    TColorRGB back_ = 0, font_ = 0;
};

class TxKikanPanelBase : public QFrame {
    Q_OBJECT
public:
    const KikanPanelModel& Model() const { return model_; }
    TxKikanCell* CellWidget(int i) const { return cells_.value(i); }

    int Stno() const { return model_.Stno(); }
    void SetStno(int v);
    int Edno() const { return model_.Edno(); }
    void SetEdno(int v);
    bool KikanMove() const { return model_.KikanMove(); }
    void SetKikanMove(bool v);
    bool KBDMOUSE() const { return model_.KBDMOUSE(); }
    void SetKBDMOUSE(bool v) { model_.SetKBDMOUSE(v); }
    TColorRGB BackColor() const { return model_.BackColor(); }
    void SetBackColor(TColorRGB v);
    TColorRGB FontColor() const { return model_.FontColor(); }
    void SetFontColor(TColorRGB v);

    void SetKikanDates(TDateTime fiscalStart, TDateTime fiscalEnd, TDateTime dataStart, int closingDay);

signals:
    // The panel's own mouse events (a cell's events end in these) and its double click.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void doubleClicked();

protected:
    TxKikanPanelBase(KikanPanelModel::Kind kind, QSize size, QWidget* parent);
    void Sync();

    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    KikanPanelModel model_;

private:
    void SetFrameColor(TColorRGB c);
    void PressCell(QMouseEvent* e);
    QList<TxKikanCell*> cells_;
    int pressCell_ = -1;
    bool resizing_ = false;
};

// Closed periods (Kakutei) shown in their own colours; the 16- and 12-cell panels have them.
class TxKikanPanelKakutei : public TxKikanPanelBase {
    Q_OBJECT
public:
    int LastNo() const { return model_.LastNo(); }
    bool KakuteiMode() const { return model_.KakuteiMode(); }
    void SetKakuteiMode(bool v);
    int KakuteiMNo() const { return model_.KakuteiMNo(); }
    void SetKakuteiMNo(int v);
    TColorRGB KakuteiBackColor() const { return model_.KakuteiBackColor(); }
    void SetKakuteiBackColor(TColorRGB v);
    TColorRGB KakuteiFontColor() const { return model_.KakuteiFontColor(); }
    void SetKakuteiFontColor(TColorRGB v);

protected:
    using TxKikanPanelBase::TxKikanPanelBase;
};

class TxKikanPanel16 : public TxKikanPanelKakutei {
    Q_OBJECT
public:
    explicit TxKikanPanel16(QWidget* parent = nullptr);
    bool KESSAN() const { return model_.KESSAN(); }
    void SetKESSAN(bool v);
    TColorRGB DisabelColor() const { return model_.DisabelColor(); }
    void SetDisabelColor(TColorRGB v) { model_.SetDisabelColor(v); }
    int StMonthNo() const { return model_.StMonthNo(); }
    int EdMonthNo() const { return model_.EdMonthNo(); }
};

class TxKikanPanel12 : public TxKikanPanelKakutei {
    Q_OBJECT
public:
    explicit TxKikanPanel12(QWidget* parent = nullptr);
    int StMonNo() const { return model_.StMonthNo(); }
    int EdMonNo() const { return model_.EdMonthNo(); }
};

class TxKikanPanel4 : public TxKikanPanelBase {
    Q_OBJECT
public:
    explicit TxKikanPanel4(QWidget* parent = nullptr);
    int BtnCnt() const { return model_.BtnCnt(); }
    void SetBtnCnt(int v);
};
