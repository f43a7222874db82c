/*
 * Drives TBSDI, the base of the program's forms, through real widgets: what it sets up at
 * creation, what it does on the first and later shows, and how it treats keys, hints, closing,
 * placement and stored screen values. Each test starts with a Globals object, because the forms
 * read their settings from shared globals such as AccInf and SystemDef. Those must be set before a
 * form is created or shown, depending on when the form reads them. Small derived forms supply the
 * child controls, while fakes for the message box, date edit and value store record what the base
 * class asks of them.
 */
#include "ui/sdi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <map>

#include "db/common/accrecord.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "tests/ui/widget_test_util.h"
#include "ui/ex_date_edit.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"

namespace {

struct Recorded {
    std::string text;
    platform::MsgType type;
    unsigned buttons;
};

// Stands in for the message box: it records the request and returns the default answer for the
// buttons at once, so no modal dialog can block a test.
class RecordingHost : public platform::IDialogHost {
public:
    std::vector<Recorded> shown;
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        shown.push_back({text, type, buttons});
        return platform::DefaultResult(buttons);
    }
};

// Gives a test fresh globals and a recording dialog host. Declare it first in a test: locals are
// destroyed in reverse order, so the forms are then gone before the globals are reset and the old
// host returns.
struct Globals {
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<platform::IDialogHost> previous;
    Globals()
    {
        ResetAccRecordGlobals();
        previous = platform::SetDialogHost(host);
    }
    ~Globals()
    {
        platform::SetDialogHost(previous);
        ResetAccRecordGlobals();
        // Callbacks set by a test capture its locals by reference, so the hook must not outlive
        // the test.
        MenuHostProc = nullptr;
    }
};

// A derived form as the program's forms are built: controls, flags, FInitOK last.
class TTestForm : public TBSDI {
public:
    // With dialog false the form is the resizable kind; with initOk false it reports a failed
    // initialisation. The child controls belong to the form through their Qt parent, so the raw
    // pointers are never deleted here.
    explicit TTestForm(bool dialog = true, bool initOk = true) : TBSDI(nullptr, dialog)
    {
        setObjectName(QStringLiteral("TestForm"));
        setWindowTitle(QStringLiteral("テスト"));
        resize(400, 300);
        branch = new QLabel(QStringLiteral("本・支店設定"), this);
        branch->setGeometry(10, 10, 150, 20);
        edit = new QLineEdit(this);
        edit->setGeometry(10, 40, 150, 22);
        edit->setToolTip(QStringLiteral("会社名|会社の正式名称を入力します。"));
        other = new QLineEdit(this);
        other->setGeometry(10, 70, 150, 22);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(10, 100, 300, 60);
        btnClose = new TxPlButton(this);
        btnClose->setGeometry(300, 260, 75, 25);
        btnClose->CaptionA().SetCaption(QStringLiteral("閉じる"));
        connect(btnClose, &TxPlButton::clicked, this, [this] { ++clicks; });
        FHintMemo = memo;
        FCloseButton = btnClose;
        // Most tests put the form on the stack, where a close must only hide it; deleting it on
        // close would destroy it twice. FreedOnCloseUnlessKept turns this off for a form made with
        // new.
        FKeepOnClose = true;
        FInitOK = initOk;
    }
    void FormShowing() override { ++showings; }

    QLabel* branch;
    QLineEdit* edit;
    QLineEdit* other;
    QPlainTextEdit* memo;
    TxPlButton* btnClose;
    int clicks = 0;
    int showings = 0;
};

// Activation alone is not enough for the checks that follow: the short wait runs the event loop so
// that work queued by the show is done too.
void ShowAndSettle(QWidget& w)
{
    ShowActive(w);
    QTest::qWait(20);
}

}  // namespace

