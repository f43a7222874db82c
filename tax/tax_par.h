#pragma once
// The tax parameter record of one calculation run and the lines of the
// return's first sheet.
#include "db/common/accrecord.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "tax/indexed_array.h"

#include <array>
#include <string>

// Shape of the aggregate table TTAXPAR::Totals[block][column][category].
inline constexpr int TotalsBlockCount = 3;      // 0 net, 1 tax, 2 tax-inclusive
inline constexpr int RateColumnCount = 5;       // 0 3 %, 1 5 %, 2 8 %, 3 reduced 8 %, 4 10 %
inline constexpr int TaxCategoryCount = 95;     // 0 codes outside the table, 1 .. 93, 94 unused

inline constexpr int TotalsNetBlock = 0;
inline constexpr int TotalsTaxBlock = 1;
inline constexpr int TotalsGrossBlock = 2;

// The open data set is an individual's (DATATYPE 2), not a corporation's.
inline bool IsIndividual() { return AccInf.DATATYPE == 2; }

using TTaxTotals =
    std::array<std::array<std::array<Currency, TaxCategoryCount>, RateColumnCount>, TotalsBlockCount>;

struct TTAXPAR {
    int Era = 0;                     // 1 .. 5 once GetTaxEra has run
    int SinkokuSyo = 0;              // 0 final, 1 interim, 2 amended
    std::string SinkokuSyoText;      // "確定", "中間", "修正" or empty
    std::string TegakiMark;          // always empty when a calculation runs
    TDateTime KikanKaisi = 0;
    TDateTime KikanSyuryo = 0;
    int KazeiHousiki = 0;            // 0 general, 1 simplified
    int KazeiUri95Miman = 0;         // 0 itemised, otherwise proportional
    int AnbunWariai = 0;
    Currency JunzuruWariai;          // percent, 80.0 for 80 %
    IndexedArray<Currency, 1, 5> MinasiRitu;   // fractions, 0.9 for 90 %
    Currency TyuukanNoufu;
    Currency TyuukanJouto;
    Currency KoujyoZei18A, KoujyoZei18B, KoujyoZei19A, KoujyoZei19B;
    Currency KoujyoZei18C, KoujyoZei19C;
    // 1_D, 2_D, 1_E, 2_E, 3_A, 3_B, 3_C, 3_D, 3_E in this order.
    std::array<Currency, 9> KoujyoChousei{};
    Currency KijyunKikanUri;
    TTaxTotals Totals{};
    int UseKikanDates = 0;           // 1: era rules test the period, 0: the fiscal year
    int ChokusetuKeisan = 0;
    Currency MinasiRitu6;            // type 6 as a fraction; the export sets the law's 0.4
    int DefaultGyousyu = 0;          // 1 .. 6, set by CalcTaxEra
    int GoukeiKeisanSettei = 0;
    int GoukeiKeisan = 0;
    int OldRateColumns = 0;          // -1, 2 or 4 after a chain
    // Kept by the deemed purchase calculation of the 2019 forms.
    Byte TokureiTekiyou = 0;
    int TokureiSyubetu = 0;          // 0 none, 1 one business type, 2 two business types
    int TokureiAri = 0;
    int ChokusetuKeisanZumi = 0;

    // The rest of the company's return settings (TAX_KAZEIHOUSIKI, the
    // company's names and the settings store), carried with the record.
    bool KeisanTokurei = false;      // special calculation of the tax on the tax base
    TDateTime LoadTime = 0;          // when the settings were loaded
    TDateTime TeisyutuBi = 0;        // submission date
    TDateTime SinkokuBi = 0;
    TDateTime SidouBi = 0;
    std::string Zeimusyo;            // tax office
    std::string DaihyouKana, Daihyou, KeiriTantou, SeiriBangou;
    int FukiKappu = 0, FukiNobebarai = 0, FukiKouji = 0, FukiGenkin = 0;
    // Refund account.
    std::string GinkouMei;
    int GinkouKubun = 0;
    std::string SitenMei;
    int SitenKubun = 0;
    std::string YokinSyubetu, Kouza, YubinkyokuMei, TyokinKigou, TyokinBangou;
    // Tax accountant.
    std::string Zeirisi, ZeirisiTel, ZeirisiJimusho;
    int ZeirisiH30 = 0, ZeirisiH33 = 0;
    int Fuhyo22KazeiCopy = 0, Fuhyo52KazeiCopy = 0;
    // The company's address 1, address 2, telephone, name and name in kana.
    std::string CompanyAdd1, CompanyAdd2, CompanyTel, CompanyName, CompanyKana;
    // Two runs of five values, set to (3, 0, 0, 0, 0) and (5, 0, 0, 0, 0) when loaded.
    std::array<Currency, 5> RateRun1{}, RateRun2{};
};

// Index of the KoujyoChousei entries.
enum TKoujyoChouseiItem {
    KoujyoChousei1D = 0, KoujyoChousei2D, KoujyoChousei1E, KoujyoChousei2E,
    KoujyoChousei3A, KoujyoChousei3B, KoujyoChousei3C, KoujyoChousei3D, KoujyoChousei3E,
};

// "確定", "中間" or "修正" for SinkokuSyo 0, 1, 2; empty for any other value.
std::string SinkokuSyoTextOf(int sinkokuSyo);
// Sets SinkokuSyo and the text that goes with it.
void SetSinkokuSyo(TTAXPAR& taxPar, int sinkokuSyo);
// A stored deemed purchase ratio in percent (90) as the fraction the
// calculation uses (0.9).
Currency MinasiRituFromPercent(Currency percent);
// Empties the aggregate table.
void ClearTotals(TTAXPAR& taxPar);

// The lines of the return's first sheet, in the form's order.
struct TReturnLines {
    Currency KazeiHyoujun;
    Currency Syouhizei;
    Currency KoujyoKadaiTyousei;
    Currency KoujyoTaisyoSiire;
    Currency HenkanTou;
    Currency Kasidaore;
    Currency KoujyoZeiKei;
    Currency KoujyoFusokuKanpu;
    Currency SasihikiZei;
    Currency TyuukanNoufu;
    Currency NoufuZei;
    Currency TyuukanKanpu;
    Currency KiKakuteiZei;
    Currency SasihikiNoufuZei;
    Currency KazeiUriage;
    Currency SisanJoutoTaika;
    Currency JoutoKoujyoFusoku;
    Currency JoutoSasihiki;
    Currency JoutoKanpu;
    Currency JoutoNouzei;
    Currency TyuukanJouto;
    Currency JoutoNoufu;
    Currency TyuukanJoutoKanpu;
    Currency KiKakuteiJouto;
    Currency SasihikiJoutoNoufu;
    Currency GoukeiZei;
    // Reference lines of the 2014 forms.
    Currency KazeiHyoujun4Sen;
    Currency KazeiHyoujun3Sen;
    Currency Syouhizei4;
    Currency Syouhizei3;
    Currency KazeiHyoujun63Sen;
    Currency Syouhizei63;
    Currency JoutoKazeiHyoujun4;
    Currency JoutoKazeiHyoujun63;
    // Business types 1 .. 6: sales in thousands of yen and share in percent.
    IndexedArray<Currency, 1, 6> GyousyuUriage;
    IndexedArray<Currency, 1, 6> GyousyuWariai;
    Currency GyousyuUriageKei;
    Byte TokuteiSiireAri = 0;

    bool operator==(const TReturnLines&) const = default;
};
