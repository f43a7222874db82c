/*
 * Backs the message boxes of code that has no window of its own. A caller's record goes through
 * ShowMessageBox2 or ShowMessageBox to the one shared host, which is a console host until
 * SetMessageBoxHost installs another. A record of the second box may carry only a code;
 * ResolveMessage2 then fills a copy from the built-in catalogue, and the console host prints that
 * copy. Button bits, captions and results hang together through the order of TMsgBtnKind.
 */
#include "db/common/message_dialogs.h"

#include <cstdio>

namespace {

struct ButtonDef { const char* caption; int result; };
// Indexed by TMsgBtnKind, so the rows must stand in the order of the enum. Results 1 to 7 equal
// the Windows IDOK to IDNO values: mbkYes is row 0 but returns 6.
const ButtonDef kButtons[mbkCount] = {
    {"はい(&Y)", 6}, {"いいえ(&N)", 7}, {"OK(&O)", 1}, {"ｷｬﾝｾﾙ(&C)", 2}, {"中断(&A)", 3}, {"再試行(&R)", 4},
    {"無視(&I)", 5}, {"すべて(&A)", 8}, {"すべていいえ", 9}, {"すべてはい", 10}, {"ヘルプ(&H)", 0},
};

struct CatalogueLine { const char* text; bool red; };
// One coded message. LookupMessage2Code copies at most ten lines, the size of the record's array,
// and drops further ones.
struct CatalogueEntry {
    std::int32_t code;
    std::uint8_t kind;
    std::uint16_t buttons;
    const char* caption;
    std::vector<CatalogueLine> lines;
};

const std::uint16_t kOK = MsgBtn(mbkOK);
// Bits 2 and 3, that is 0x0C.
const std::uint16_t kOKCancel = MsgBtn(mbkOK) | MsgBtn(mbkCancel);

// Third line of the three deletion messages. Its sentence runs on into their fourth line, so the
// two must be changed together.
const char* const kUtiwakeLine3 = "一時的に内訳書より削除したい場合は、残高を0円に訂正して印刷方法の[0円の明細を省略する]にチェックを";

const std::vector<CatalogueEntry>& Catalogue()
{
    // Built on the first call and kept from then on, so the lookup also works while other static
    // objects are still being set up.
    static const std::vector<CatalogueEntry> entries = {
        {0x1010, 3, kOKCancel, "確認",
         {{"このデータはお使いのプログラムより新しいプログラムでデータ更新が行われています。", false},
          {"データを使用するにはプログラムのバージョンアップが必要となります。", false},
          {"続行してもよろしいですか？", false},
          {"（ウィルス対策ソフトをご利用中の場合は、該当ソフトを終了してください。）", false}}},
        {0x1011, 2, kOK, "情報",
         {{"このデータは「データの更新」処理を行うことが禁止されています。", false},
          {"データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き", false},
          {"[データの更新: 禁止する]項目のチェックを外してください。", false},
          {"または、過去バージョンのプログラムを起動し選択してください。", false}}},
        {0x1012, 2, kOK, "情報",
         {{"このデータは「仕訳の入力」が禁止されています。", false},
          {"仕訳を入力するには、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き", false},
          {"[仕訳の入力: 禁止する]項目のチェックを外してください。", false}}},
        {0x1020, 2, kOK, "情報",
         {{"このデータは現金出納帳システムと通信しています。マスター情報の変更は、事前に現金出納帳システムから", false},
          {"送られた最新のデータを受信し、現金出納帳システム側の処理をストップさせてから行ってください。", false},
          {"マスター情報の変更後には必ず「現金出納帳マスター送信」を実行してください。", false}}},
        {0x1030, 3, kOK, "エラー",
         {{"データ使用後検証の結果、このデータは破損している恐れがあります。", false},
          {"データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。", false},
          {"ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。", false}}},
        {0x2014, 2, kOK, "情報",
         {{"過年度明細の取り込みが行われていません。", false},
          {"このデータに対して過年度明細を取り込むには以下の方法があります。", false},
          {"１）「過年度残高登録」の[仕訳取込]より過年度明細を取り込みます。", false},
          {"２）「繰越残高調整」で過年度明細を繰り越します。（前期のみ）", false}}},
        {0x10001010, 2, kOK, "情報", {{"この仕訳は他システムから作成された自動仕訳のため、訂正・削除を行うことはできません。", false}}},
        {0x10001011, 2, kOK, "情報", {{"この仕訳は他処理から作成された自動仕訳のため、自科目訂正を行うことはできません。", false}}},
        {0x10002010, 3, kOKCancel, "確認",
         {{"会計データと連動する項目を「上書き入力」に切り替えます。", false}, {"よろしいですか？", false}}},
        {0x10002011, 3, kOKCancel, "確認",
         {{"会計データと連動する項目を「自動取得」に切り替えます。", false},
          {"よろしいですか？", false},
          {"注意）上書き入力した項目は、会計データの集計値により書き換えられます。", true}}},
        {0x10003010, 3, kOKCancel, "内訳書の削除",
         {{"選択行の内訳を削除します、よろしいですか？", false},
          {"注意）削除を行うと、内訳に記述してある名称などの情報は科目情報を取り込んでも記述されません。", true},
          {kUtiwakeLine3, true},
          {"入れてください。", true}}},
        {0x10003011, 3, kOKCancel, "内訳書の削除",
         {{"選択行の内訳を削除します、よろしいですか？", false},
          {"注意）削除を行うと、内訳に記述してある金融機関名などの情報は科目情報を取り込んでも記述されません。", true},
          {kUtiwakeLine3, true},
          {"入れてください。", true}}},
        {0x10003012, 3, kOKCancel, "内訳書の削除",
         {{"選択行の内訳を削除します、よろしいですか？", false},
          {"注意）削除を行うと、内訳に記述してある借入先などの情報は科目情報を取り込んでも記述されません。", true},
          {kUtiwakeLine3, true},
          {"入れてください。", true}}},
        {0x10004010, 2, kOK, "情報",
         {{"「基本設定」の「消費税＞一括税抜処理区分」に[処理する]が選択されているため、消費税処理区分を[税込]へは変更出来ません。", false}}},
    };
    return entries;
}

// True for an empty text too. Only the ASCII space counts as blank; a full-width space makes the
// text non-blank.
bool IsBlank(const std::string& s)
{
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

class ConsoleHost : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        // Works on a resolved copy, so a coded message prints its catalogue text while the
        // caller's record stays as it was.
        const TMessage2InfoRec shown = ResolveMessage2(info);
        std::fprintf(stderr, "%s\n", Message2ClipboardText(shown).c_str());
        const auto buttons = Message2Buttons(shown.Buttons);
        // The front button is the one with the lowest bit: OK with Cancel gives 1, Yes with No
        // gives 6. With no known bit set the answer is 2, the same as a closed box.
        return buttons.empty() ? 2 : MsgButtonResult(buttons.front());
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        std::fprintf(stderr, "%s\n%s\n", info.Caption.c_str(), info.MainText.c_str());
        for (const std::string& l : info.Lines) std::fprintf(stderr, "%s\n", l.c_str());
        return 1;
    }
};