TEST(BaseForm, CreationDefaultsByBorderStyle)
{
    Globals g;
    SystemDef.ShowHint = 0;
    // The values differ from the expected ones on purpose, so the checks below prove that creating
    // a form rewrites the global date format.
    platform::FormatSettings().shortDateFormat = "yyyy-mm-dd";
    platform::FormatSettings().dateSeparator = '-';
    TBSDI dialog;
    EXPECT_EQ(platform::FormatSettings().shortDateFormat, "YYYY/MM/DD");
    EXPECT_EQ(platform::FormatSettings().dateSeparator, '/');
    EXPECT_FALSE(dialog.ShowHint);
    EXPECT_FALSE(dialog.FProcRireki || dialog.FIgnoreOtherProcesses || dialog.FFormSizeSave || dialog.FAccInfoRefresh ||
                 dialog.FActivateFlag || dialog.FMenuNotify || dialog.FInitOK || dialog.FShown || dialog.FKeepOnClose);
    EXPECT_TRUE(dialog.FPlaceAlways);
    EXPECT_TRUE(dialog.FFocusCloseButton);
    // Until AttachOwnerWindow is called, a form counts as its own owner window.
    EXPECT_EQ(dialog.FOwnerWnd.data(), &dialog);
    TBSDI sizable(nullptr, false);
    EXPECT_TRUE(sizable.FProcRireki && sizable.FIgnoreOtherProcesses && sizable.FFormSizeSave &&
                sizable.FAccInfoRefresh && sizable.FActivateFlag);
    EXPECT_FALSE(sizable.FMenuNotify);
    // Cells count from 0 and a quarter cell follows every three months, so the cell is (n - 1) +
    // (n - 1) / 3 in whole numbers: 4 gives 3 + 1 = 4 and 12 gives 11 + 3 = 14. Numbers outside 1
    // to 12 give 0.
    EXPECT_EQ(TBSDI::MonthToKikanCell(4), 4);
    EXPECT_EQ(TBSDI::MonthToKikanCell(12), 14);
    EXPECT_EQ(TBSDI::MonthToKikanCell(0), 0);
    EXPECT_EQ(TBSDI::MonthToKikanCell(13), 0);
}

TEST(BaseForm, FirstShowScalesAndRelabelsOnce)
{
    Globals g;
    AccInf.IryouKubun = 1;
    // The form's resolution grows with the operator's font against the base font: 96 * 12 / 10 =
    // 115.2, which becomes 116. These values must be in place before the first show, which does
    // the scaling.
    SystemDef.BaseFont.Size = 10;
    SystemDef.FontName = "ＭＳ Ｐゴシック";
    SystemDef.FontSize = 12;
    TTestForm f;
    f.ScalingScreenPpi = 96;
    ShowAndSettle(f);
    EXPECT_TRUE(f.FShown);
    EXPECT_EQ(f.branch->text(), QStringLiteral("施設設定"));
    EXPECT_EQ(FormPixelsPerInch(&f), 116);
    EXPECT_EQ(f.width(), 483);   // 400 at 116/96
    // Position and size are scaled by 116/96 and rounded: 10 gives 12, 40 gives 48, 150 gives 181
    // and 22 (26.58) gives 27.
    EXPECT_EQ(f.edit->geometry(), QRect(12, 48, 181, 27));
    EXPECT_EQ(f.showings, 1);
    // A second show neither scales nor relabels again.
    f.hide();
    // Puts a caption back that the first show would have replaced, so that a second relabelling
    // would be noticed.
    f.branch->setText(QStringLiteral("本・支店"));
    ShowAndSettle(f);
    EXPECT_EQ(f.width(), 483);
    EXPECT_EQ(f.branch->text(), QStringLiteral("本・支店"));
    // Unlike scaling and relabelling, FormShowing is called again on the second show.
    EXPECT_EQ(f.showings, 2);

    // Operator font 11: 106 pixels per inch; other data keeps its captions.
    AccInf.IryouKubun = 0;
    // The base size is still 10, so 96 * 11 / 10 = 105.6 becomes 106.
    SystemDef.FontSize = 11;
    TTestForm eleven;
    eleven.ScalingScreenPpi = 96;
    ShowAndSettle(eleven);
    EXPECT_EQ(FormPixelsPerInch(&eleven), 106);
    EXPECT_EQ(eleven.branch->text(), QStringLiteral("本・支店設定"));
}

