/*
 * Checks the consumption tax export from the stored settings up to the finished file. The first
 * tests load the tax record from its table row and the ACCREG settings; the next run the data
 * maker over a calculation that records its calls, to see their order, period and method. The last
 * run the whole export, partly with the recording calculation and partly with the real one over
 * journal rows. The layers share one TaxCalcContext, whose tax record holds the state of the
 * general pass at the end.
 */
#include "export/syohizei_data_export.h"
#include "export/syohizei_data_make.h"

#include "db/accreg.h"
#include "platform/firebird/fb_error.h"
#include "tax/tax_era.h"
#include "tests/export/syohizei_fixture.h"
#include "tests/export/xml_test_util.h"

#include <algorithm>
#include <filesystem>

using namespace exporttest;
using platform::EncodeDate;

namespace {

using Children = std::vector<std::pair<std::string, std::string>>;

// The order matters: the first two codes belong to KoujyoZei18C and KoujyoZei19C, and code i + 2
// belongs to KoujyoChousei[i]. Reordering them breaks the index arithmetic in the tests below.
const char* const kChouseiCodes[] = {
    "付表22控除税調整18C", "付表22控除税調整19C", "控除税額調整1_D", "控除税額調整2_D", "控除税額調整1_E",
    "控除税額調整2_E", "控除税額調整3_A", "控除税額調整3_B", "控除税額調整3_C", "控除税額調整3_D", "控除税額調整3_E",
};

// Load builds a new loader each time, so two loads share only the database and the global company
// record. That is what lets a test change either one and load again.
class LoadTaxParTest : public CompanyData {
protected:
    TTAXPAR Load()
    {
        // The context and the calculation are there only because the loader's constructor asks for
        // them; the result goes into the separate record.
        TaxCalcContext ctx;
        RecordingCalc calc;
        TSyohizeiDataMake loader(ctx, calc);
        TTAXPAR rec;
        loader.LoadTaxPar(rec);
        return rec;
    }
};

TEST_F(LoadTaxParTest, MissingRowIsInsertedWithItsDefaultsAndTheSettingsAsZero)
{
    ASSERT_TRUE(Select("SELECT REC FROM TAX_KAZEIHOUSIKI").empty());
    // Taken before the load, as a lower bound for the record's LoadTime.
    const TDateTime before = platform::Now();
    const TTAXPAR par = Load();

    // Select joins the columns of a row with "|", so an empty text shows as nothing between two
    // bars. The period comes from the company's fiscal year.
    EXPECT_EQ(Select("SELECT REC, KIKAN_KAISI, KIKAN_SYURYO, SCODE, SINKOKU_KUBUN, MINASIRITU1, MINASIRITU2, "
                     "MINASIRITU3, MINASIRITU4, MINASIRITU5, FUHYO22_KAZEI_COPY, FUHYO52_KAZEI_COPY, KEISANTOKUREI, "
                     "SINKOKUSYO, TYUUKAN_NOUFU, ZEIMUSYO, ZEIRISI_JIMUSHO FROM TAX_KAZEIHOUSIKI"),
              (std::vector<std::string>{"1|2019/04/01|2020/03/31||1|90|80|70|60|50|1|1|0|0|0||"}));
    EXPECT_EQ(par.KikanKaisi, AccInf.KISHU);
    EXPECT_EQ(par.KikanSyuryo, AccInf.KIMATU);
    EXPECT_EQ(par.KazeiHousiki, 1);
    // The table holds percentages and the record holds ratios: column 1 has 90 and becomes 1.0 -
    // 0.1 * 1 = 0.9, column 5 has 50 and becomes 0.5.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(par.MinasiRitu[i], Currency::FromDouble(1.0 - 0.1 * i)) << i;
    EXPECT_EQ(par.Fuhyo22KazeiCopy, 1);
    EXPECT_EQ(par.Fuhyo52KazeiCopy, 1);
    EXPECT_FALSE(par.KeisanTokurei);
    EXPECT_EQ(par.SinkokuSyo, 0);
    EXPECT_EQ(par.SinkokuSyoText, "確定");
    EXPECT_GE(par.LoadTime, before);
    EXPECT_EQ(par.RateRun1[0], Currency::FromYen(3));
    EXPECT_EQ(par.RateRun2[0], Currency::FromYen(5));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(par.RateRun1[i].IsZero() && par.RateRun2[i].IsZero());

    std::vector<std::string> expected;
    for (const char* code : kChouseiCodes) expected.push_back(std::string(code) + "|金額|0");
    // Neither query asks for an order, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> rows = Select("SELECT ACODE, ATYPE, ATEXT FROM ACCREG WHERE AGROUP = '消費税設定'");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
    // The load inserts rows, so it must also end its transaction; an open one would spill into the
    // caller's work.
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());