// Returns the pointer by reference so that SetMessageBoxHost can replace it in place. It must
// never become null, because MessageBoxHost dereferences it without a test.
std::shared_ptr<IMessageBoxHost>& CurrentMessageBoxHost()
{
    static std::shared_ptr<IMessageBoxHost> host = std::make_shared<ConsoleHost>();
    return host;
}

}  // namespace

// Neither accessor checks the range; k must lie below mbkCount.
const char* MsgButtonCaption(TMsgBtnKind k) { return kButtons[k].caption; }
int MsgButtonResult(TMsgBtnKind k) { return kButtons[k].result; }

void InitMessage2Info(std::uint8_t kind, TMessage2InfoRec& info)
{
    static const char* const captions[] = {"警告", "エラー", "情報", "確認"};
    info.Code = 0;
    // Kind 7, for example, is stored as 4 with an OK button and an empty caption. The same test
    // below keeps the index inside the four captions.
    info.Kind = kind > 3 ? 4 : kind;
    info.Buttons = kind == 3 ? kOKCancel : kOK;
    info.Caption = kind > 3 ? "" : captions[kind];
    for (TMessage2CaptionRec& l : info.Lines) l = TMessage2CaptionRec{};
    info.AgreeMode = 0;
    info.AgreeCaption.clear();
    info.AgreeChecked = false;
}

