// End to end: a demo company set back to 11.1.0 and marked for the update is
// grey in the data-selection list; the update form shown over it backs it up
// and runs step 12.0.0 through isql-fb; the data set then reads 12.0.0, is no
// longer grey, and the wizard writes the demo company's golden figures from it.
#include "tests/app/main_road_fixture.h"

#include "dataselect/forms/data_sentaku_logic.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate/forms/db_update_form.h"
#include "ui/form_class_registry.h"

#include <QCheckBox>

namespace {

constexpr int kGrey = 0x808080;

std::string One(const std::string& path, const std::string& sql, bool read = true)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    db.Open();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    const std::string v = !read ? "" : q.Eof() ? "<none>" : q.Fields(0).AsString();
    q.Close();
    tr.Commit();
    db.Close();
    return v;
}

class UpdatedCompany : public mainroad::MainRoad {
protected:
    // Company 0001 as an 11.1.0 data set that must be updated before use.
    static void SetUpTestSuite()
    {
        MainRoad::SetUpTestSuite();
        const auto& company = root_->companies.at(0);
        const std::string data = company.folder + "/" + DefaultAppInfo().DataFile;
        One(data, "ALTER TABLE ACCDEF1 DROP READ_ONLY", false);
        One(data, "UPDATE ACCVERSION SET MAJOR=11,MINOR1=1,MINOR2=0", false);
        One(ControlDb(), "UPDATE DATALIST SET VER_MAJOR=11,VER_MINOR1=1,VER_MINOR2=0,VER_TEXT='11.1.0',UPDATE_LOCK=1 "
                         "WHERE PASNAME='" + company.folder + "'", false);
    }
    static std::string ControlDb() { return root_->dataRoot + "/data/" + DefaultAppInfo().DataDefFile; }

    // The company's row of the data-selection list (all data sets shown).
    struct Listed {
        bool found = false;
        bool grey = false;
        std::string version;
    };
    Listed ListedRow()
    {
        Listed out;
        TDataSentakuBox box;
        box.FKeepOnClose = true;
        box.SetParams({"SyoriType=0", "FormStyle=2"});
        box.PrepareRun();
        box.show();
        QCoreApplication::processEvents();
        for (int r = 0; r < box.GridRowCount(); ++r) {
            if (box.GridRow(r).Cells[sentaku_col::Code] != "0001") continue;
            out.found = true;
            out.grey = box.GridModel->RowTextColor(r) == kGrey;
            out.version = box.GridRow(r).Cells[sentaku_col::Version];
        }
        box.hide();
        return out;
    }
};

TEST_F(UpdatedCompany, TheUpdateFormBringsAGreyDataSetTo1200AndTheWizardWritesItsFigures)
{
    folder_ = root_->dataRoot + "/data/0001";
    const std::string data = folder_ + "/" + DefaultAppInfo().DataFile;
    {
        TForm1 form({});
        ASSERT_TRUE(form.InitApplication());
        mainroad::WhenModal<TLogonBox>([](TLogonBox* box) {
            box->txtOpCode->setText("10");
            box->txtPassword->clear();
            box->OKBtn->click();
        });
        form.show();
        ASSERT_TRUE(mainroad::WaitFor([&] { return form.LoggedOn; })) << ::testing::PrintToString(host_->texts);

        const Listed before = ListedRow();
        ASSERT_TRUE(before.found);
        EXPECT_EQ(before.version, "11.1.0");
        EXPECT_TRUE(before.grey);

        // The update form over the data set, as a caller shows it.
        SystemDef.DataDir = folder_;
        ASSERT_TRUE(DM->fnAccDatConnected("", folder_, 0));
        DM->fnGetAccInfo();
        TDbUpdateBox box;
        box.Setup(1, before.version);
        ASSERT_EQ(box.Items.size(), 1u);
        ASSERT_EQ(box.Items[0].Caption, "12.0.0");
        TDbUpdateForm updateForm(box);
        mainroad::WhenModal<TDbUpdateForm>([](TDbUpdateForm* f) {
            f->AgreeBox()->setChecked(true);
            f->OkButton()->Click();
        });
        EXPECT_EQ(updateForm.exec(), platform::mrOk) << ::testing::PrintToString(host_->texts);
        EXPECT_EQ(box.Items[0].Status, "完了");
        EXPECT_TRUE(box.Success());
        EXPECT_FALSE(box.BackupPath().empty()) << "backed up first";
        DM->fnAccDatDisconnect(folder_, 0, 0);
        EXPECT_EQ(One(data, "SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"), "12.0.0");
        EXPECT_EQ(One(data, "SELECT READ_ONLY FROM ACCDEF1"), "0");

        const Listed after = ListedRow();
        ASSERT_TRUE(after.found);
        EXPECT_EQ(after.version, "12.0.0");
        EXPECT_FALSE(after.grey);
        form.close();
    }
    FreeProgramDataModule();
    ResetAccRecordGlobals();
    host_->texts.clear();

    const std::string out = env_->Root() + "/docs/updated.xml";
    {
        TForm1 form({});
        Run(form, "0001", out);
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    ExpectGolden(out, "demo-0001.txt");
}

}  // namespace