    // A second load finds the row and the settings: nothing more is inserted.
    Load();
    EXPECT_EQ(Select("SELECT COUNT(*) FROM TAX_KAZEIHOUSIKI"), std::vector<std::string>{"1"});
    EXPECT_EQ(Select("SELECT COUNT(*) FROM ACCREG WHERE AGROUP = '消費税設定'"), std::vector<std::string>{"11"});
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(LoadTaxParTest, StoredRowAndSettingsReachTheRecord)
{
    Exec("INSERT INTO TAX_KAZEIHOUSIKI (REC, KIKAN_KAISI, KIKAN_SYURYO, SINKOKU_KUBUN, MINASIRITU1, MINASIRITU2, "
         "MINASIRITU3, MINASIRITU4, MINASIRITU5, TYUUKAN_NOUFU, TYUUKAN_JOUTO, KOUJYOZEI_18A, KOUJYOZEI_18B, "
         "KOUJYOZEI_19A, KOUJYOZEI_19B, KIJYUNKIKANURI, KEISANTOKUREI, KAZEIURI95MIMAN, ANBUNWARIAI, JUNZURUWARIAI, "
         "TEISYUTUBI, ZEIMUSYO, DAIHYOUKANA, DAIHYOU, KEIRITANTOU, SEIRIBANGOU, SINKOKUBI, SIDOUBI, FUKI_KAPPU, "
         "FUKI_NOBEBARAI, FUKI_KOUJI, FUKI_GENKIN, SINKOKUSYO, GINKOUMEI, GINKOUKUBUN, SITENMEI, SITENKUBUN, "
         "YOKINSYUBETU, KOUZA, YUBINKYOKUMEI, TYOKIN_KIGOU, TYOKIN_BANGOU, ZEIRISI, ZEIRISI_TEL, ZEIRISI_H30, "
         "ZEIRISI_H33, FUHYO22_KAZEI_COPY, ZEIRISI_JIMUSHO, FUHYO52_KAZEI_COPY) VALUES (1, '2019-04-01', "
         "'2020-03-31', 0, 95, 85, 75, 65, 45, 1200.5, 300, 18, 181, 19, 191, 5000000, 1, 1, 2, 80.25, '2020-05-31', "
         "'麹町税務署', 'ﾀﾞｲﾋｮｳ', '代表太郎', '経理花子', 'A-123', '2020-05-20', '2020-05-25', 1, 2, 3, 4, 1, "
         "'テスト銀行', 1, '本店', 2, '普通', '1234567', '中央郵便局', '10000', '99999', '税理次郎', "
         "'03-1111-2222', 1, 0, 0, '税理事務所', 0)");
    // Gives each code its own amount, 100 for the first up to 1100 for the eleventh, so that two
    // swapped settings would show.
    for (std::size_t i = 0; i < std::size(kChouseiCodes); ++i)
        PutAccReg("消費税設定", kChouseiCodes[i], "金額", TVariant(Currency::FromYen(static_cast<int>(i) + 1) * 100));

    const TTAXPAR par = Load();
    EXPECT_EQ(par.KikanKaisi, EncodeDate(2019, 4, 1));
    EXPECT_EQ(par.KazeiHousiki, 0);
    // 95 percent in the row becomes 0.95, while JUNZURUWARIAI further down stays 80.25 and is not
    // divided.
    EXPECT_EQ(par.MinasiRitu[1], Currency::FromDouble(0.95));
    EXPECT_EQ(par.MinasiRitu[5], Currency::FromDouble(0.45));
    EXPECT_EQ(par.MinasiRitu6, Currency::FromDouble(0.4));   // no column: the law's ratio
    EXPECT_EQ(par.TyuukanNoufu, Currency::FromDouble(1200.5));
    EXPECT_EQ(par.TyuukanJouto, Currency::FromYen(300));
    EXPECT_EQ(par.KoujyoZei18A, Currency::FromYen(18));
    EXPECT_EQ(par.KoujyoZei18B, Currency::FromYen(181));
    EXPECT_EQ(par.KoujyoZei19A, Currency::FromYen(19));
    EXPECT_EQ(par.KoujyoZei19B, Currency::FromYen(191));
    EXPECT_EQ(par.KijyunKikanUri, Currency::FromYen(5000000));
    EXPECT_TRUE(par.KeisanTokurei);
    EXPECT_EQ(par.KazeiUri95Miman, 1);
    EXPECT_EQ(par.AnbunWariai, 2);
    EXPECT_EQ(par.JunzuruWariai, Currency::FromDouble(80.25));
    EXPECT_EQ(par.TeisyutuBi, EncodeDate(2020, 5, 31));
    EXPECT_EQ(par.Zeimusyo, "麹町税務署");
    EXPECT_EQ(par.DaihyouKana, "ﾀﾞｲﾋｮｳ");
    EXPECT_EQ(par.Daihyou, "代表太郎");
    EXPECT_EQ(par.KeiriTantou, "経理花子");
    EXPECT_EQ(par.SeiriBangou, "A-123");
    EXPECT_EQ(par.SinkokuBi, EncodeDate(2020, 5, 20));
    EXPECT_EQ(par.SidouBi, EncodeDate(2020, 5, 25));
    EXPECT_EQ((std::vector<int>{par.FukiKappu, par.FukiNobebarai, par.FukiKouji, par.FukiGenkin}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(par.SinkokuSyo, 1);
    EXPECT_EQ(par.SinkokuSyoText, "中間");
    EXPECT_EQ(par.GinkouMei, "テスト銀行");
    EXPECT_EQ(par.GinkouKubun, 1);
    EXPECT_EQ(par.SitenMei, "本店");
    EXPECT_EQ(par.SitenKubun, 2);
    EXPECT_EQ(par.YokinSyubetu, "普通");
    EXPECT_EQ(par.Kouza, "1234567");
    EXPECT_EQ(par.YubinkyokuMei, "中央郵便局");
    EXPECT_EQ(par.TyokinKigou, "10000");
    EXPECT_EQ(par.TyokinBangou, "99999");
    EXPECT_EQ(par.Zeirisi, "税理次郎");
    EXPECT_EQ(par.ZeirisiTel, "03-1111-2222");
    EXPECT_EQ(par.ZeirisiH30, 1);
    EXPECT_EQ(par.ZeirisiH33, 0);
    EXPECT_EQ(par.Fuhyo22KazeiCopy, 0);
    EXPECT_EQ(par.ZeirisiJimusho, "税理事務所");
    EXPECT_EQ(par.Fuhyo52KazeiCopy, 0);
    EXPECT_EQ(par.KoujyoZei18C, Currency::FromYen(100));
    EXPECT_EQ(par.KoujyoZei19C, Currency::FromYen(200));
    // Entry 0 belongs to the third code, which was stored as (2 + 1) * 100 = 300; hence i + 3 for
    // the amount and i + 2 for the code.
    for (std::size_t i = 0; i < par.KoujyoChousei.size(); ++i)
        EXPECT_EQ(par.KoujyoChousei[i], Currency::FromYen(static_cast<int>(i) + 3) * 100) << kChouseiCodes[i + 2];
    // A row that is already there is read and not inserted a second time.
    EXPECT_EQ(Select("SELECT COUNT(*) FROM TAX_KAZEIHOUSIKI"), std::vector<std::string>{"1"});
}

TEST_F(LoadTaxParTest, ReturnKindTextsAndCompanyNamesByDataKind)
{
    // Fills only the fields of an individual; the corporation's name and address come from the
    // base fixture. Each data kind must pick its own set.
    AccInf.AO_ADD1 = "青色住所1";
    AccInf.AO_ADD2 = "青色住所2";
    AccInf.AO_TEL = "06-0000-0000";
    AccInf.AO_SIMEI = "青色太郎";
    AccInf.AO_KANA = "ｱｵｲﾛﾀﾛｳ";
    struct Case {
        int sinkokuSyo;
        const char* text;
        int dataType;
        std::vector<std::string> names;
    };
    // Return kind 3 has no text and data kind 3 has no name fields, so both come out empty and
    // neither is an error.
    const std::vector<Case> cases = {
        {0, "確定", 1, {"東京都千代田区1-1", "テストビル2階", "03-0000-0000", "テスト商事株式会社", "ﾃｽﾄｼｮｳｼﾞ"}},
        {2, "修正", 2, {"青色住所1", "青色住所2", "06-0000-0000", "青色太郎", "ｱｵｲﾛﾀﾛｳ"}},
        {3, "", 3, {"", "", "", "", ""}},
    };
    Load();   // inserts the row
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        // Needs no WHERE because the table holds a single row, the one the first load inserted.
        Exec("UPDATE TAX_KAZEIHOUSIKI SET SINKOKUSYO = " + std::to_string(c.sinkokuSyo));
        AccInf.DATATYPE = c.dataType;
        const TTAXPAR par = Load();
        EXPECT_EQ(par.SinkokuSyo, c.sinkokuSyo);
        EXPECT_EQ(par.SinkokuSyoText, c.text);
        EXPECT_EQ((std::vector<std::string>{par.CompanyAdd1, par.CompanyAdd2, par.CompanyTel, par.CompanyName,
                                            par.CompanyKana}),
                  c.names);
    }
}

TEST_F(LoadTaxParTest, DatabaseErrorIsShownCommittedAndPassedOn)
{
    // Removing the table makes the loader's first access fail with a real database error.
    Exec("DROP TABLE TAX_KAZEIHOUSIKI");
    EXPECT_THROW(Load(), platform::fb::FbError);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    const ShownDlg& shown = dialogs_->shown[0];
    // Searching from the end with position 0 can match only at the start, so this tests that the
    // text begins with the heading.
    EXPECT_EQ(shown.text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << shown.text;
    EXPECT_NE(shown.text.find("TAX_KAZEIHOUSIKI"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.substr(shown.text.size() - 2), "\r\r");
    EXPECT_EQ(shown.type, platform::MsgType::Error);
    EXPECT_EQ(shown.buttons, static_cast<unsigned>(platform::mbOK));
    // The failure path has to end the transaction as well, although the exception goes on to the
    // caller.
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

// The loader over the recording calculation.
class DataMakeTest : public CompanyData {
protected:
    // Sets up a loader from the fixture's fields and runs it once. The flag is copied out because
    // the loader is gone when the method returns, while ctx and calc stay for the checks.
    int Run(TXmlSaveDoc& doc)
    {
        TSyohizeiDataMake loader(ctx, calc);
        loader.Stno = stno;
        loader.Edno = edno;
        loader.LastNo = lastNo;
        const int r = loader.MakeDataNode(doc);
        keikaFlag = loader.KeikaFlag;
        return r;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CalcCall& c : calc.calls) names.push_back(c.name);
        return names;
    }

    TaxCalcContext ctx;
    RecordingCalc calc;
    // Cells 8 to 14 of a panel whose last cell is 15 mean October 2019 to March 2020 in the
    // fixture's fiscal year, which starts in April.
    int stno = 8, edno = 14, lastNo = 15;
    int keikaFlag = 0;
};

TEST_F(DataMakeTest, SimplifiedThenGeneralPassInTheCalculationsOrder)
{
    // A stored special calculation is not applied: every pass clears it.
    Exec("INSERT INTO TAX_KAZEIHOUSIKI (REC, KEISANTOKUREI) VALUES (1, 1)");
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    // The data maker adds DATA below an existing root. In a whole export the earlier nodes provide
    // it; here the test has to.
    doc.CreateRootElement("REPORT");
    EXPECT_EQ(Run(doc), 1);

    // Both passes are prepared, then read together, then computed in turn.
    EXPECT_EQ(Names(), (std::vector<std::string>{"GetTaxEra", "GetTaxEra", "InitSyohizeiCalc", "InitSyohizeiCalc",
                                                 "AggregateSiwake", "AggregateSiwake", "RunSyohizeiCalc",
                                                 "RunSyohizeiCalc"}));
    // Each of the four steps runs first for the simplified pass (1) and then for the general pass
    // (0), which makes eight calls in pairs.
    const std::vector<int> methods = {1, 0, 1, 0, 1, 0, 1, 0};
    for (std::size_t i = 0; i < calc.calls.size(); ++i) {
        const CalcCall& c = calc.calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.kazeiHousiki, methods[i]);
        EXPECT_FALSE(c.keisanTokurei);
        EXPECT_EQ(c.kaisi, EncodeDate(2019, 10, 1));
        EXPECT_EQ(c.syuryo, EncodeDate(2020, 3, 31));
        // GetTaxEra is the step that finds the era, so only the calls after it can be expected to
        // carry it.
        if (c.name != "GetTaxEra") {
            EXPECT_EQ(c.era, 4);
        }
    }
    EXPECT_EQ(calc.oldRateEra, 4);   // the old-rate test follows the simplified pass's era
    // Calls 6 and 7 are the two RunSyohizeiCalc calls; both must run with their messages switched
    // off.
    EXPECT_FALSE(calc.calls[6].messages);
    EXPECT_FALSE(calc.calls[7].messages);
    EXPECT_NE(doc.FindElement(nullptr, "DATA"), nullptr);
    EXPECT_TRUE(boxes_->shown2.empty());
    EXPECT_EQ(keikaFlag, 2);
}

TEST_F(DataMakeTest, RefusalShowsTheTwoLinesAndAddsNothing)
{
    // Makes the recording calculation report old-rate import goods, without the need for journal
    // rows.
    calc.oldRateCargo = true;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootElement("REPORT");
    // The refusal comes back as a return value at this level; the export class turns the same 17
    // into an EDataExportError.
    EXPECT_EQ(Run(doc), 17);
    // Refused after the read, before any calculation.
    EXPECT_EQ(Names(), (std::vector<std::string>{"GetTaxEra", "GetTaxEra", "InitSyohizeiCalc", "InitSyohizeiCalc",
                                                 "AggregateSiwake", "AggregateSiwake"}));
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    const TMessage2InfoRec& box = boxes_->shown2[0];
    EXPECT_EQ(box.Kind, 2);
    EXPECT_EQ(box.Caption, "情報");
    EXPECT_EQ(box.Lines[0].Text, kOldRateCargoLine1);
    EXPECT_EQ(box.Lines[1].Text, kOldRateCargoLine2);
    EXPECT_EQ(box.Lines[2].Text, "");
    // The document must stay without a DATA node, so that a refused run leaves no half-filled one
    // behind.
    EXPECT_EQ(doc.FindElement(nullptr, "DATA"), nullptr);
}

TEST_F(DataMakeTest, PeriodOfTheCellsAndTheYearEndForThePanelsLastCell)
{
    struct Case {
        int stno, edno, lastNo;
        TDateTime kaisi, syuryo;
    };
    // Four cells cover a quarter: cell 0 starts in April, 4 in July and 8 in October. Cell 12 ends
    // on 31 January when the panel goes on to 15, but as the panel's last cell it stands for the
    // end of the year, 31 March.
    const std::vector<Case> cases = {
        {8, 14, 15, EncodeDate(2019, 10, 1), EncodeDate(2020, 3, 31)},
        {0, 12, 12, EncodeDate(2019, 4, 1), EncodeDate(2020, 3, 31)},    // last cell of a shorter panel
        {0, 12, 15, EncodeDate(2019, 4, 1), EncodeDate(2020, 1, 31)},
        {0, 11, 12, EncodeDate(2019, 4, 1), EncodeDate(2019, 12, 31)},
        {4, 6, 6, EncodeDate(2019, 7, 1), EncodeDate(2020, 3, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stno) + ".." + std::to_string(c.edno) + " of " + std::to_string(c.lastNo));
        // The recording calculation is shared by all the cases, so its list is emptied first;
        // otherwise the count of eight would fail from the second case on.
        calc.calls.clear();
        stno = c.stno;
        edno = c.edno;
        lastNo = c.lastNo;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        doc.CreateRootElement("REPORT");
        Run(doc);
        ASSERT_EQ(calc.calls.size(), 8u);
        for (const CalcCall& call : calc.calls) {
            EXPECT_EQ(call.kaisi, c.kaisi);
            EXPECT_EQ(call.syuryo, c.syuryo);
        }
    }
}

TEST_F(DataMakeTest, RateSectionsByEra)
{
    TSyohizeiDataMake loader(ctx, calc);
    EXPECT_EQ(loader.KeikaFlag, 2);
    // Without settings from outside, a loader covers the whole panel, cells 0 to 15.
    EXPECT_EQ((std::vector<int>{loader.Stno, loader.Edno, loader.LastNo}), (std::vector<int>{0, 15, 15}));
    // Section 1 is written from era 1 on and section 4 from era 4 on: era 3 gives only the first,
    // era 4 gives both.
    const std::vector<std::pair<int, std::vector<bool>>> cases = {
        {0, {false, false}}, {1, {true, false}}, {3, {true, false}}, {4, {true, true}}, {5, {true, true}}};
    for (const auto& [era, written] : cases) {
        // The loader works on this same context, so the new era counts at once, without a new
        // loader.
        ctx.TaxPar.Era = era;
        EXPECT_EQ((std::vector<bool>{loader.IsRateSectionWritten(1), loader.IsRateSectionWritten(4)}), written) << era;
    }
}

// The whole export: the base's nodes, the data writer and the saved file.
class ExportTest : public CompanyData {
protected:
    std::string Flag(const std::string& path)
    {
        for (const auto& [name, text] : ChildTexts(path, "REPORT/BASIC"))
            if (name == "KEIKASHOCHIKAZEISHISAN") return text;
        return "<none>";
    }
};

TEST_F(ExportTest, TransitionalFlagFromTheGeneralPass)
{
    // Only -1 stands for transitional columns in use and gives "1"; 0, 2 and 4 all give "2".
    for (const auto& [columns, flag] : std::vector<std::pair<int, std::string>>{{4, "2"}, {2, "2"}, {0, "2"}, {-1, "1"}}) {
        SCOPED_TRACE(columns);
        // A new calculation for each value, so no recorded state passes from one export to the
        // next. The exporter shares its ownership.
        auto calc = std::make_shared<RecordingCalc>();
        calc->oldRateColumns = columns;
        TSyohizeiDataExport e(0, "", calc);
        const std::string path = Export(e);
        EXPECT_EQ(Flag(path), flag);
        EXPECT_TRUE(XmllintAccepts(path));
        std::vector<std::string> top;
        for (const auto& child : ChildTexts(path, "REPORT")) top.push_back(child.first);
        EXPECT_EQ(top, (std::vector<std::string>{"SYSTEM", "BASIC", "DATA"}));
    }
}

TEST_F(ExportTest, OldRateImportGoodsRefuseTheExportWithCode17)
{
    AddChart();
    {
        // A debit of 100000 at the old 5 % rate, with 5000 tax. Account, tax code, old rate and a
        // date in the period must all fit for the export to be refused.
        Row r;
        r.Taishaku = 1;
        r.Kcode = kCargo;
        r.TaxCode = 522;
        r.Nuk = Currency::FromYen(100000);
        r.Zei = Currency::FromYen(5000);
        r.Rit = Currency::FromYen(5);
        r.OldRate = 2;
        AddRow(r);
    }
    // Without a third argument the exporter uses the real calculation, so the refusal here comes
    // from the journal row itself.
    TSyohizeiDataExport e(0, "");
    const std::string path = dir_ / "out.xml";
    try {
        Export(e);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no refusal";
    } catch (const EDataExportError& err) {
        EXPECT_EQ(err.Code(), 17);
        EXPECT_EQ(err.Message(), "計算対象外のデータ　または　計算条件が選択されました。");
        EXPECT_EQ(err.Where(), "");
    }
    // The exception leaves the export before the document is saved, so no file may appear.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(boxes_->shown2.size(), 1u);
    EXPECT_EQ(boxes_->shown2[0].Lines[0].Text, "指定した集計期間内に旧税率（3% 又は 5%）の課税貨物に係る仕訳が存在するため");
    EXPECT_EQ(boxes_->shown2[0].Lines[1].Text, "連動ファイルは作成できません。");
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
}

TEST_F(ExportTest, EntriesThatDoNotRefuseTheExport)
{
    AddChart();
    // Deleted, a credit row, the current rate, and an old-rate row outside the period.
    {
        Row r;
        r.Kcode = kCargo;
        r.TaxCode = 522;
        r.Nuk = Currency::FromYen(1000);
        r.OldRate = 2;
        // The deletion mark is what lets this old-rate row pass.
        r.DelFlg = 1;
        AddRow(r);
    }
    {
        Row r;
        r.Taishaku = 2;
        r.Kcode = kCargo;
        r.TaxCode = 522;
        r.Nuk = Currency::FromYen(1000);
        r.OldRate = 1;
        AddRow(r);
    }
    {
        Row r;
        r.Kcode = kCargo;
        r.TaxCode = 522;
        r.Nuk = Currency::FromYen(1000);
        // Same goods and tax code, but 0 marks the current rate.
        r.OldRate = 0;
        AddRow(r);
    }
    {
        Row r;
        // One day before the period starts on 1 October 2019.
        r.Hizuke = EncodeDate(2019, 9, 30);
        r.Kcode = kCargo;
        r.TaxCode = 522;
        r.Nuk = Currency::FromYen(1000);
        r.OldRate = 2;
        AddRow(r);
    }
    TSyohizeiDataExport e(0, "");
    EXPECT_NO_THROW(Export(e));
    EXPECT_TRUE(boxes_->shown2.empty());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out.xml"));
}

TEST_F(ExportTest, RealCalculationRunsBothPassesOverTheJournal)
{
    AddChart();
    // Sales and purchases at 10 % inside the period, tax-inclusive.
    {
        // The tax is 10 % of the net amount, so the gross total expected below is 1000000 + 100000
        // = 1100000.
        Row r;
        r.Taishaku = 2;
        r.Kcode = kSales;
        r.TaxCode = 110;
        r.TaxDc = 3;
        r.Nuk = Currency::FromYen(1000000);
        r.Zei = Currency::FromYen(100000);
        AddRow(r);
    }
    {
        Row r;
        r.Taishaku = 1;
        r.Kcode = kPurchase;
        r.TaxCode = 521;
        r.TaxDc = 1;
        r.Nuk = Currency::FromYen(300000);
        r.Zei = Currency::FromYen(30000);
        AddRow(r);
    }
    TSyohizeiDataExport e(0, "");
    const std::string path = Export(e);
    // A reference into the exporter, so it shows the state the last pass left behind and is valid
    // only as long as e exists.
    const TaxCalcContext& ctx = e.CalcContext();
    // The record is the general pass's, with the chosen period and a computed return.
    EXPECT_EQ(ctx.TaxPar.KazeiHousiki, 0);
    EXPECT_EQ(ctx.TaxPar.Era, 4);
    EXPECT_EQ(ctx.TaxPar.KikanKaisi, EncodeDate(2019, 10, 1));
    EXPECT_EQ(ctx.TaxPar.OldRateColumns, 4);
    EXPECT_EQ(ctx.TaxPar.Totals[TotalsGrossBlock][4][TaxCodeToCategory(110)], Currency::FromYen(1100000));
    // The tax base is the net amount again: 1100000 * 100 / 110 = 1000000.
    EXPECT_EQ(ctx.ReturnLines.KazeiHyoujun, Currency::FromYen(1000000));
    EXPECT_EQ(Flag(path), "2");
    EXPECT_TRUE(XmllintAccepts(path));
    // The real calculation reads through two transactions, and neither may be left open after the
    // export.
    EXPECT_FALSE(DM->IBTransactionDAT.InTransaction());
    EXPECT_FALSE(DM->IBTransactionDATSS.InTransaction());

    // An 8 % entry of the old rate in the period: the transitional columns are in use.
    {
        // The tax is 8 % of 50000, that is 4000. OldRate 3 marks it as an old rate, and being a
        // sale it is not caught by the refusal for import goods.
        Row r;
        r.Taishaku = 2;
        r.Kcode = kSales;
        r.TaxCode = 110;
        r.TaxDc = 3;
        r.Nuk = Currency::FromYen(50000);
        r.Zei = Currency::FromYen(4000);
        r.Rit = Currency::FromYen(8);
        r.OldRate = 3;
        AddRow(r);
    }
    // A second exporter runs the calculation again over the enlarged journal; the first one still
    // holds the earlier result.
    TSyohizeiDataExport e2(0, "");
    EXPECT_EQ(Flag(Export(e2)), "1");
    EXPECT_EQ(e2.CalcContext().TaxPar.OldRateColumns, -1);
}

}  // namespace
