// The wizard starts the data-selection dialog by its identifier over the demo
// data root; the chosen demo company comes back in the framework's settings.
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "tests/app/app_test_env.h"
#include "tests/ui/widget_test_util.h"
#include "tests/support/made_once.h"
#include "tools/demo_data.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Drives the data-selection dialog over a generated demo root and checks that the chosen company
// arrives in SystemDef. The test installs a silent dialog host, builds the form, connects the data
// module and then starts the dialog once for each demo company through RunProcessProc. While that
// call blocks, a callback reads the grid and makes the choice. The host, the data module and the
// account records are global, so they are put back at the end.
class Quiet : public platform::IDialogHost {
public:
    std::vector<std::string> texts;
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        return platform::DefaultResult(buttons);
    }
};

TEST(WizardDataChoice, TheDialogOpensByItsIdentifierOverTheDemoRootAndHandsTheCompanyBack)
{
    ResetAccRecordGlobals();
    auto host = std::make_shared<Quiet>();
    auto previous = platform::SetDialogHost(host);
    {
        // The inner block destroys the form and then the environment before the data module is
        // freed and the previous host returns.
        apptest::ProgramEnv env;
        schematool::DemoOptions options;
        options.appDataDir = env.Root() + "/appdata";
        options.entriesPerCompany = 10;
        const schematool::DemoRoot demo = hxtest::CopyOfDemoRoot(options);
        ASSERT_EQ(demo.companies.size(), 2u);

        TForm1::LogonProc = nullptr;
        TForm1 form({});
        ASSERT_TRUE(form.InitApplication());
        ASSERT_TRUE(DM);
        SystemDef.OpCode = 10;
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // The loop below calls this hook directly, so an unset one has to stop the test here.
        ASSERT_TRUE(RunProcessProc);

        bool shot = false;
        for (const schematool::DemoCompany& company : demo.companies) {
            // A QPointer turns null when its widget is destroyed, so the check after the run needs
            // both the right dialog type and a box that still exists.
            QPointer<TDataSentakuBox> shown;
            int rows = 0;
            // Registered before the dialog starts, because RunProcessProc does not return while
            // the dialog is open.
            WhenModal([&](QWidget* w) {
                shown = qobject_cast<TDataSentakuBox*>(w);
                if (!shown) {
                    // Some other modal window is closed so that the run can end; shown then stays
                    // null and the check after the run fails.
                    w->close();
                    return;
                }
                rows = shown->GridRowCount();
                // The period and the version show whole in the grid's font.
                for (int r = 0; r < rows; ++r) {
                    const TSentakuGridRow& row = shown->GridRow(r);
                    EXPECT_EQ(row.Cells[sentaku_col::VerText], DefaultAppInfo().AppTitle) << r;
                    const QFontMetrics metrics(shown->PerfectGrid1->font());
                    for (const int c : {sentaku_col::Kikan, sentaku_col::VerText, sentaku_col::Nendo}) {
                        const QString text = QString::fromStdString(row.Cells[static_cast<std::size_t>(c)]);
                        EXPECT_FALSE(text.isEmpty()) << r << "/" << c;
                        // Strictly greater: a text 80 pixels wide needs a column of at least 81.
                        EXPECT_GT(shown->PerfectGrid1->columnWidth(c), metrics.horizontalAdvance(text)) << r << "/" << c;
                    }
                }
                if (!shot) {
                    // The flag stays false when saving gives an empty result, so the second
                    // company's dialog tries the picture again.
                    shot = !SaveScreenshot(*shown, QStringLiteral("data_sentaku_demo")).isEmpty();
                    // The offscreen screen is narrower than the dialog: the whole grid on its own.
                    SaveScreenshot(*shown->PerfectGrid1, QStringLiteral("data_sentaku_demo_grid"));
                }
                shown->ChooseDataFolder(company.folder);
            });
            // As the wizard's page 2 starts it.
            EXPECT_EQ(RunProcessProc("RvDataSenkaku", 1, "SyoriType=3\rJyokenSet=1\rDataVerMajor=" + form.Export->DataVerMajor), 1);
            EXPECT_FALSE(shown.isNull());
            EXPECT_EQ(rows, 2);   // the empty slots carry no data version
            // The second pass has to replace the first company's folder, so a value left from the
            // first pass fails here.
            EXPECT_EQ(SystemDef.DataDir, company.folder);
            EXPECT_EQ(SystemDef.DataListPath, company.folder);
        }
        EXPECT_TRUE(shot);   // build-test/screenshots/data_sentaku_demo.png
        EXPECT_TRUE(host->texts.empty());
        form.close();
        TForm1::LogonProc = nullptr;
    }
    SetDataModuleFactory(nullptr);
    FreeProgramDataModule();
    platform::SetDialogHost(previous);
    ResetAccRecordGlobals();
}

}  // namespace
