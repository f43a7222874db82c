#pragma once
// The attached-schedule records of the calculation chains and the second
// table of the return. The 2014 forms index their arrays 0 (total) and
// 1 .. 3 (rate columns 0 .. 2); the 2019 forms -3 .. 4 with 0 .. 4 the rate
// columns, -1 the total, -2 a working total and -3 the old-rate subtotal.
#include "db/common/accrecord.h"
#include "platform/currency.h"
#include "tax/indexed_array.h"

#include <string>

// Column indexes of the 2019 arrays besides the rate columns 0 .. 4.
inline constexpr int TotalColumn = -1;
inline constexpr int WorkingColumn = -2;
inline constexpr int OldRateSubtotalColumn = -3;
// The last rate column a pass over column adds up: 4 for the total, else 2
// (the old-rate subtotal).
inline constexpr int LastRateColumn(int column) { return column == TotalColumn ? 4 : 2; }

// Schedule 1 / 1-1: tax by rate and the base of the local transfer tax.
struct TFuhyou1_H260401 {
    Currency KazeiHyoujun;
    Currency Syouhizei;
    Currency KoujyoKadaiTyousei;
    Currency KoujyoTaisyoSiire;
    Currency HenkanTou;
    Currency Kasidaore;
    Currency KoujyoZeiKei;
    Currency KoujyoFusokuKanpu;
    Currency SasihikiZei;
    Currency GoukeiSasihikiZei;
    Currency JoutoKoujyoFusoku;
    Currency JoutoSasihiki;
    Currency GoukeiJoutoSasihiki;
    Currency JoutoKanpu;
    Currency JoutoNouzei;
    Currency GoukeiJouto;
    Currency TaikaGaku;
    Currency TokuteiSiireTaika;
    Currency UriageHenkanTou;
    Currency TokuteiSiireHenkanTou;

    bool operator==(const TFuhyou1_H260401&) const = default;
};

// Schedule 2 / 2-1: taxable-sales ratio and deductible input tax.
struct TFuhyou2_H260401 {
    Currency KazeiUriageGaku;
    Currency MenzeiUriageGaku;
    Currency HikazeiYusyutuGaku;
    Currency KazeiJoutoTaika;
    Currency KazeiJoutoTaikaMoto;
    Currency HikazeiUriageGaku;
    Currency SisanJoutoTaika;
    Currency KazeiUriageWariai;      // percent, one decimal
    Currency KazeiSiireTaika;
    Currency KazeiSiireZeigaku;
    Currency KazeiKamotuZeigaku;
    Currency NouzeiGimuTyousei;
    Currency SiireZeigakuGoukei;
    Currency ZengakuKoujyo;
    Currency KazeiUriageTaiou;
    Currency KyoutuuTaiou;
    Currency KobetuTaiouKoujyo;
    Currency HireiHaibunKoujyo;
    Currency TyouseiWariaiHendou;
    Currency TyouseiTenyou;
    Currency TyouseiKyojuyouTatemono;
    Currency KoujyoTaisyoSiire;
    Currency KoujyoKadaiTyousei;
    Currency KasidaoreKaisyu;
    std::string KoujyoHousiki;       // "全額控除", "個別対応" or "比例配分"
    int ZengakuKoujyoTekiyou = 0;
    Currency TokuteiSiireTaika;
    Currency TokuteiSiireZeigaku;

    bool operator==(const TFuhyou2_H260401&) const = default;
};

// Schedule 4-1 of the simplified 2019 forms. Schedule 4 of the 2014 forms has
// the same seventeen lines except that its second line is never used; it
// shares this record and leaves TaikaGaku at 0.
struct TFuhyou41_R011001 {
    Currency KazeiHyoujun;           // line 1
    Currency TaikaGaku;              // line 1-1
    Currency Syouhizei;              // line 2
    Currency KasidaoreKaisyu;        // line 3
    Currency KoujyoTaisyoSiire;      // line 4
    Currency HenkanTou;              // line 5
    Currency Kasidaore;              // line 6
    Currency KoujyoZeiKei;           // line 7
    Currency KoujyoFusokuKanpu;      // line 8
    Currency SasihikiZei;            // line 9
    Currency GoukeiSasihikiZei;      // line 10
    Currency JoutoKoujyoFusoku;      // line 11
    Currency JoutoSasihiki;          // line 12
    Currency GoukeiJoutoSasihiki;    // line 13
    Currency JoutoKanpu;             // line 14
    Currency JoutoNouzei;            // line 15
    Currency GoukeiJouto;            // line 16

    bool operator==(const TFuhyou41_R011001&) const = default;
};
using TFuhyou4_H260401 = TFuhyou41_R011001;

// Number of two-type candidates of the 75 % rule.
inline constexpr int Tokurei2PairCount = 15;

// Schedule 5 / 5-1: deemed purchase tax by business type. Both forms use the
// same fields in the same order.
struct TFuhyou51_R011001 {
    Currency KazeiHyoujunZeigaku;
    Currency KasidaoreKaisyuZeigaku;
    Currency HenkanTouZeigaku;
    Currency KisoZeigaku;
    Currency SengyouKoujyo;
    Currency UriageKei;
    IndexedArray<Currency, 1, 6> Uriage;
    Currency ZettaiUriageKei;
    IndexedArray<Currency, 1, 6> ZettaiUriage;
    IndexedArray<Currency, 1, 6> Wariai;
    Currency GyousyuZeigakuKei;
    IndexedArray<Currency, 1, 6> GyousyuZeigaku;
    Currency GyousyuZeigakuKeiMoto;
    IndexedArray<Currency, 1, 6> GyousyuZeigakuMoto;
    Currency GensokuKoujyo;
    Currency Tokurei1Koujyo;
    // Stored order of the pairs: (1,2) (1,3) (1,4) (1,5) (2,3) (2,4) (2,5)
    // (3,4) (3,5) (4,5) (1,6) (2,6) (3,6) (4,6) (5,6).
    IndexedArray<Currency, 1, Tokurei2PairCount> Tokurei2Koujyo;
    Currency KoujyoTaisyoSiire;
    int SengyouGyousyu = 0;
    Currency SengyouUriageKei;
    int Tokurei75Gyousyu = 0;
    Byte NoAdjustments = 0;

    bool operator==(const TFuhyou51_R011001&) const = default;
};
using TFuhyou5_H260401 = TFuhyou51_R011001;

// The second table of the return; index 0 is the total, 1 .. 5 the rate
// columns 0 .. 4.
struct TKazeiHyoujunUchiwake {
    Currency KazeiHyoujun;
    IndexedArray<Currency, 0, 5> TaikaGaku;
    IndexedArray<Currency, 0, 5> TokuteiSiireTaika;
    IndexedArray<Currency, 0, 5> Syouhizei;
    Currency HenkanTou;
    Currency UriageHenkanTou;
    Currency TokuteiSiireHenkanTou;
    IndexedArray<Currency, 0, 5> JoutoKazeiHyoujun;

    bool operator==(const TKazeiHyoujunUchiwake&) const = default;
};

// The clearing operations of the calculation start.
// Every Currency line.
void ClearFuhyou1Record(TFuhyou1_H260401& rec);
// Every Currency line; the credit-method text and the full-credit flag stay.
void ClearFuhyou2Record(TFuhyou2_H260401& rec);
// Every line of schedule 4 / 4-1.
void ClearFuhyou4Record(TFuhyou41_R011001& rec);
// Every line that the simplified chains compute, which is all of them.
void ClearFuhyou5Record(TFuhyou51_R011001& rec);
void ClearKazeiHyoujunUchiwake(TKazeiHyoujunUchiwake& rec);