bool LookupMessage2Code(std::int32_t code, TMessage2InfoRec& info)
{
    // Code 0 leaves the record untouched. Every other code resets it first, so text and consent
    // settings the caller had put there are lost.
    if (code == 0) return false;
    InitMessage2Info(2, info);
    info.Code = code;
    for (const CatalogueEntry& e : Catalogue()) {
        if (e.code != code) continue;
        info.Kind = e.kind;
        info.Buttons = e.buttons;
        info.Caption = e.caption;
        // The colour is set along with the text; lines the entry does not fill stay empty and
        // black from the reset.
        for (std::size_t i = 0; i < e.lines.size() && i < info.Lines.size(); ++i) {
            info.Lines[i].Text = e.lines[i].text;
            info.Lines[i].Color = e.lines[i].red ? clRed : clBlack;
        }
        break;
    }
    return true;
}

TMessage2InfoRec ResolveMessage2(const TMessage2InfoRec& info)
{
    TMessage2InfoRec r = info;
    // For a coded record the lookup also clears the consent caption, so the next line turns the
    // consent box off. Resolving a record twice gives the same result as once.
    if (info.Code != 0) LookupMessage2Code(info.Code, r);
    if (IsBlank(r.AgreeCaption)) r.AgreeMode = 0;
    return r;
}

std::vector<TMsgBtnKind> Message2Buttons(std::uint16_t buttons)
{
    std::vector<TMsgBtnKind> out;
    // 0x0C gives mbkOK and mbkCancel. Once three buttons are found, higher bits are dropped, and
    // bits above mbkHelp are ignored.
    for (int k = 0; k < mbkCount && out.size() < 3; ++k)
        if (buttons & (1u << k)) out.push_back(static_cast<TMsgBtnKind>(k));
    return out;
}

// Takes the record as it stands, so a coded one has to go through ResolveMessage2 first. Unused
// lines still add an empty line each.
std::string Message2ClipboardText(const TMessage2InfoRec& info)
{
    std::string s = "---------------------------\r\n" + info.Caption + "\r\n---------------------------\r\n";
    for (const TMessage2CaptionRec& l : info.Lines) s += l.Text + "\r\n";
    return s;
}

void InitMessageInfo(TMessageInfoRec& info)
{
    info.Kind = 0;
    info.Position = 7;
    info.Caption.clear();
    info.MainText.clear();
    info.AgreeCaption.clear();
    info.MainColor = clRed;
    info.Lines.clear();
}

// The reference is good only while this host stays installed or someone else holds its shared
// pointer.
IMessageBoxHost& MessageBoxHost() { return *CurrentMessageBoxHost(); }

std::shared_ptr<IMessageBoxHost> SetMessageBoxHost(std::shared_ptr<IMessageBoxHost> host)
{
    // The old pointer is copied before the replacement, so a caller can hand it back later to
    // restore the earlier host.
    auto previous = CurrentMessageBoxHost();
    CurrentMessageBoxHost() = host ? std::move(host) : std::make_shared<ConsoleHost>();
    return previous;
}

int ShowMessageBox2(TMessage2InfoRec& info) { return MessageBoxHost().ShowMessageBox2(info); }
int ShowMessageBox(TMessageInfoRec& info) { return MessageBoxHost().ShowMessageBox(info); }