TEST(BaseForm, EscAndF12)
{
    Globals g;
    TTestForm f;
    ShowAndSettle(f);
    f.other->setFocus();
    // F12 with Ctrl (or Shift) held does nothing.
    QTest::keyClick(f.other, Qt::Key_F12, Qt::ControlModifier);
    QTest::keyClick(f.other, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(f.clicks, 0);
    // F12 focuses the close button and clicks it, once.
    QTest::keyClick(f.other, Qt::Key_F12);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.btnClose);
    // With the flag off F12 still clicks the button, but the focus stays in the edit that had it.
    f.FFocusCloseButton = false;
    f.other->setFocus();
    QTest::keyClick(f.other, Qt::Key_F12);
    EXPECT_EQ(f.clicks, 2);
    EXPECT_EQ(QApplication::focusWidget(), f.other);
    // A disabled or hidden close button: nothing.
    f.btnClose->setEnabled(false);
    QTest::keyClick(f.other, Qt::Key_F12);
    f.btnClose->setEnabled(true);
    f.btnClose->hide();
    QTest::keyClick(f.other, Qt::Key_F12);
    EXPECT_EQ(f.clicks, 2);
    EXPECT_TRUE(f.isVisible());
    // Esc with Ctrl does nothing; Esc alone closes the dialog with result 2.
    QTest::keyClick(f.other, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(f.other, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), 2);

    // A resizable form: Esc does nothing, F12 closes it.
    TTestForm sizable(false);
    // A resizable form is created with these flags on; they are switched off to keep the test to
    // the keys alone.
    sizable.FProcRireki = sizable.FFormSizeSave = sizable.FAccInfoRefresh = false;
    ShowAndSettle(sizable);
    sizable.other->setFocus();
    QTest::keyClick(sizable.other, Qt::Key_Escape);
    EXPECT_TRUE(sizable.isVisible());
    QTest::keyClick(sizable.other, Qt::Key_F12);
    EXPECT_FALSE(sizable.isVisible());
    // The close button is not clicked here: on a resizable form F12 closes the window directly.
    EXPECT_EQ(sizable.clicks, 0);
    EXPECT_TRUE(g.host->shown.empty());
}

TEST(BaseForm, HintMemoFollowsFocusAndHintsFollowTheSetting)
{
    Globals g;
    TTestForm f;
    ShowAndSettle(f);
    f.edit->setFocus();
    // A tooltip of the form "short|long" puts only the part after the bar into the memo. Without a
    // bar the whole text is shown, and an empty tooltip clears the memo.
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("会社の正式名称を入力します。"));
    f.other->setToolTip(QStringLiteral("全体のヒント"));
    f.other->setFocus();
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("全体のヒント"));
    f.edit->setToolTip(QString());
    f.edit->setFocus();
    EXPECT_TRUE(f.memo->toPlainText().isEmpty());
    TBSDI::ShowControlHint(nullptr, f.memo);   // nothing
    EXPECT_TRUE(f.memo->toPlainText().isEmpty());

    // Tooltips are shown only when the operator wants hints.
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), f.edit->mapToGlobal(QPoint(1, 1)));
    f.ShowHint = false;
    // A result of true means the filter swallowed the event, so no tooltip appears. The call goes
    // through QObject, where eventFilter is public, and still reaches the form's override.
    EXPECT_TRUE(static_cast<QObject&>(f).eventFilter(f.edit, &tip));
    f.ShowHint = true;
    EXPECT_FALSE(static_cast<QObject&>(f).eventFilter(f.edit, &tip));
}

TEST(BaseForm, FailedInitialisationShowsTheBoxAndCloses)
{
    Globals g;
    TTestForm f(true, false);
    f.show();
    // Gives the event loop time to show the box and close the form. ShowAndSettle is not used
    // because it requires the window to become active, and this one goes away again.
    QTest::qWait(50);
    ASSERT_EQ(g.host->shown.size(), 1u);
    EXPECT_EQ(g.host->shown[0].text, "テスト画面の初期化に失敗しました。\r処理を終了します。");
    EXPECT_EQ(g.host->shown[0].type, platform::MsgType::Error);
    EXPECT_EQ(g.host->shown[0].buttons, static_cast<unsigned>(platform::mbYes));
    EXPECT_FALSE(f.isVisible());
    // The FormShowing hook must not run for a form whose initialisation failed.
    EXPECT_EQ(f.showings, 0);
}

TEST(BaseForm, MenuHostTalkOnShow)
{
    Globals g;
    std::vector<std::pair<int, std::string>> calls;
    int openProcesses = 0;
    // Plays the menu program: it logs the calls and answers code 10 with the number chosen by the
    // test, and other codes with 0.
    MenuHostProc = [&](int code, const std::string& text) {
        calls.emplace_back(code, text);
        return code == 10 ? openProcesses : 0;
    };
    {
        TTestForm f;
        f.FMenuNotify = true;
        ShowAndSettle(f);
        // The answer 0 to code 10 lets the talk go on with codes 11 and 4, in this order.
        EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{10, ""}, {11, "SelvaneMenu"}, {4, ""}}));
        EXPECT_TRUE(f.FMenuNotify);
    }
    calls.clear();
    openProcesses = 2;
    {
        TTestForm f;
        f.FMenuNotify = true;
        ShowAndSettle(f);
        // An answer of 2 to code 10 ends the talk after that one call, and the form clears
        // FMenuNotify for itself.
        EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{10, ""}}));
        EXPECT_FALSE(f.FMenuNotify);
    }
    calls.clear();
    {
        TTestForm quiet;   // FMenuNotify off: no talk
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowAndSettle(quiet);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);   // the cursor is back to the default
    }
}

