#pragma once
// The refund-detail statements (corporations and individuals) and the
// special-calculation records that the calculation loads from the company.
#include "platform/currency.h"
#include "platform/datetime.h"
#include "tax/indexed_array.h"

#include <string>
#include <utility>
#include <vector>

// One line of the purchase table.
struct TKanpuSiire {
    Currency Kessankin;          // amount in the books
    Currency NotKazeiSiirekin;   // part that is not a taxable purchase
    Currency TokuteiSiire;       // specified purchases in it
    Currency KazeiSiirekin;      // Kessankin - NotKazeiSiirekin

    bool operator==(const TKanpuSiire&) const = default;
};

// What the company's refund-detail tables hold. The calculation loads it and
// nothing in this system reads it back, so it is kept close to the rows.
struct TKanpuSisan {               // asset rows (groups 10, 30, 40)
    int Rec = 0;
    int RowNo = 0;
    std::string Syurui;
    std::string Keizoku;
    TDateTime Hizuke = 0;
    Currency Kingaku;
    std::string Simei;
    std::string Jyusyo;
    std::string Sonota;
};

struct TKanpuTorihiki {            // transaction rows (group 20)
    int Rec = 0;
    int RowNo = 0;
    std::string Simei;
    std::string Jyusyo;
    Currency Kingaku;
    std::string Shohin;
    std::string Zeikan;
    std::string Sonota;
};

struct TKanpuSiireInput {          // entered purchase figures
    int Rec = 0;
    int RowNo = 0;
    int NyuryokuKbn = 0;
    Currency Kessankin;
    Currency NotKazeiSiirekin;
    Currency KazeiSiirekin;
    std::string Sonota;
};

struct TKanpuSinkokuDetail {
    // The KANPU_SINKOKU row as column name and text, in the order read.
    std::vector<std::pair<std::string, std::string>> Header;
    std::vector<TKanpuSisan> Sisan;
    std::vector<TKanpuTorihiki> Torihiki;
    std::vector<TKanpuSiireInput> SiireInput;

    // The text of a header column, empty when it was not read.
    std::string HeaderText(const std::string& column) const;
};

// Corporations (data kinds 1 and 3).
struct TKanpuMeisai_Hojin {
    int TaxDefuh = 0;               // 0 tax-inclusive, 1 net amounts
    int TaxDefuhLink = 0;
    IndexedArray<TKanpuSiire, 1, 5> SonekiSiire;   // 1 .. 4 and the total [5]
    IndexedArray<TKanpuSiire, 1, 4> SisanSiire;    // 1 .. 3 and the total [4]
    Currency SiirekinZeigaku;       // thousands of yen
    Currency SiirekinZeigakuCopy;
    TKanpuSinkokuDetail Detail;
};

// Individuals (data kind 2).
struct TKanpuMeisai_Kojin {
    int TaxDefuh = 0;
    int TaxDefuhLink = 0;
    IndexedArray<TKanpuSiire, 1, 4> JigyouSiire;    // 1 .. 3 and the total [4]
    IndexedArray<TKanpuSiire, 1, 3> FudousanSiire;  // 1 .. 2 and the total [3]
    IndexedArray<TKanpuSiire, 1, 4> SonotaSiire;    // 1 .. 3 and the total [4]
    Currency KazeiSiireKei;
    Currency SiirekinZeigaku;       // yen
    Currency SiirekinZeigakuCopy;
    TKanpuSinkokuDetail Detail;
};

// Empties a whole statement.
void ClearKanpuMeisai(TKanpuMeisai_Hojin& rec);
void ClearKanpuMeisai(TKanpuMeisai_Kojin& rec);
// Empties only the purchase lines (and their totals); the rest stays.
void ClearKanpuSiireLines(TKanpuMeisai_Hojin& rec);
void ClearKanpuSiireLines(TKanpuMeisai_Kojin& rec);

// The special-calculation records: the period, named totals and a list of
// business lines, each a set of named amounts. Nothing in this system reads
// them after the load.
struct TTokureiKeisanJigyoLine {
    int FRec = 0;
    std::vector<std::pair<std::string, Currency>> Values;
    std::vector<std::pair<std::string, std::string>> Texts;
};

struct TTokureiKeisanRecord {
    TDateTime KikanKaisi = 0;
    TDateTime KikanSyuryo = 0;
    std::vector<std::pair<std::string, Currency>> Totals;
    std::vector<std::pair<std::string, std::string>> Texts;
    std::vector<TTokureiKeisanJigyoLine> JigyoList;
};

using TTokureiKeisan_Uriage010_JigyoList_R011001 = TTokureiKeisanJigyoLine;
using TTokureiKeisan_Uriage020_JigyoList_R011001 = TTokureiKeisanJigyoLine;
using TTokureiKeisan_Siire010_JigyoList_R011001 = TTokureiKeisanJigyoLine;

struct TTokureiKeisan_Uriage010_R011001 : TTokureiKeisanRecord {};
struct TTokureiKeisan_Uriage020_R011001 : TTokureiKeisanRecord {};
struct TTokureiKeisan_Siire010_R011001 : TTokureiKeisanRecord {};
