// The wizard's finish: the export runs on a worker thread while the window
// keeps its event loop, and its outcome decides the result for the caller.
#include "app/form1.h"
#include "app/form1_detail.h"

#include "db/data_module.h"
#include "ui/off_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_convert.h"
#include "platform/dialogs.h"
#include "platform/system_error_text.h"

#include <QApplication>

using form1detail::OutputFileProblem;

void TForm1::Wizard1NextClick(QObject*, bool finalState)
{
    if (!finalState) return;
    // A folder that went away or cannot be written stops Finish before any work.
    const std::string problem = OutputFileProblem(Export->ExportFile, "完了");
    if (!problem.empty()) {
        platform::MessageDlg(problem, platform::MsgType::Warning, platform::mbOK);
        return;
    }
    xAnimeProgressDialog1->SetCaption(QStringLiteral("連動データの作成中"));
    xAnimeProgressDialog1->SetInfoLabel(QStringLiteral("連動データの作成中です…"));
    xAnimeProgressDialog1->SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    xAnimeProgressDialog1->SetCancelBtnShow(false);
    xAnimeProgressDialog1->Execute(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 0;
    try {
        result = RunExport();
    } catch (const std::exception& ex) {
        xAnimeProgressDialog1->CloseDialog();
        QApplication::restoreOverrideCursor();
        // As the application's exception handler: shown, the wizard stays.
        platform::MessageDlg(ex.what(), platform::MsgType::Error, platform::mbOK);
        return;
    }
    xAnimeProgressDialog1->CloseDialog();
    QApplication::restoreOverrideCursor();
    if (result == 1) {
        if (!callerGiven_)
            platform::MessageDlg("中間ファイルが作成されました。\r", platform::MsgType::Information, platform::mbOK);
        ResultCode = 0;
        CloseForm();
    } else if (result == 3) {
        ResultCode = 1;
    } else if (result == 4) {
        platform::MessageDlg("中間ファイルの作成に失敗しました。\r", platform::MsgType::Error, platform::mbOK);
        ResultCode = 2;
        CloseForm();
    }
}

int TForm1::RunExport()
{
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    try {
        // The database work, the calculation and the save run off the window's thread.
        exporting_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{exporting_};
        offwindow::RunOffWindow([&] {
            Export->WriteSystemNode(doc);
            Export->WriteBasicNode(doc);
            Export->WriteDataNode(doc);
            doc.SaveToFile(Export->ExportFile);
        });
        fileWritten_ = true;
        return 1;
    } catch (const EXmlSaveError& e) {
        // Nothing was written: the wizard stays for another folder or file.
        xAnimeProgressDialog1->PlayAnimation(false);
        std::string text = "中間ファイルを保存できませんでした。\r" + Export->ExportFile + "\r";
        if (e.SystemError != 0) text += "理由: " + platform::SystemErrorText(e.SystemError) + "\r";
        text += "保存先のフォルダの空き容量と権限を確かめてから、もう一度[完了]をクリックしてください。\r";
        platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK);
        return 0;
    } catch (const EDataExportError& e) {
        xAnimeProgressDialog1->PlayAnimation(false);
        const std::string text = e.Message() + "\r" + e.Where() + "\r";
        if (e.Code() == 16 || e.Code() == 6) {
            platform::MessageDlg(text, platform::MsgType::Information, platform::mbOK);
            return 3;
        }
        platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK);
        return 4;
    }
}
