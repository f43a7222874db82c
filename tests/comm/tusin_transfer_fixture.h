#pragma once
// The transfer tests' fixture: a demo company fixture with the form of the
// transfer on a local FTP server, and helpers that set and count what the
// tests check.
#include "comm/data_tusin.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "tests/comm/demo_company_fixture.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/ftp_server.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace transfertest {

namespace fs = std::filesystem;
using hxtest::FtpServer;

// The form with the web hand-over counted instead of run.
class Form : public TfmDataTusin {
public:
    using TfmDataTusin::ReceiveDataSet;
    using TfmDataTusin::SendDataSet;
    int webUploads = 0;
    bool SendToWebAnalysis() override
    {
        ++webUploads;
        return true;
    }
};

using tusintest::Scalar;
using tusintest::WithCode;

// 基本設定/合算データ区分 and 合算データ数 of a company database.
inline void SetGassan(const std::string& file, const std::string& kind, const std::string& count)
{
    Scalar(file, "DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE IN ('合算データ区分','合算データ数')");
    Scalar(file, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '" + kind + "')");
    Scalar(file, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '" + count + "')");
}

inline std::size_t FilesIn(const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class TusinTransfer : public tusintest::DemoCompanyTest {
protected:
    TusinTransfer() : DemoCompanyTest("hx-tusin-transfer") {}
    void TearDown() override
    {
        form_.reset();
        DemoCompanyTest::TearDown();
    }
    // Opens a demo company as the current data set with the test's account.
    void Open(const std::string& folder, const std::string& password = "pw1")
    {
        if (DM->IBDatabaseDAT.Connected()) DM->fnAccDatDisconnect(SystemDef.DataDir, 1, 0);
        SystemDef.DataDir = folder;
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
        ASSERT_TRUE(DM->fnGetAccInfo());
        AccInf.PASWORD = password;
        AccInf.WEB_HOLDER = FtpServer::User;
    }
    Form& MakeForm(int kind, const FtpServer& ftp, int row)
    {
        form_ = std::make_unique<Form>();
        form_->FSyoriType = kind;
        form_->FBackupFileName = kind >= 20 ? "jxacc.fbk" : "hxacc.fbk";
        form_->FServerInfo.FtpHost = "127.0.0.1";
        form_->FServerInfo.FtpPassword = FtpServer::Password;
        form_->PerfectGrid1()->setRowCount(10);
        form_->PerfectGrid1()->setCurrentCell(row, 0);
        ftpPort_.reset();   // the old one restores the unset value first
        ftpPort_ = std::make_unique<hxtest::ScopedEnv>("HX_RELAY_FTP_PORT", std::to_string(ftp.Port()));
        return *form_;
    }
    std::string Journals(const std::string& folder)
    {
        return Scalar(folder + "/hxacc.fdb", "SELECT SUM(SIWAKECOUNT) FROM SISETUMST");
    }
    std::string Cell(int row, int col)
    {
        QTableWidgetItem* i = form_->PerfectGrid1()->item(row, col);
        return i ? i->text().toStdString() : "";
    }

    std::unique_ptr<Form> form_;
    std::unique_ptr<hxtest::ScopedEnv> ftpPort_;
};

}  // namespace transfertest