namespace {

// A plain widget that also implements IEraDateEdit, so the form can only recognise it by that
// interface. The start value 99 for eras shows whether SetGengoTable was called at all.
class FakeDateEdit : public QWidget, public IEraDateEdit {
public:
    using QWidget::QWidget;
    void SetEraDisplay(bool era) override { this->era = era; }
    void SetGengoTable(const TGengoArray& t) override { eras = t.size(); }
    bool era = false;
    std::size_t eras = 99;
};

class KikanForm : public TBSDI {
public:
    // The panels and the date edit must exist before SetupKikanPanels, which fills them from the
    // globals. The move flag is set before that call too, since it decides how far the preset
    // period reaches.
    explicit KikanForm(bool move)
    {
        p16 = new TxKikanPanel16(this);
        p16->setObjectName(QStringLiteral("KikanPanel16"));
        p16->SetKikanMove(move);
        p12 = new TxKikanPanel12(this);
        p12->setObjectName(QStringLiteral("KikanPanel12"));
        p12->SetKikanMove(move);
        p4 = new TxKikanPanel4(this);
        p4->setObjectName(QStringLiteral("KikanPanel4"));
        date = new FakeDateEdit(this);
        SetupKikanPanels();
        FInitOK = true;
    }
    TxKikanPanel16* p16;
    TxKikanPanel12* p12;
    TxKikanPanel4* p4;
    FakeDateEdit* date;
};

}  // namespace

TEST(BaseForm, PeriodPanelsAndDateEditsFromTheCompany)
{
    Globals g;
    AccInf.KISHU = platform::EncodeDate(2024, 4, 1);
    AccInf.KIMATU = platform::EncodeDate(2025, 3, 31);
    AccInf.KAISI = AccInf.KISHU;
    AccInf.SIME = 99;
    AccInf.KAISINO = 5;
    SystemDef.UseWareki = 1;
    GengoTable = {{"令和", "R", platform::EncodeDate(2019, 5, 1), 2019}};
    KikanForm moving(true);
    // KAISINO 5 is used as it is on the 16-cell panel. The 12-cell panel has no quarter cells, and
    // one lies before cell 5, so its start is 5 - 1 = 4. With moving allowed, the period runs to
    // the last cell: 15 and 11.
    EXPECT_EQ(moving.p16->Stno(), 5);
    EXPECT_EQ(moving.p16->Edno(), 15);
    EXPECT_EQ(moving.p12->Stno(), 4);
    EXPECT_EQ(moving.p12->Edno(), 11);
    EXPECT_EQ(moving.p4->Model().FiscalStart(), AccInf.KISHU);
    EXPECT_EQ(moving.p16->Model().FiscalStart(), AccInf.KISHU);
    EXPECT_TRUE(moving.date->era);
    EXPECT_EQ(moving.date->eras, 1u);

    SystemDef.UseWareki = 0;
    // Without moving, start and end are the same cell: 5 on the 16-cell panel and 4 on the 12-cell
    // one.
    KikanForm single(false);
    EXPECT_EQ(single.p16->Stno(), 5);
    EXPECT_EQ(single.p16->Edno(), 5);
    EXPECT_EQ(single.p12->Edno(), 4);
    EXPECT_FALSE(single.date->era);
    GengoTable.clear();
}

namespace {

class DateEditForm : public TBSDI {
public:
    // The date is set before SetupKikanPanels, so the tests also show that switching the era
    // display keeps the date.
    DateEditForm()
    {
        date = new THalvexExDateEdit(this);
        date->SetDateTime(platform::EncodeDate(2024, 6, 1));
        SetupKikanPanels();
        FInitOK = true;
    }
    THalvexExDateEdit* date;
};

}  // namespace

