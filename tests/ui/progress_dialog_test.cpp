#include "ui/progress_dialog.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "tests/support/test_support.h"
#include "tests/ui/widget_test_util.h"

namespace {

struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Owner {
    QWidget form;
    Owner()
    {
        form.setWindowTitle(QStringLiteral("データ選択"));
        form.setGeometry(100, 120, 600, 400);
    }
};

TEST(ProgressDialog, WithoutCancelButtonControlsAreCentred)
{
    Owner o;
    ShowActive(o.form);
    TxAnimeProgressDialog dlg;
    dlg.SetCancelBtnShow(false);
    dlg.SetCaption(QStringLiteral("データの接続"));
    dlg.SetInfoLabel(QStringLiteral("会社データに接続しています..."));
    dlg.SetCommonAVI(aviFindFolder);
    dlg.Execute(&o.form);
    ASSERT_NE(dlg.Handle(), nullptr);
    TxProgressForm* w = dlg.Handle();
    EXPECT_EQ(w->CancelButton(), nullptr);
    EXPECT_EQ(w->Animation()->y(), 30);
    EXPECT_EQ(w->Label()->y(), 42);
    EXPECT_EQ(w->Label()->x(), 60);
    EXPECT_EQ(w->Label()->text(), QStringLiteral("会社データに接続しています..."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("データの接続"));
    EXPECT_TRUE(dlg.Showing);
    EXPECT_TRUE(dlg.AnimeActive());
    // Modeless over a disabled owner, centred on it.
    EXPECT_FALSE(o.form.isEnabled());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->x(), 100 + (600 - 380) / 2);
    EXPECT_EQ(w->y(), 120 + (400 - 100) / 2);
    SaveScreenshot(*w, QStringLiteral("progress_dialog"));
    dlg.SetLabelPosition(xlpBottom);
    EXPECT_EQ(w->Label()->pos(), QPoint(20, 70));
    dlg.CloseDialog();
    EXPECT_EQ(dlg.Handle(), nullptr);
    EXPECT_FALSE(dlg.Showing);
    EXPECT_TRUE(o.form.isEnabled());
}

TEST(ProgressDialog, CancelButtonSetsCancelled)
{
    Owner o;
    ShowActive(o.form);
    TxAnimeProgressDialog dlg;
    dlg.SetLabelPosition(xlpBottom);
    dlg.Execute(&o.form);
    TxProgressForm* w = dlg.Handle();
    ASSERT_NE(w->CancelButton(), nullptr);
    EXPECT_EQ(w->CancelButton()->geometry(), QRect(152, 67, 76, 23));
    EXPECT_EQ(w->CancelButton()->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(w->Animation()->pos(), QPoint(20, 16));
    EXPECT_EQ(w->Label()->pos(), QPoint(20, 52));
    EXPECT_FALSE(dlg.AnimeActive());   // no animation set
    EXPECT_FALSE(dlg.Cancelled);
    w->CancelButton()->click();
    EXPECT_TRUE(dlg.Cancelled);
    EXPECT_TRUE(dlg.Showing);   // the caller decides when to stop
    dlg.CloseDialog();
    EXPECT_TRUE(o.form.isEnabled());
    // A second run starts uncancelled.
    dlg.Execute(&o.form);
    EXPECT_FALSE(dlg.Cancelled);
    dlg.CloseDialog();
}

TEST(ProgressDialog, MissingAviFileIsDroppedAndCloseWithoutExecuteIsHarmless)
{
    TxAnimeProgressDialog dlg;
    dlg.CloseDialog();
    EXPECT_EQ(dlg.Handle(), nullptr);
    dlg.SetAviFile(QStringLiteral("/nonexistent/progress.avi"));
    EXPECT_EQ(dlg.AviFile(), QStringLiteral("/nonexistent/progress.avi"));   // only stored
    dlg.SetInfoLabel(QStringLiteral("待機中"));
    dlg.Execute(nullptr);   // no parent: topmost, nothing disabled
    EXPECT_TRUE(dlg.AviFile().isEmpty());
    EXPECT_FALSE(dlg.AnimeActive());
    EXPECT_TRUE(dlg.Handle()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dlg.Handle()->Label()->text(), QStringLiteral("待機中"));
    dlg.CloseDialog();

    hxtest::TempDir dir;
    const QString avi = QString::fromStdString(dir / "progress.avi");
    QFile f(avi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dlg.SetAviFile(avi);
    dlg.Execute(nullptr);
    EXPECT_EQ(dlg.AviFile(), avi);
    EXPECT_TRUE(dlg.AnimeActive());
    dlg.PlayAnimation(false);
    EXPECT_FALSE(dlg.AnimeActive());
    dlg.CloseDialog();
}

TEST(ProgressDialog, JobRunsModallyAndItsExceptionIsRaisedAgain)
{
    Owner o;
    ShowActive(o.form);
    TxAnimeProgressDialog dlg;
    int closed = 0;
    dlg.OnClose = [&] { ++closed; };
    QWidget* sender = nullptr;
    bool modal = false;
    dlg.OnShow = [&](QWidget* w) {
        sender = w;
        modal = w->isModal() && w->isVisible();
        dlg.SetInfoLabel(QStringLiteral("書き出し中"));
    };
    dlg.Execute(&o.form);
    EXPECT_NE(sender, nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(dlg.Handle(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(o.form.isEnabled());

    dlg.OnShow = [&](QWidget*) { throw JobError("ファイルを書き込めません"); };
    try {
        dlg.Execute(&o.form);
        FAIL() << "no exception";
    } catch (const JobError& e) {
        EXPECT_STREQ(e.what(), "ファイルを書き込めません");
        EXPECT_EQ(dlg.Handle(), nullptr);   // the window is gone before the exception arrives
    }
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(o.form.isEnabled());

    // Not an exception class at all: passes through unchanged too.
    dlg.OnShow = [](QWidget*) { throw 42; };
    EXPECT_THROW(dlg.Execute(&o.form), int);
    EXPECT_TRUE(o.form.isEnabled());
}

TEST(ProgressDialog, DestroyEnablesTheOwner)
{
    Owner o;
    ShowActive(o.form);
    {
        TxAnimeProgressDialog dlg;
        dlg.Execute(&o.form);
        EXPECT_FALSE(o.form.isEnabled());
    }
    EXPECT_TRUE(o.form.isEnabled());
}

}  // namespace
