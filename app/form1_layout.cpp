// The wizard's five pages laid out (introduction, data set, period, output
// file, summary), their texts, and what the tests read back from them.
#include "app/form1.h"
#include "app/form1_detail.h"

#include "db/common/string_utils.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "ui/fonts.h"
#include "ui/xwizard.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableWidget>

#include <iterator>

namespace form1detail {

void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines)
{
    QStringList l;
    for (const std::string& s : lines) l << Q(s);
    memo->setPlainText(l.join('\n'));
}

}  // namespace form1detail

using form1detail::SetLines;

namespace {

QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y, int w = 690, int h = 20)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// A memo without a frame that shows text only.
QPlainTextEdit* PlaceMemo(QWidget* parent, int x, int y, int w, int h)
{
    auto* m = new QPlainTextEdit(parent);
    m->setGeometry(x, y, w, h);
    m->setFrameShape(QFrame::NoFrame);
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setFocusPolicy(Qt::NoFocus);
    return m;
}

// The wizard's push buttons as the desktop the forms come from draws them:
// the one with the focus shows a dotted focus rectangle inside its frame
// besides the default frame (the style alone draws the two alike).
class TFocusFrameStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
        painter->save();
        QPen pen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(4, 4, -5, -5));
        painter->restore();
    }
};

}  // namespace

void TForm1::BuildPages()
{
    Wizard1 = new TxWizard(this);
    Wizard1->setGeometry(0, 0, 769, 489);
    for (const char* caption : {"page1", "page2", "page3", "page4", "page5"}) Wizard1->AddPage(caption);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 492, 755, 4);
    Button1 = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    Button2 = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setGeometry(474, 506, 88, 26);
    Button2->setGeometry(562, 506, 88, 26);
    btnCancel->setGeometry(670, 506, 88, 26);
    Button2->setDefault(true);   // drawn as the button that Enter presses

    Wizard1->NextButtonCap = QStringLiteral("次へ(&N) >");
    Wizard1->NextButtonFinCap = QStringLiteral("完了(&F)");
    Wizard1->BackButtonCap = QStringLiteral("< 戻る(&B)");
    Wizard1->SetNextButton(Button2);
    Wizard1->SetBackButton(Button1);
    Wizard1->OnNextClicking = [this](QObject* s, bool f, bool& allow) { Wizard1NextClicking(s, f, allow); };
    Wizard1->OnNextClick = [this](QObject* s, bool f) { Wizard1NextClick(s, f); };
    Wizard1->OnPageChanged = [this](QObject* s) { Wizard1PageChanged(s); };
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // page1: introduction on a panel that takes no input.
    QWidget* p1 = Wizard1->PageByCaption("page1");
    auto* panel1 = new QWidget(p1);
    panel1->setGeometry(0, 0, 769, 489);
    panel1->setEnabled(false);
    Memo1a = PlaceMemo(panel1, 40, 40, 690, 24);
    Memo1a->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); color: palette(window-text); }"));
    Memo1b = PlaceMemo(panel1, 40, 90, 690, 300);
    Memo1b->setStyleSheet(QStringLiteral("QPlainTextEdit { color: palette(window-text); }"));

    // page2: the data set.
    QWidget* p2 = Wizard1->PageByCaption("page2");
    Label2a = PlaceLabel(p2, QString(), 40, 40);
    btnDataSentaku = new TxPlButton(p2);
    btnDataSentaku->CaptionA().SetCaption(QStringLiteral("データ選択を開く"));
    btnDataSentaku->setGeometry(40, 76, 160, 32);
    connect(btnDataSentaku, &TxPlButton::clicked, this, [this] { btnDataSentakuClick(); });
    listDataInfo = new QTableWidget(0, 2, p2);
    listDataInfo->setGeometry(40, 124, 415, 150);
    listDataInfo->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("内容")});
    listDataInfo->verticalHeader()->hide();
    listDataInfo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->setTabKeyNavigation(false);   // Tab goes on to the wizard's buttons
    Label2c = PlaceLabel(p2, QStringLiteral("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"), 40, 440);

    // page3: the period.
    QWidget* p3 = Wizard1->PageByCaption("page3");
    Label3a = PlaceLabel(p3, QStringLiteral("計算条件を指定してください。"), 40, 40);
    GroupBox3a = new QGroupBox(QStringLiteral("計算対象期間"), p3);
    GroupBox3a->setGeometry(40, 76, 690, 76);
    xKikanPanel3a = new TxKikanPanel16(GroupBox3a);
    xKikanPanel3a->setGeometry(16, 30, 658, 30);
    xKikanPanel3a->SetBackColor(hxcolor::clNavy);
    xKikanPanel3a->SetKBDMOUSE(true);
    xKikanPanel3a->setFocusPolicy(Qt::StrongFocus);
    connect(xKikanPanel3a, &TxKikanPanelBase::mouseUp, this, [this] { xKikanPanel3aMouseUp(); });
    GroupBox3b = new QGroupBox(QStringLiteral("消費税計算区分"), p3);
    GroupBox3b->setGeometry(40, 168, 690, 60);
    RadioButton3a = new QRadioButton(QStringLiteral("税込み"), GroupBox3b);
    RadioButton3a->setGeometry(16, 26, 100, 22);
    RadioButton3b = new QRadioButton(QStringLiteral("税抜き"), GroupBox3b);
    RadioButton3b->setGeometry(130, 26, 100, 22);
    Label3b = PlaceLabel(p3, QStringLiteral("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"), 40, 440);

    // page4: the output file.
    QWidget* p4 = Wizard1->PageByCaption("page4");
    Label4a = PlaceLabel(p4, QString(), 40, 40);
    GroupBox4a = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), p4);
    GroupBox4a->setGeometry(40, 76, 690, 70);
    Edit4a = new QLineEdit(GroupBox4a);
    Edit4a->setGeometry(16, 30, 570, 24);
    BitBtn4a = new QPushButton(QStringLiteral("参照"), GroupBox4a);
    BitBtn4a->setGeometry(596, 29, 78, 26);
    BitBtn4a->setFocusPolicy(Qt::StrongFocus);   // reachable by Tab, after the file box
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });
    Label4b = PlaceLabel(p4, QStringLiteral("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"), 40, 440);

    // page5: summary and finish.
    QWidget* p5 = Wizard1->PageByCaption("page5");
    Memo5a = PlaceMemo(p5, 40, 30, 690, 44);
    Memo5a->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); }"));
    SetLines(Memo5a, {"以上で設定が完了しました。", "内容を確認し、よろしければ[完了]をクリックしてください。"});
    Memo5b = new QPlainTextEdit(p5);
    Memo5b->setGeometry(40, 84, 690, 380);
    Memo5b->setReadOnly(true);
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo5b->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = WindowsFont(QStringLiteral("ＭＳ ゴシック"), 9);
    fixed.setPixelSize(12);
    fixed.setStyleHint(QFont::TypeWriter);
    Memo5b->setFont(fixed);

    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);

    // Tab (and Enter in the period box, which moves on as Tab) goes through a
    // page's controls between 戻る and 次へ: from a page's last control to 次へ.
    QWidget* const chain[] = {Button1, btnDataSentaku, listDataInfo, xKikanPanel3a, RadioButton3a, RadioButton3b,
                              Edit4a, BitBtn4a, Memo5b, Button2, btnCancel};
    for (std::size_t i = 1; i < std::size(chain); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    auto* focusFrames = new TFocusFrameStyle;
    focusFrames->setParent(this);   // made after the buttons: it goes after them
    for (QPushButton* b : findChildren<QPushButton*>()) b->setStyle(focusFrames);
    // As on the desktop the forms come from: the push button with the focus,
    // however it got it, draws the focus and the default frame (Enter presses
    // it); with the focus elsewhere the default frame is 次へ's (Enter goes on).
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now || now->window() != this) return;
            auto* focused = qobject_cast<QPushButton*>(now);
            QPushButton* frame = focused ? focused : Button2;
            for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(b == frame);
            if (focused) {
                setAttribute(Qt::WA_KeyboardFocusChange);
                focused->update();
            }
        });
}