TEST(BaseForm, DateEditsFollowTheOperatorsEraSetting)
{
    Globals g;
    GengoTable = DefaultGengoArray();
    SystemDef.UseWareki = 1;
    DateEditForm era;
    ShowAndSettle(era);
    // isVisible is true only when the parents are shown as well, so the form has to be on screen
    // before this check.
    EXPECT_TRUE(era.date->EraCombo()->isVisible());
    EXPECT_EQ(era.date->EraCombo()->currentText(), QStringLiteral("令和"));
    // The era year counts its first year as 1: 2024 - 2019 + 1 = 6.
    EXPECT_EQ(era.date->Field(dpYear)->text(), QStringLiteral("6"));
    EXPECT_TRUE(era.date->Model().UseWarekiTable);

    SystemDef.UseWareki = 0;
    DateEditForm western;
    ShowAndSettle(western);
    EXPECT_FALSE(western.date->EraCombo()->isVisible());
    EXPECT_EQ(western.date->Field(dpYear)->text(), QStringLiteral("2024"));
    EXPECT_EQ(western.date->Field(dpYear)->maxLength(), 4);
    GengoTable.clear();
}

TEST(BaseForm, FreedOnCloseUnlessKept)
{
    Globals g;
    // QPointer turns null when the form is destroyed, which is how the test sees the deletion
    // without touching freed memory.
    QPointer<TTestForm> freed = new TTestForm;
    freed->FKeepOnClose = false;
    ShowAndSettle(*freed);
    freed->close();
    // A deletion put off with deleteLater waits for the event loop, so the pending deletions are
    // carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());

    QPointer<TTestForm> kept = new TTestForm;
    ShowAndSettle(*kept);
    kept->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(kept->isVisible());
    // A kept form is only hidden by close, so the test still owns it and has to delete it.
    delete kept.data();
}

TEST(BaseForm, PlacementOnTheMainForm)
{
    Globals g;
    QWidget main;
    main.setGeometry(100, 100, 800, 600);
    SetApplicationMainForm(&main);
    TTestForm f;
    f.resize(400, 300);
    // The main form hidden: kind 2 centres on the screen when shown.
    f.SetFormPosition(0, 0, 0, 0, 2);
    ShowAndSettle(f);
    const QRect screen = f.screen()->geometry();
    // Compared in steps of ten pixels, because window frames and rounding can move the centre a
    // little.
    EXPECT_EQ(f.frameGeometry().center().x() / 10, screen.center().x() / 10);
    f.hide();
    main.show();
    // With the main form visible, the same kind 2 centres on it instead, and the hidden form is
    // moved at once, without another show.
    f.SetFormPosition(0, 0, 0, 0, 2);
    const QRect m = main.frameGeometry();
    EXPECT_EQ(f.pos(), QPoint(m.x() + (m.width() - f.frameGeometry().width()) / 2,
                              m.y() + (m.height() - f.frameGeometry().height()) / 2));
    // The main form is a local of this test, so its registration must end before it is destroyed.
    SetApplicationMainForm(nullptr);
    QString shot = SaveScreenshot(f, QStringLiteral("base_form"));
    EXPECT_FALSE(shot.isEmpty());
}

namespace {

// Keeps the values in a map owned by the test. A form gets its own store from the factory, so only
// the shared map lets one form read what another saved. A screen without an entry yields an empty
// string.
class FakeGamenStore : public IGamenKeyValue {
public:
    explicit FakeGamenStore(std::map<std::string, std::string>& saved) : saved_(saved) {}
    void FukugenValue(const std::string& screen, std::string& values) override
    {
        auto it = saved_.find(screen);
        values = it == saved_.end() ? std::string() : it->second;
    }
    void HozonValue(const std::string& screen, const std::string& values) override { saved_[screen] = values; }

private:
    std::map<std::string, std::string>& saved_;
};

}  // namespace

TEST(BaseForm, ScreenValuesUnderTheFormsName)
{
    Globals g;
    std::map<std::string, std::string> saved;
    // The factory has to be set before the forms are created, as they already hold their store
    // after construction.
    auto previous = SetGamenKeyValueFactory([&saved] { return std::make_unique<FakeGamenStore>(saved); });
    {
        TTestForm f;
        ASSERT_TRUE(f.FGamenKeyValue);
        // Reading a screen that was never saved must replace the old value with an empty one, not
        // leave it.
        f.FGamenValue = "stale";
        f.GetGamenValue();
        EXPECT_EQ(f.FGamenValue, "");
        f.FGamenValue = "PRINT=1,COPIES=2";
        f.PutGamenValue();
        // The key is the form's object name, which TTestForm sets to TestForm.
        EXPECT_EQ(saved, (std::map<std::string, std::string>{{"TestForm", "PRINT=1,COPIES=2"}}));
        TTestForm next;
        next.GetGamenValue();
        EXPECT_EQ(next.FGamenValue, "PRINT=1,COPIES=2");
    }
    SetGamenKeyValueFactory(std::move(previous));
    TTestForm without;   // no store: the form keeps no values
    EXPECT_FALSE(without.FGamenKeyValue);
    // Even without a store, a read empties the value instead of leaving the old one.
    without.FGamenValue = "x";
    without.GetGamenValue();
    EXPECT_EQ(without.FGamenValue, "");
}

