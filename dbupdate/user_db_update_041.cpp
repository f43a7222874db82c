// Company step 0.4.1: the twelve default audit check items; the ledger
// accounts of items 8-10 and 12 follow the kind of data.
#include "dbupdate/company_step_sql.h"

#include "db/common/accrecord.h"

#include <string>

namespace r6UserDbUpdate041 {

namespace {

// Rebuilds the whole of KANSA_ITEM from a constant array. BuildStep empties the table, then writes
// the array in order, the position from 1 serving as both REC and JUNJO. For MOT_KCODE it takes
// motCorporation when AccInf.DATATYPE is 1 and motOther for other values, so AccInf must describe
// the company before the step is built.
struct AuditItem {
    const char* text;
    const char* note;
    int choubo;
    int kensaku;
    const char* motCorporation;   // MOT_KCODE of a corporation, nullptr for NULL
    const char* motOther;
    const char* toz;
};

// The texts go between single quotes unchanged, so an apostrophe in one would end the SQL literal
// early.
const AuditItem kItems[] = {
    {"監査済み仕訳の修正チェック", "前回監査から今回監査までの間に訂正・追加・削除した監査済み仕訳を確認しました。", 1, 1,
     nullptr, nullptr, nullptr},
    {"現・預金の残高確認", "現金及び預金の残高を確認しました。", 0, 0, nullptr, nullptr, nullptr},
    {"当座残高調整表の作成", "当座残高調整表を作成し、残高照合表と元帳の差額を確認しました。", 3, 0, nullptr, nullptr,
     "1102"},
    {"売掛残の確認", "売掛金の残高を確認しました。", 0, 0, nullptr, nullptr, nullptr},
    {"買掛残の確認", "買掛金の残高を確認しました。", 0, 0, nullptr, nullptr, nullptr},
    {"受取手形の確認", "受取手形の残高を確認しました。", 0, 0, nullptr, nullptr, nullptr},
    {"支払手形の確認", "支払手形の残高を確認しました。", 0, 0, nullptr, nullptr, nullptr},
    {"経過勘定の確認", "仮払金、未払金等経過勘定の明細を確認しました。", 2, 0, "1306", "2104", nullptr},
    {"不明勘定の確認", "帳簿入力で相手科目の指定がなかった仕訳を確認し、正しい科目を割り当てました。", 2, 0, "1101",
     "1101", nullptr},
    {"資本的支出の確認", "修繕費の中に資本的支出（維持管理・原状回復費用）が含まれているかどうかを確認しました。", 2, 0,
     "6206", "6109", nullptr},
    {"高額経費の確認", "経費処理した取引の中に資産計上すべき取引がなかったかを確認しました。", 1, 1, nullptr, nullptr,
     nullptr},
    {"消費税区分の確認", "商品券の購入を課税取引とするなど、消費税の取り扱いに誤りがないか確認しました。", 2, 0, "6212",
     "6107", nullptr},
};

// Keeps a null pointer apart from text: nullptr gives NULL without quotes, "1102" gives '1102'.
std::string Code(const char* code) { return code ? std::string("'") + code + "'" : std::string("NULL"); }

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 4, 1);
    auto& sql = step.InlineSql;
    const bool corporation = AccInf.DATATYPE == 1;
    // Frees the numbers the inserts use; items already in the table, whatever their content, are
    // removed.
    sql.push_back("DELETE FROM KANSA_ITEM;");
    int rec = 0;
    for (const auto& item : kItems) {
        ++rec;
        // Item 8 gets MOT_KCODE '1306' for a corporation, else '2104'; item 9 gets '1101' either
        // way.
        sql.push_back("INSERT INTO KANSA_ITEM (REC, JUNJO, TEXT, NOTE, PRINT, CHECKMARK, CHOUBO, KENSAKU, SWK_KENSAKU, "
                      "MOT_KENSAKU, MOT_KCODE, MOT_HCODE, MOT_BCODE, TOZ_KCODE, TOZ_HCODE, TOZ_BCODE) VALUES (" +
                      std::to_string(rec) + ", " + std::to_string(rec) + ", '" + item.text + "', '" + item.note +
                      "', 0, 0, " + std::to_string(item.choubo) + ", " + std::to_string(item.kensaku) +
                      ", NULL, NULL, " + Code(corporation ? item.motCorporation : item.motOther) + ", NULL, NULL, " +
                      Code(item.toz) + ", NULL, NULL);");
    }
    sql.push_back("COMMIT;");
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 4, 1, "監査処理項目の変更", "監査処理の規定項目を変更します。", &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate041
