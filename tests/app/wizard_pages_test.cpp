// The wizard's pages driven through their buttons, with a fake data-set
// choice and a fake data writer behind the form's seams.
#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "ui/qt_desktop_host.h"
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/firebird/fb_error.h"
#include "platform/inifile.h"
#include "platform/thread.h"
#include "tests/app/app_test_env.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/fake_caller.h"
#include "ui/progress_dialog.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "ui/xwizard.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small tmpfs mounted on a folder of its own for one test (root only);
// Mounted() is false where mounting is not allowed.
class ScopedTmpfs {
public:
    // The folder is made before the mount because mount() needs an existing target. Where the
    // mount is refused, an ordinary folder of that name remains, so a caller has to ask Mounted()
    // before relying on the size limit or on the read-only state.
    ScopedTmpfs(const std::string& dir, bool readOnly, const char* size = "64k") : dir_(dir)
    {
        std::filesystem::create_directories(dir);
        const std::string options = std::string("size=") + size + ",mode=0755";
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~ScopedTmpfs()
    {
        // Only a mount that succeeded is undone. MNT_DETACH takes it out of the tree at once, even
        // while a file on it is still open; a plain unmount would fail with EBUSY. The folder
        // itself stays.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Fills a folder's file system until it has no room left.
void FillUp(const std::string& file)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'x');
    // Each block is flushed at once, so a full file system ends the loop at the block that no
    // longer fits instead of staying hidden in the stdio buffer.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // Whatever the buffered tail left: one byte at a time.
    f = std::fopen(file.c_str(), "ab");
    // Append mode goes on where the blocks ended. The flush after each byte makes the first byte
    // without room the end of the loop.
    while (f && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
}



// Compared as a whole, so the '\r' line breaks that the message box gets are part of the
// expectation.
const std::string VersionRefusal =
    "このアプリケーションはインストールされている「ハルベクス財務」のバージョンに対応していません。\r"
    "バージョン:12.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。";

// The version is judged in the form's constructor: a refused one shows a single error box and
// throws EEndProgram, so no form exists afterwards. An empty version is refused like one that is
// too old, and 12.0.0 itself is the lowest that runs.
TEST_F(WizardPages, TheInstalledVersionMustBeAtLeastTwelve)
{
    struct Case {
        const char* version;
        bool runs;
    };
    for (const Case c : {Case{"11.9", false}, Case{"12.0.0", true}, Case{"", false}, Case{"12.1", true}}) {
        host->texts.clear();
        // The old environment has to end before the new one is set up. Assigning over it directly
        // would build the second while the first still stands, and the first one's destructor
        // would then run last.
        env.reset();
        env = std::make_unique<apptest::ProgramEnv>(c.version);
        if (c.runs) {
            // Lives only inside this block, so the form is gone before the next round replaces the
            // environment under it.
            TForm1 form({});
            EXPECT_TRUE(host->texts.empty()) << c.version;
            EXPECT_EQ(form.Export->ProgramVer, c.version);
        } else {
            EXPECT_THROW(TForm1({}), EEndProgram) << c.version;
            ASSERT_EQ(host->texts.size(), 1u) << c.version;
            EXPECT_EQ(host->texts[0], VersionRefusal);
            EXPECT_EQ(host->types[0], platform::MsgType::Error);
        }
    }
}

// The wizard has two modes, chosen by its parameter. Without one it makes an intermediate file the
// user names on page 4; with one it works for a calling program and takes the path from there.
TEST_F(WizardPages, CreationSetsThePageTextsAndTheLastFile)
{
    {
        TForm1 form({});
        EXPECT_EQ(form.Memo1a->toPlainText().toStdString(),
                  "『Quillon財務』から『消費税のMarvoli』へデータを連動させるための中間ファイルを作成します。");
        EXPECT_EQ(form.Memo1b->toPlainText().toStdString(),
                  "『Quillon財務』が起動している場合は終了してください。\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。");
        EXPECT_EQ(form.Label4a->text().toStdString(), "連動先となる『消費税のMarvoli』で使用する中間ファイルを指定します。");
        // The form is not shown yet, so isVisible() would be false for every widget. isVisibleTo()
        // asks whether the box would appear once the form does.
        EXPECT_FALSE(form.GroupBox3b->isVisibleTo(&form));
        EXPECT_TRUE(form.xKikanPanel3a->KikanMove());
        EXPECT_EQ(form.Edit4a->text().toStdString(), form.Export->ExportFile);
    }
    // The caller has to exist before the form that names it. The parameter's first field is the
    // caller's number, the same 4711; the second and third come back in the result post, and the
    // fourth is the output path.
    hxtest::FakeCaller caller(4711);
    TForm1 form({"4711,1025,7,/tmp/out.xml"});
    EXPECT_EQ(form.Memo1a->toPlainText().toStdString(), "『Quillon財務』から『消費税のMarvoli』へデータの連動を行います。");
    // With a caller the path box is not created at all, so code that touches Edit4a has to allow
    // for null in that mode.
    EXPECT_EQ(form.Edit4a, nullptr);
}

// Page 2 is left only with a chosen data set. The fake choice is steered through log.choose and
// AccInf, and log.releases counts how often the connection was let go.
TEST_F(WizardPages, PageTwoNeedsAChosenDataSetAndShowsIt)
{
    TForm1 form({});
    ASSERT_TRUE(form.InitApplication());
    form.show();
    QCoreApplication::processEvents();
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page2");
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。");
    EXPECT_EQ(host->types[0], platform::MsgType::Warning);

    // A refused choice leaves the list empty and the connection released.
    log.choose = false;
    form.btnDataSentaku->Click();
    EXPECT_TRUE(form.DataInfoRows().empty());
    EXPECT_EQ(log.releases, 1);

    log.choose = true;
    form.btnDataSentaku->Click();
    EXPECT_EQ(form.DataInfoRows(), (std::vector<std::string>{"データ区分=法人", "会社名=株式会社サンプル商事",
                                                             "会計年度=12期", "会計期間=2019/04/01 ～ 2020/03/31"}));
    EXPECT_EQ(log.releases, 1);   // connected: kept for the export
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page3");
    // The panel has 16 cells for a twelve-month year: three months and then a settlement cell,
    // four times over. From April 2019, cells 0 to 2 are April to June, 3 is a settlement, 4 to 6
    // are July to September, 7 a settlement, 8 is October and 15 the last settlement.
    EXPECT_EQ(form.xKikanPanel3a->Stno(), 0);
    EXPECT_EQ(form.xKikanPanel3a->Edno(), 15);
    EXPECT_TRUE(form.RadioButton3b->isChecked());
    EXPECT_EQ(form.Export->Komonsaki, "株式会社サンプル商事");
    EXPECT_EQ(form.Export->DataFolder, "/srv/data/0001");
    EXPECT_EQ(form.Export->Edno, 15);
    EXPECT_EQ(form.Export->LastNo, 15);

    // Back to page 2 and on again: the panel gets the company's period again.
    form.xKikanPanel3a->SetEdno(9);
    // The end was moved to 9 just before, so the 15 found after going back and on shows that
    // leaving page 2 sets the panel anew and drops an earlier choice of period.
    form.Button1->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
    form.Button2->click();
    EXPECT_EQ(form.xKikanPanel3a->Edno(), 15);

    // An individual with a code kind.
    AccInf.DATATYPE = 2;
    // The page reads these globals when the button is clicked, so they are set before the click.
    // For an individual the kind is joined to the data type with a full-width slash, and the name
    // row is labelled データ名 instead of 会社名.
    AccInf.DataTypeName = "個人";
    AccInf.CodeTypeName = "不動産";
    form.btnDataSentaku->Click();
    EXPECT_EQ(form.DataInfoRows()[0], "データ区分=個人／不動産");
    EXPECT_EQ(form.DataInfoRows()[1], "データ名=株式会社サンプル商事");
}

// The end of the period decides, not its start: with the start left at April 2019, an end in
// September is refused and an end in October passes.
TEST_F(WizardPages, PageThreeRefusesAPeriodBeforeOctober2019)
{
    TForm1 form({});
    ToPage3(form);
    // Ends in September 2019 (the month cell and its settlement cell).
    for (int end : {6, 7}) {
        // Cell 6 is the month of September and cell 7 the settlement that follows it. Both give 30
        // September 2019 as the end date, so both are refused; cell 8 gives 31 October, the first
        // end accepted.
        boxes->shown.clear();
        form.xKikanPanel3a->SetStno(0);
        form.xKikanPanel3a->SetEdno(end);
        EXPECT_EQ(form.PeriodDate("END"), platform::EncodeDate(2019, 9, 30));
        form.Button2->click();
        EXPECT_EQ(form.Wizard1->ActivePage(), "page3") << end;
        ASSERT_EQ(boxes->shown.size(), 1u);
        const TMessage2InfoRec& m = boxes->shown[0];
        EXPECT_EQ(m.Kind, 2);
        EXPECT_EQ(m.Lines[0].Text, "指定した集計期間は本連動コンポーネントの対象外の期間です。");
        EXPECT_EQ(m.Lines[0].Color, clBlack);
        EXPECT_EQ(m.Lines[1].Text, "※本連動コンポーネントは令和元年度以降の申告書に対応しています");
        EXPECT_EQ(m.Lines[1].Color, clRed);
    }
    boxes->shown.clear();
    form.xKikanPanel3a->SetEdno(8);
    EXPECT_EQ(form.PeriodDate("END"), platform::EncodeDate(2019, 10, 31));
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page4");
    EXPECT_TRUE(boxes->shown.empty());
    // A name other than a known one gives the zero date instead of an exception.
    EXPECT_EQ(form.PeriodDate("OTHER"), 0);
}

// A period cannot begin on a settlement cell. The start is pulled back to the month before it: 3
// becomes 2, 7 becomes 6 and 11 becomes 10. The rule runs on releasing the mouse and again on
// Next.
TEST_F(WizardPages, AStartOnASettlementCellMovesOneCellLeft)
{
    TForm1 form({});
    ToPage3(form);
    for (int cell : {3, 7, 11}) {
        form.xKikanPanel3a->SetStno(cell);
        form.xKikanPanel3a->SetEdno(15);
        // The setters place the cells without the correction, and the signal is emitted by hand,
        // so the handler runs without a real mouse press.
        emit form.xKikanPanel3a->mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
        EXPECT_EQ(form.xKikanPanel3a->Stno(), cell - 1);
    }
    // A month cell is left as it is, so releasing the mouse repeatedly does not walk the start
    // further left.
    form.xKikanPanel3a->SetStno(2);
    emit form.xKikanPanel3a->mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
    EXPECT_EQ(form.xKikanPanel3a->Stno(), 2);
    // Next applies the same rule.
    form.xKikanPanel3a->SetStno(11);
    // No mouse signal is sent this time, so the move from 11 to 10 can only come from the click on
    // Next.
    form.xKikanPanel3a->SetEdno(14);
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page4");
    EXPECT_EQ(form.xKikanPanel3a->Stno(), 10);
}

TEST_F(WizardPages, PageFourNeedsAFileOutsideTheRootFolder)
{
    TForm1 form({});
    ToPage3(form);
    form.xKikanPanel3a->SetEdno(15);
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
    // A path that ends in a slash names a folder and no file, so it gets the same warning as an
    // empty box.
    for (const char* bad : {"", "/tmp/"}) {
        host->texts.clear();
        form.Edit4a->setText(bad);
        form.Button2->click();
        EXPECT_EQ(form.Wizard1->ActivePage(), "page4");
        ASSERT_EQ(host->texts.size(), 1u);
        EXPECT_EQ(host->texts[0], "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r");
        EXPECT_EQ(host->types[0], platform::MsgType::Warning);
        // The caption turns to 完了 only when page 5 is reached; a refusal must not change it.
        EXPECT_EQ(form.Button2->text().toStdString(), "次へ(&N) >");
    }
    host->texts.clear();
    // A file directly in the root folder has a name, so it passes the first check and gets a
    // warning of its own.
    form.Edit4a->setText("/out.xml");
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page4");
    ASSERT_EQ(host->texts.size(), 1u);
    EXPECT_EQ(host->texts[0], "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r"
                              "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r");
    host->texts.clear();
    form.Edit4a->setText("/tmp/out.xml");
    form.Button2->click();
    EXPECT_EQ(form.Wizard1->ActivePage(), "page5");
    EXPECT_TRUE(host->texts.empty());
    EXPECT_EQ(form.Button2->text().toStdString(), "完了(&F)");
    EXPECT_TRUE(SummaryHas(form, " /tmp/out.xml"));
}

// Page 4 counts a name as the file system does, in bytes (UTF-8), and
// refuses on leaving it what the file system would refuse only at 完了: a
// name past the name limit, a folder name past it, a path past the path limit.
TEST_F(WizardPages, PageFourRefusesANameOrPathTooLongForTheFileSystem)
{
    const std::string docs = env->Root() + "/docs";
    // The string constructor repeats a single char, but あ takes three bytes in UTF-8, so whole
    // strings are appended instead.
    auto repeat = [](const std::string& part, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += part;
        return s;
    };
    // Each turn of the loop below adds 201 bytes, a slash and 200 letters, until at least 4100 are
    // reached. With "/x.xml" the path has 4106 bytes or more, while no single name comes near 255,
    // so only the path limit can refuse it.
    std::string deep = docs;   // past 4095 bytes, every folder name within 255
    while (deep.size() < 4100) deep += "/" + repeat("d", 200);
    struct Case {
        const char* name;
        std::string file;
        const char* first;   // first line of the warning; nullptr: page 5
    };
    // The limit is met from both sides: 251 letters and ".xml" make 255 bytes and pass, 252 make
    // 256 and fail. Counted in bytes, 85 characters of three bytes are 255 and pass, 86 are 258
    // and fail, although both are far below 255 characters.
    const std::vector<Case> cases{
        {"255 bytes", docs + "/" + repeat("a", 251) + ".xml", nullptr},
        {"256 bytes", docs + "/" + repeat("a", 252) + ".xml", "中間ファイルの名前が長すぎます（256バイト）。"},
        {"85 characters of 3 bytes", docs + "/" + repeat("あ", 85), nullptr},
        {"86 characters of 3 bytes", docs + "/" + repeat("あ", 86), "中間ファイルの名前が長すぎます（258バイト）。"},
        {"a bare name of 256 bytes", repeat("b", 256), "中間ファイルの名前が長すぎます（256バイト）。"},
        {"a folder name of 256 bytes", docs + "/" + repeat("f", 256) + "/x.xml",
         "中間ファイルのフォルダ名が長すぎます（256バイト）。"},
        {"a path past the limit", deep + "/x.xml", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 form({});
        ToPage3(form);
        form.xKikanPanel3a->SetEdno(15);
        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
        form.Edit4a->setText(QString::fromStdString(c.file));
        host->texts.clear();
        form.Button2->click();
        // The case with the long path also has a null first line but expects a refusal. Its
        // message holds the byte count, which depends on the length of the environment's root
        // folder, so the text is built from the path's size.
        const bool pathCase = c.file.size() > 4095;
        if (!c.first && !pathCase) {
            EXPECT_EQ(form.Wizard1->ActivePage().toStdString(), "page5");
            EXPECT_TRUE(host->texts.empty()) << ::testing::PrintToString(host->texts);
            continue;
        }
        EXPECT_EQ(form.Wizard1->ActivePage().toStdString(), "page4");
        ASSERT_EQ(host->texts.size(), 1u);
        const std::string& t = host->texts[0];
        const std::string first = pathCase ? "中間ファイルのパスが長すぎます（" + std::to_string(c.file.size()) + "バイト）。"
                                           : std::string(c.first);
        // The message's lines are parted by '\r', so this takes the first one. With no '\r' in it,
        // find() gives npos and the whole text is compared.
        EXPECT_EQ(t.substr(0, t.find('\r')), first) << t;
        EXPECT_NE(t.find(pathCase ? "上限は4095バイト" : "上限は255バイト"), std::string::npos) << t;
        EXPECT_NE(t.find("[次へ]"), std::string::npos) << t;
        EXPECT_EQ(host->types[0], platform::MsgType::Warning);
        EXPECT_EQ(form.Button2->text().toStdString(), "次へ(&N) >");
    }
}

// Compares the whole list, so the order of the blocks and the empty lines between them count as
// well as the wording.
TEST_F(WizardPages, TheSummaryOfAGeneralTaxationCompany)
{
    TForm1 form({});
    ToPage3(form);
    ToPage5(form, "/tmp/out.xml");
    EXPECT_EQ(form.SummaryLines(),
              (std::vector<std::string>{
                  "【連動元情報】", " 会社名        : 株式会社サンプル商事", " 会計年度      : 12 期",
                  " 会計期間      : 2019年 4月 1日 ～ 2020年 3月31日", "", "【データ区分】", " 法人個人区分  : 法人",
                  " 課税区分      : 原則", " 売上税額計算  : 原則方式", " 仕入税額計算  : 原則方式", "", "【計算条件】",
                  " 計算対象期間  : 2019年 4月 ～ 19年10月", "", "【中間ファイル】", " /tmp/out.xml", "", "【制約事項】",
                  " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。",
                  " ２）以下の輸入消費税区分は連動を行いません。", "       521～523　課税輸入",
                  "       571～573　課税輸入返還", "       721～723　課税輸入", "       771～773　課税輸入返還"}));
    // Cells 0 to 8 run from April to October 2019, as the summary's period line says. LastNo stays
    // at 15, the company's last cell, whatever end was chosen.
    EXPECT_EQ(form.Export->Stno, 0);
    EXPECT_EQ(form.Export->Edno, 8);
    EXPECT_EQ(form.Export->LastNo, 15);
    EXPECT_EQ(form.Export->TaxDefuh, 1);
    EXPECT_EQ(form.Export->ExportFile, "/tmp/out.xml");
}

// The same page for the other branches: no year number, simplified taxation, an individual and a
// period of a single month.
TEST_F(WizardPages, TheSummaryOfASimplifiedCompanyWithoutAYearNumber)
{
    // The globals are changed before the form walks its pages, as the summary is built from them.
    // A year number of 0 is shown as "-".
    AccInf.NENDO = 0;
    AccInf.TAXKANNI = 1;
    AccInf.TAXDEFUH = 0;
    AccInf.DATATYPE = 2;
    TForm1 form({});
    ToPage3(form);
    // Cell 12 is January 2020: nine months and three settlement cells come before it. With start
    // and end on the same cell the summary names the month once, without a range.
    form.xKikanPanel3a->SetStno(12);
    form.xKikanPanel3a->SetEdno(12);
    form.Button2->click();
    form.Edit4a->setText("linkage.xml");
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page5");
    EXPECT_TRUE(SummaryHas(form, " 会計年度      : - 期"));
    EXPECT_TRUE(SummaryHas(form, " 法人個人区分  : 個人"));
    EXPECT_TRUE(SummaryHas(form, " 課税区分      : 簡易"));
    EXPECT_TRUE(SummaryHas(form, " 計算対象期間  : 2020年 1月"));
    // Simplified taxation drops the purchase tax line and, with it, the second restriction and its
    // indented list of import codes, so the first restriction becomes the last line.
    EXPECT_FALSE(SummaryHasPrefix(form, " 仕入税額計算"));
    EXPECT_FALSE(SummaryHasPrefix(form, " ２）"));
    EXPECT_FALSE(SummaryHasPrefix(form, "       "));
    EXPECT_EQ(form.SummaryLines().back(), " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。");
    EXPECT_EQ(form.Export->TaxDefuh, 0);   // 税込み stays the company's
    // A bare file name: shown and saved in the documents folder.
    const std::string docs = env->Root() + "/docs";
    EXPECT_TRUE(SummaryHas(form, " " + docs + "/linkage.xml"));
    EXPECT_EQ(form.Export->ExportFile, docs + "/linkage.xml");
}

// The path through Finish without a caller: the file is written, the success is shown, the window
// closes by itself and ResultCode becomes 0.
TEST_F(WizardPages, FinishWritesTheFileAndClosesWithZero)
{
    TForm1 form({});
    ToPage3(form);
    ToPage5(form, "result.xml");
    form.Button2->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ResultCode, 0);
    EXPECT_EQ(host->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_EQ(host->types[0], platform::MsgType::Information);
    const std::string file = env->Root() + "/docs/result.xml";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string bytes = hxtest::ReadFileBytes(file);
    // rfind() with position 0 can match only at the very start, so this checks the prefix. The
    // declaration names the encoding a reader of the file will use.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u);
    EXPECT_NE(bytes.find("<DATA/>"), std::string::npos);
    // At least one close is required; the exact number is left open, so a further close on the way
    // out does no harm here.
    EXPECT_GE(log.closeDowns, 1);
}

// Both codes count as notices: one information box, no output file, and the window stays on page 5
// with ResultCode 1, so the user can try again or close.
TEST_F(WizardPages, ANoticeKeepsTheWizardOpenAndALaterClosePostsOne)
{
    // Declared outside the block that holds the form, so it outlives the form and can still take
    // the result posted by then.
    hxtest::FakeCaller caller(4711);
    const std::string out = env->Root() + "/caller.xml";
    {
        TForm1 form({"4711,1025,7," + out});
        ToPage3(form);
        // No file is passed because there is no page 4 with a caller; the path from the parameter
        // is used.
        ToPage5(form);
        for (int code : {6, 16}) {
            host->texts.clear();
            gDataErrorCode = code;
            form.Button2->click();
            EXPECT_TRUE(form.isVisible()) << code;
            EXPECT_EQ(form.ResultCode, 1);
            ASSERT_EQ(host->texts.size(), 1u);
            EXPECT_EQ(host->texts[0], "データの作成に失敗しました。\rTestWriter\r");
            EXPECT_EQ(host->types[0], platform::MsgType::Information);
            EXPECT_EQ(form.Wizard1->ActivePage(), "page5");
        }
        // Closing the window by hand does not reset the result, so the caller is told 1 and not 0.
        form.close();
        EXPECT_EQ(form.ResultCode, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // The post repeats the parameter's second and third fields, 1025 and 7, followed by
    // ResultCode.
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 1");
}

// Unlike a notice, this code ends the wizard: an error box with the cause, a second one for the
// missing file, then the window closes and the caller receives 2.
TEST_F(WizardPages, AFailedExportClosesWithTwo)
{
    hxtest::FakeCaller caller(4711);
    {
        TForm1 form({"4711,1025,7," + env->Root() + "/caller.xml"});
        ToPage3(form);
        ToPage5(form);
        gDataErrorCode = 2;
        form.Button2->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.ResultCode, 2);
        EXPECT_EQ(host->texts, (std::vector<std::string>{"データの作成に失敗しました。\rTestWriter\r",
                                                         "中間ファイルの作成に失敗しました。\r"}));
        EXPECT_EQ(host->types, (std::vector<platform::MsgType>{platform::MsgType::Error, platform::MsgType::Error}));
    }
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 2");
}

// An exception from the writer that is no ordinary error code must not take the program down. Its
// text is shown, the window stays, and ResultCode keeps 2, so a close from there does not pass for
// success.
TEST_F(WizardPages, AFaultOutsideTheExportIsShownAndKeepsTheResult)
{
    TForm1 form({});
    ToPage3(form);
    ToPage5(form, "/tmp/unused-fault.xml");
    gDataErrorCode = -1;
    form.Button2->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ResultCode, 2);
    EXPECT_EQ(host->texts, (std::vector<std::string>{"unexpected fault"}));
    // A null override cursor means that no wait cursor is left on the stack, so the clean-up ran
    // although the export ended by an exception.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.xAnimeProgressDialog1->Showing);
}

// The export runs on a thread of its own, while message boxes may only be shown on the window's
// thread. So the boxes raised during the work and the final error have to be carried over, in
// their order.
TEST_F(WizardPages, TheExportRunsOffTheWindowsThreadAndItsDatabaseErrorIsShownThere)
{
    TForm1 form({});
    ToPage3(form);
    ToPage5(form, env->Root() + "/docs/db-error.xml");   // written by the second Finish
    gDataErrorCode = -2;
    form.Button2->click();
    EXPECT_FALSE(gWriterOnMainThread);
    // The loader's boxes and then the error itself, all on the window's thread.
    EXPECT_EQ(host->texts, (std::vector<std::string>{"ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rlock conflict\r\r",
                                                     "lock conflict on no wait transaction"}));
    EXPECT_EQ(host->types, (std::vector<platform::MsgType>{platform::MsgType::Error, platform::MsgType::Error}));
    // The loader's other kind of box passes through a separate host, so that road is checked for
    // its thread as well.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].Lines[0].Text, "読込中");
    EXPECT_TRUE(host->onMainThread);
    EXPECT_TRUE(boxes->onMainThread);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Wizard1->ActivePage(), "page5");
    EXPECT_FALSE(form.xAnimeProgressDialog1->Showing);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The hosts are the test's own again, and a later Finish works.
    gDataErrorCode = 0;
    host->texts.clear();
    // The window stayed on page 5, so the same button starts a second export without walking the
    // pages again.
    form.Button2->click();
    EXPECT_EQ(host->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_FALSE(form.isVisible());
}

// Success is silent with a caller, since the posted 0 already reports it. Without one the same
// outcome shows a message box.
TEST_F(WizardPages, WithACallerSuccessIsNotShownAndPostsZero)
{
    hxtest::FakeCaller caller(4711);
    const std::string out = env->Root() + "/caller.xml";
    {
        TForm1 form({"4711,1025,7," + out});
        ToPage3(form);
        ToPage5(form);
        // No page 4: the summary has no file block and the caller's path stays.
        EXPECT_FALSE(SummaryHas(form, "【中間ファイル】"));
        form.Button2->click();
        EXPECT_EQ(form.ResultCode, 0);
        EXPECT_TRUE(host->texts.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 0");
}

TEST_F(WizardPages, TheBrowseButtonOffersTheDocumentsFolder)
{
    std::vector<TSaveDialogRequest> requests;
    std::string answer;
    // The dialog is replaced on the class and not on one form, so this can be set before the form
    // is built. The lambda refers to the two locals, so changing answer later changes what the
    // next click gets.
    TForm1::SaveDialogProc = [&](QWidget*, const TSaveDialogRequest& r) {
        requests.push_back(r);
        return answer;
    };
    TForm1 form({});
    // Neither this folder nor the file exists, so the dialog opens in the documents folder with no
    // file name proposed.
    form.Edit4a->setText("/nowhere/x.xml");
    answer = env->Root() + "/docs/chosen.xml";
    form.BitBtn4a->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Title, "中間ﾌｧｲﾙの指定");
    EXPECT_EQ(requests[0].InitialDir, env->Root() + "/docs");
    EXPECT_EQ(requests[0].DefaultExt, "xml");
    EXPECT_EQ(requests[0].FileName, "");   // no such file
    EXPECT_EQ(form.Edit4a->text().toStdString(), answer);
    // Now the file named in the box exists, and the second request proposes it with its full path.
    hxtest::WriteFileBytes(answer, "x");
    // An empty answer stands for a cancelled dialog and must leave the path box as it was.
    answer.clear();   // cancelled
    form.BitBtn4a->click();
    EXPECT_EQ(requests[1].FileName, env->Root() + "/docs/chosen.xml");
    EXPECT_EQ(form.Edit4a->text().toStdString(), env->Root() + "/docs/chosen.xml");
    // The patterns show once; the dialog matches them ignoring case.
    EXPECT_EQ(QtFileFilter(requests[0].Filter), "中間ﾌｧｲﾙ (*.xml);;すべてのﾌｧｲﾙ(*)");
}

// Enter works as Next wherever no button has the focus. A button with the focus takes the key for
// itself, and Shift switches the shortcut off.
TEST_F(WizardPages, EnterGoesOnFromAPageAndPressesAFocusedButton)
{
    TForm1 form({});
    ASSERT_TRUE(form.InitApplication());
    form.show();
    form.activateWindow();
    // Key presses follow the focus, and a window has none to give before it is active, so the keys
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page1");
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.Wizard1->ActivePage(), "page2");
    // Page 2 without a data set: Next refuses with its message.
    host->texts.clear();
    // Qt gives the number pad's Enter a key code other than that of Return, so both need handling.
    QTest::keyClick(&form, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.Wizard1->ActivePage(), "page2");
    EXPECT_EQ(host->texts.size(), 1u);
    // A focused Back is pressed, not Next.
    form.Button1->setFocus();
    QTest::keyClick(form.Button1, Qt::Key_Return);
    EXPECT_EQ(form.Wizard1->ActivePage(), "page1");
    // Shift+Enter goes nowhere.
    form.Memo1a->window()->setFocus();
    QTest::keyClick(&form, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form.Wizard1->ActivePage(), "page1");
}

TEST_F(WizardPages, TheWizardOpensCentredWithItsOwnCaption)
{
    TForm1 form({});
    ASSERT_TRUE(form.InitApplication());
    // The desktop gets the program's name, the captions no addition: a name
    // given later shows through unless a display name was fixed.
    const QString title = form.windowTitle();
    EXPECT_EQ(title.toStdString(), form.Export->Title);
    EXPECT_EQ(QCoreApplication::applicationName(), title);
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    form.show();
    QCoreApplication::processEvents();
    // The available area leaves out panels and docks, and the frame geometry includes the title
    // bar. The comparison allows one pixel because a centre in whole pixels is rounded.
    const QRect area = form.screen()->availableGeometry();
    const QRect f = form.frameGeometry();
    EXPECT_LE(std::abs(f.center().x() - area.center().x()), 1) << f.x() << "," << f.y();
    EXPECT_LE(std::abs(f.center().y() - area.center().y()), 1) << f.x() << "," << f.y();
}

// An output folder that is missing, is a file or takes no files stops Finish
// before anything is computed; the wizard stays and writes nothing.
TEST_F(WizardPages, FinishChecksTheOutputFolderBeforeAnyWork)
{
    const std::string base = env->Root() + "/out";
    std::filesystem::create_directories(base);
    struct Case {
        const char* name;
        std::function<bool()> prepare;   // false: the case cannot be made here
        std::string file;
        std::string first;   // first line of the warning
        std::string shown;   // the line naming the place
    };
    const std::string locked = base + "/locked";
    // Kept outside the list because the "no rights" case fills it from its lambda while the mount
    // has to last until the end of that round.
    std::unique_ptr<ScopedTmpfs> mount;
    const std::vector<Case> cases{
        {"missing", [&] { return true; }, base + "/gone/x.xml", "中間ファイルを作成するフォルダが見つかりません。", base + "/gone"},
        {"file in its place",
         [&] {
             hxtest::WriteFileBytes(base + "/plain", "x");
             return true;
         },
         base + "/plain/x.xml", "中間ファイルを作成する場所がフォルダではありません。", base + "/plain"},
        {"no rights",
         [&] {
             // Permission bits do not stop root from writing, so taking the write bit away works
             // only for an ordinary user. Root needs a file system mounted read-only instead.
             if (::geteuid() != 0) {
                 std::filesystem::create_directories(locked);
                 std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
                 return true;
             }
             mount = std::make_unique<ScopedTmpfs>(locked, true);
             return mount->Mounted();
         },
         locked + "/x.xml", "中間ファイルを作成するフォルダに書き込む権限がありません。", locked},
        {"folder of the file's name",
         [&] {
             std::filesystem::create_directories(base + "/taken.xml");
             return true;
         },
         base + "/taken.xml", "中間ファイルと同じ名前のフォルダがあります。", base + "/taken.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 form({});
        ToPage3(form);
        // Page 5 is reached with a good path first, since page 4 would refuse the bad one. Only
        // then is the obstacle prepared and the path replaced directly in Export, so Finish meets
        // it for the first time.
        ToPage5(form, env->Root() + "/docs/ok.xml");
        if (!c.prepare()) {
            // Root in a container without mount rights: this case cannot be made.
            std::cout << "[ SKIPPED  ] " << c.name << ": no read-only tmpfs can be mounted here\n";
            continue;
        }
        form.Export->ExportFile = c.file;
        host->texts.clear();
        form.Button2->click();
        ASSERT_EQ(host->texts.size(), 1u);
        const std::string& t = host->texts[0];
        EXPECT_EQ(t.substr(0, t.find('\r')), c.first) << t;
        // The place stands on a line of its own, between two '\r'. It is the folder in most cases,
        // but the file's own path where a folder has taken that name.
        EXPECT_NE(t.find("\r" + c.shown + "\r"), std::string::npos) << t;
        EXPECT_EQ(host->types[0], platform::MsgType::Warning);
        // The writer was never called, so the refusal comes before the export and not from a
        // failed save.
        EXPECT_EQ(gWriterCalls, 0);
        EXPECT_FALSE(form.xAnimeProgressDialog1->Showing);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Wizard1->ActivePage(), "page5");
        // Asks for a regular file and not for mere existence, since in the last case a folder of
        // that name is there.
        EXPECT_FALSE(std::filesystem::is_regular_file(c.file));
        // Page 4 refuses the same file on leaving it.
        form.Button1->click();
        // Back leads from page 5 to page 4, where the same obstacle has to give the same first
        // line, now with the hint to click Next again.
        ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
        form.Edit4a->setText(QString::fromStdString(c.file));
        host->texts.clear();
        form.Button2->click();
        EXPECT_EQ(form.Wizard1->ActivePage(), "page4");
        ASSERT_EQ(host->texts.size(), 1u);
        EXPECT_EQ(host->texts[0].substr(0, host->texts[0].find('\r')), c.first);
        EXPECT_NE(host->texts[0].find("[次へ]"), std::string::npos);
        // Unmounts before the next round; a case without a mount has nothing to reset.
        mount.reset();
    }
    // Gives the owner full rights again, since an ordinary user could not delete anything inside a
    // folder without the write bit.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// A save that fails on a full disk says so in Japanese with the system's
// reason, also under a locale whose system texts are English; the wizard
// stays and no file is left.
TEST_F(WizardPages, ADiskFullSaveIsReportedAndTheWizardStays)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a full file system needs a tmpfs mount (root)";
    // A null name only asks for the current locale. The answer is copied because a later
    // setlocale() may overwrite the buffer it points to.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    // Puts the locale back when the scope ends, also when an ASSERT below leaves the test early.
    struct LocaleBack {
        std::string name;
        ~LocaleBack() { std::setlocale(LC_ALL, name.c_str()); }
    } back{locale};
    hxtest::ScopedEnv lang("LANG", "C.UTF-8");
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    const std::string dir = env->Root() + "/small";
    // Declared before the form, so the form is destroyed first and the mount goes after it.
    ScopedTmpfs small(dir, false, "16k");
    ASSERT_TRUE(small.Mounted()) << "cannot mount a tmpfs here";
    TForm1 form({});
    ToPage3(form);
    ToPage5(form, dir + "/result.xml");
    // The disk is filled only once page 5 is reached, so the lack of room shows first in the save
    // itself.
    FillUp(dir + "/filler");
    host->texts.clear();
    form.Button2->click();
    // The data was computed once, so the failure lies in the save that follows, not in a check
    // before the work.
    EXPECT_EQ(gWriterCalls, 1);
    ASSERT_EQ(host->texts.size(), 1u);
    const std::string& t = host->texts[0];
    EXPECT_EQ(t.rfind("中間ファイルを保存できませんでした。\r" + dir + "/result.xml\r", 0), 0u) << t;
    EXPECT_NE(t.find("理由: ディスクの空き容量が不足しています\r"), std::string::npos) << t;
    EXPECT_EQ(host->types[0], platform::MsgType::Error);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Wizard1->ActivePage(), "page5");
    EXPECT_EQ(form.ResultCode, 2);
    EXPECT_FALSE(form.xAnimeProgressDialog1->Showing);
    std::vector<std::string> left;
    // The folder holds only the filler afterwards: neither a partly written result nor a temporary
    // file remains.
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
}

// The settings keep the last output file only once a file was written there.
TEST_F(WizardPages, TheLastFileIsStoredOnlyAfterAWrite)
{
    std::string settings;
    {
        TForm1 form({});
        // The path is copied while a form exists, because the settings are read again after that
        // form is gone.
        settings = form.Export->SettingsFile();
        ToPage3(form);
        ToPage5(form, env->Root() + "/docs/typed.xml");
        form.close();
    }
    // A missing key would give the default "none". The empty string shows that the key is there
    // without a path, so a typed file that was never written is not remembered.
    EXPECT_EQ(platform::IniFile(settings).ReadString("SYOUHIZEI", "EXPORTFILE", "none"), "");
    {
        TForm1 form({});
        ToPage3(form);
        ToPage5(form, "written.xml");
        form.Button2->click();
        ASSERT_FALSE(form.isVisible());
    }
    EXPECT_EQ(platform::IniFile(settings).ReadString("SYOUHIZEI", "EXPORTFILE", ""), env->Root() + "/docs/written.xml");
    {
        TForm1 form({});
        // A new form starts with the stored path. A bare name was typed, but the full path in the
        // documents folder was stored.
        EXPECT_EQ(form.Edit4a->text().toStdString(), env->Root() + "/docs/written.xml");
        ToPage3(form);
        // The form goes out of scope on page 5 without Finish, so the path typed here must not
        // replace the stored one.
        ToPage5(form, env->Root() + "/docs/other.xml");
    }
    EXPECT_EQ(platform::IniFile(settings).ReadString("SYOUHIZEI", "EXPORTFILE", ""), env->Root() + "/docs/written.xml");
}

// The program folder holds the progress animation the wizard's steps name, so
// their progress window turns it while the event loop runs.
TEST_F(WizardPages, TheProgressWindowTurnsTheProgramsAnimation)
{
    TForm1 form({});
    ASSERT_TRUE(form.InitApplication());
    form.show();
    QCoreApplication::processEvents();
    const std::string avi = SystemDef.ExeFolder + "/progress.avi";
    ASSERT_TRUE(std::filesystem::is_regular_file(avi)) << avi;
    // An AVI file is a RIFF container and begins with these four letters, so this rules out an
    // empty or wrong file before the window tries to play it.
    EXPECT_EQ(hxtest::ReadFileBytes(avi).substr(0, 4), "RIFF");
    TxAnimeProgressDialog& progress = *form.xAnimeProgressDialog1;
    // As the connection step shows it.
    progress.SetCaption(QStringLiteral("接続中"));
    progress.SetInfoLabel(QStringLiteral("会計データに接続中です…"));
    progress.SetAviFile(QString::fromStdString(avi));
    progress.SetCancelBtnShow(false);
    progress.Execute(&form);
    // Execute() returns while the window is still up, and the handle is there only until
    // CloseDialog(), so the animation has to be looked at in between.
    ASSERT_NE(progress.Handle(), nullptr);
    EXPECT_TRUE(progress.Handle()->Animation()->isVisible());
    EXPECT_TRUE(progress.AnimeActive());
    const int first = progress.Handle()->Animation()->Frame();
    // qWaitFor() keeps the event loop running, which the animation needs to move on. It ends at
    // the first frame that differs and gives up after ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.Handle()->Animation()->Frame() != first; }, 10000));
    progress.CloseDialog();
    EXPECT_EQ(progress.Handle(), nullptr);
}

// Every page as drawn, for looking at (not compared).
TEST_F(WizardPages, ScreenshotsOfEveryPage)
{
    const std::string dir = std::string(HX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    TForm1 form({});
    ASSERT_TRUE(form.InitApplication());
    form.Edit4a->setText(QString::fromStdString(env->Root() + "/docs/消費税連動.xml"));
    form.show();
    QCoreApplication::processEvents();
    // Pending events are handled before the grab, so the picture shows the page after its layout
    // and not the one before. A picture that cannot be saved fails the test.
    auto shoot = [&](const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromStdString(dir + "/" + name + ".png")));
    };
    shoot("page1");
    form.Button2->click();
    form.btnDataSentaku->Click();
    shoot("page2");
    form.Button2->click();
    form.xKikanPanel3a->SetEdno(8);
    shoot("page3");
    form.Button2->click();
    shoot("page4");
    form.Button2->click();
    ASSERT_EQ(form.Wizard1->ActivePage(), "page5");
    shoot("page5");
}

}  // namespace