TEST(BaseForm, CompanySettingsRefreshedOnTheFirstShowOnly)
{
    Globals g;
    int refreshes = 0;
    // The callback counts in a local variable, so the previous one is put back at the end of the
    // test.
    auto previous = SetAccInfoRefreshProc([&] { ++refreshes; });
    TTestForm f;
    f.FAccInfoRefresh = true;
    ShowAndSettle(f);
    f.hide();
    ShowAndSettle(f);
    EXPECT_EQ(refreshes, 1);
    // TTestForm is a dialog by default, and dialogs start with FAccInfoRefresh off, so the count
    // stays at 1.
    TTestForm off;
    ShowAndSettle(off);
    EXPECT_EQ(refreshes, 1);
    SetAccInfoRefreshProc(std::move(previous));
}

TEST(BaseForm, AttachOwnerWindow)
{
    Globals g;
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("データ選択"));
    TTestForm f;
    f.AttachOwnerWindow(&owner);
    EXPECT_EQ(f.FOwnerWnd.data(), &owner);
    EXPECT_EQ(f.FOwnerCaption, QStringLiteral("データ選択"));
    EXPECT_EQ(f.parentWidget(), &owner);
    // The form becomes a child of the owner but must keep its window flag; otherwise it would be
    // drawn inside the owner.
    EXPECT_TRUE(f.isWindow());
    // Only FOwnerWnd changes to null; the Qt parent set by the first call stays.
    f.AttachOwnerWindow(nullptr);   // no window: only remembered
    EXPECT_EQ(f.FOwnerWnd.data(), nullptr);
    EXPECT_EQ(f.parentWidget(), &owner);
    f.setParent(nullptr);
}

TEST(BaseForm, ResizableFormsShiftTheirControlsToTheFrame)
{
    Globals g;
    // The offset is subtracted from the left position of the form's direct children at the first
    // show, so all controls are created before it.
    SystemDef.ShiftOffset = 4;
    TTestForm sizable(false);
    sizable.FProcRireki = sizable.FFormSizeSave = sizable.FAccInfoRefresh = false;
    auto* box = new QGroupBox(&sizable);
    box->setGeometry(200, 10, 150, 80);
    auto* inBox = new QLabel(QStringLiteral("期間"), box);
    inBox->move(10, 20);
    auto* fixed = new QFrame(&sizable);
    fixed->setObjectName(QStringLiteral("pnlSwkInA"));
    fixed->setGeometry(200, 100, 150, 80);
    auto* inFixed = new QLabel(QStringLiteral("仕訳"), fixed);
    inFixed->move(10, 20);
    auto* left = new QFrame(&sizable);
    left->setProperty("Align", QStringLiteral("alLeft"));
    left->setGeometry(0, 0, 50, 300);
    auto* nearEdge = new QLabel(QStringLiteral("端"), &sizable);
    nearEdge->move(2, 200);
    ShowAndSettle(sizable);
    // 10 - 4 = 6, and the two containers go from 200 to 196. Their labels stay at 10, since a
    // child's position is relative to its container and moves along with it.
    EXPECT_EQ(sizable.edit->x(), 6);
    EXPECT_EQ(box->x(), 196);
    EXPECT_EQ(inBox->x(), 10);
    EXPECT_EQ(fixed->x(), 196);
    EXPECT_EQ(inFixed->x(), 10);
    EXPECT_EQ(left->x(), 0);
    // A control aligned to the left stays at 0 and gives up the offset from its width: 50 - 4 =
    // 46.
    EXPECT_EQ(left->width(), 46);
    // 2 - 4 would be negative, so the position stops at 0.
    EXPECT_EQ(nearEdge->x(), 0);

    TTestForm dialog;   // dialogs are left alone
    ShowAndSettle(dialog);
    EXPECT_EQ(dialog.edit->x(), 10);
}
