/*
 * Runs work off the window thread and keeps a wait dialog open meanwhile, unless the caller is on
 * another thread or such a dialog is already visible.
 */
#include "ui/wait_form.h"

#include "db/common/accrecord.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"

#include <QApplication>
#include <QThread>

bool WaitFormShowing()
{
    if (!qApp) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TxProgressForm*>(w) && w->isVisible()) return true;
    return false;
}

void RunUnderWaitForm(QWidget* parent, const std::string& caption, const std::string& line,
                      const std::function<void()>& work)
{
    if (!qApp || QThread::currentThread() != qApp->thread() || WaitFormShowing()) {
        offwindow::RunOffWindow(work);
        return;
    }
    TxAnimeProgressDialog wait;
    wait.SetCaption(Q(caption));
    wait.SetInfoLabel(Q(line));
    wait.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    wait.SetCancelBtnShow(false);
    wait.Execute(parent ? parent : QApplication::activeWindow());
    // Closes the dialog on leaving the scope, also by an exception. Declared after wait, it is
    // destroyed first, while the dialog still exists.
    struct Close {
        TxAnimeProgressDialog& dialog;
        ~Close() { dialog.CloseDialog(); }
    } close{wait};
    offwindow::RunOffWindow(work);
}