void TForm1::SetPageTexts()
{
    const std::string& product = Export->ProgramName;
    const std::string& target = Export->TargetName;
    if (callerGiven_)
        SetLines(Memo1a, {FormatText("『%s』から『%s』へデータの連動を行います。", product.c_str(), target.c_str())});
    else
        SetLines(Memo1a, {FormatText("『%s』から『%s』へデータを連動させるための中間ファイルを作成します。", product.c_str(), target.c_str())});
    SetLines(Memo1b, {FormatText("『%s』が起動している場合は終了してください。", product.c_str()), "", "", "", "", "",
                      "作成を始めるには[次へ]をクリックしてください。"});
    Label2a->setText(QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!callerGiven_) Label4a->setText(Q(FormatText("連動先となる『%s』で使用する中間ファイルを指定します。", target.c_str())));
}

std::vector<std::string> TForm1::SummaryLines() const
{
    std::vector<std::string> out;
    for (const QString& l : Memo5b->toPlainText().split('\n')) out.push_back(l.toStdString());
    return out;
}

std::vector<std::string> TForm1::DataInfoRows() const
{
    std::vector<std::string> out;
    for (int r = 0; r < listDataInfo->rowCount(); ++r) {
        const QTableWidgetItem* k = listDataInfo->item(r, 0);
        const QTableWidgetItem* v = listDataInfo->item(r, 1);
        out.push_back((k ? k->text() : QString()).toStdString() + "=" + (v ? v->text() : QString()).toStdString());
    }
    return out;
}
