// Company step 7.0.0: the data format of generation 15 and the individual
// agriculture chart. Before the script the data password moves from its old
// setting into the scrambled V2 setting.
#include "dbupdate/company_file_steps.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_password.h"
#include "platform/dialogs.h"

#include <stdexcept>

namespace r6UserDbUpdate700 {

namespace {

const char* const kBasic = "基本設定";

// The scrambled form holds eight characters of the scrambler's alphabet: a
// password it cannot give back is left in its old setting.
void ReencodeDataPassword(platform::fb::Query&)
{
    const std::string password = TrimFullWidth(GetAccReg(kBasic, "データパスワード", "文字", "").AsString());
    std::string coded;
    if (!password.empty()) {
        coded = EncodeDataPasswordV2(password);
        std::string back;
        if (coded.empty() || !DecodeDataPasswordV2(coded, back) || back != password) {
            platform::MessageDlg("データパスワードを新しい形式に変換できません。\r"
                                 "データパスワードは英数字8文字以内で設定してから、もう一度データを更新してください。",
                                 platform::MsgType::Error, platform::mbOK);
            throw std::runtime_error("data password not convertible");
        }
    }
    DeleteAccReg(kBasic, "データパスワード");
    if (!coded.empty()) PutAccReg(kBasic, "データパスワードV2", "文字", TVariant(coded));
}

}  // namespace

int ExecDbUpdateStep()
{
    const int moved = RunDbUpdateDirectWork(1, &ReencodeDataPassword);
    if (moved != kDbUpdateDone) return moved;
    const std::vector<int> chosen =
        AccInf.IryouKubun == 1 ? std::vector<int>{4, 5, 6, 7, 9, 10} : std::vector<int>{1, 2, 3, 8, 10, 11};
    return ExecDbUpdateScript(CompanyFileStep(7, 0, 0, TDbUpdateTemplate::EarlyFiles, CompanyUpRange(1, 11), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate700
