// The relay-server protocol on canned data: request lines, Base64, escaping,
// answer columns, time stamps, display forms and failure texts.
#include "comm/relay/pz_conv.h"
#include "comm/relay/relay_answer.h"
#include "comm/relay/relay_messages.h"
#include "comm/relay/relay_request.h"
#include "db/common/accrecord.h"
#include "db/common/eras.h"
#include "tests/support/fake_relay_server.h"

#include <gtest/gtest.h>

namespace {

using namespace relay;

// The main holder and the cash book holder get different names and passwords, and ENTTEXT and
// SHOUGOU differ only in case, so each expected line shows which field a request read. "ABC" turns
// up as fSg=QUJD and "abc" as fSg=YWJj.
TACCINF SampleAcc()
{
    TACCINF acc;
    acc.WEB_HOLDER = "abcd1234efgh";
    acc.PASWORD = "pw12";
    acc.TusinHolder[1] = "cash00000001";
    acc.TusinPassword[1] = "cb9";
    acc.ENTTEXT = "ABC";
    acc.SHOUGOU = "abc";
    acc.NENDO = 5;
    acc.KISHU = platform::EncodeDate(2024, 4, 1);
    acc.KIMATU = platform::EncodeDate(2025, 3, 31);
    // Versions 12 and 0 become fYobi=1200. The 3 in DataVerMinor2 has no place in the expected
    // lines, so it would show if it leaked in.
    acc.DataVerMajor = 12;
    acc.DataVerMinor1 = 0;
    acc.DataVerMinor2 = 3;
    return acc;
}

TEST(RelayRequest, EveryScodeBuildsItsLine)
{
    const TACCINF acc = SampleAcc();
    // This copy starts from the same values as the 1820 request, so only the version set below
    // makes its fYobi differ: 9 and 1 give 0901 in place of 1200.
    SendValues cloud = DataSetSendValues(acc);
    cloud.VerMajor = 9;   // a cloud check-in sends the cloud data set's version
    cloud.VerMinor = 1;
    const std::string pre = "GET /request.php?Scode=";
    // sSno is the first argument of RequestLine. The text stops after "sFName=" so that each case
    // can append the holder it expects.
    const std::string mid = "&sSno=S1&sFName=";
    // Dates carry a fixed 0000 for hours and minutes. Only the 1820 case can use this tail; the
    // 1823 and 1810 cases spell theirs out because version, name or password differ.
    const std::string sendTail = "&fSg=QUJD&fNe=5&fKis=202404010000&fKie=202503310000&fPa=pw12&fYobi=1200 HTTP/1.0";
    // Kinds 1 and 2 both give sTRKubn=10 and kind 0 leaves the parameter out, while the cash book
    // request uses 2. For cloud areas, passing true switches 1723 to 1724 and drops sTRKubn even
    // though the kind is 1.
    const struct {
        Request request;
        std::string line;
    } cases[] = {
        {SlotInfoRequest(acc, 0), pre + "1720" + mid + "abcd1234efgh HTTP/1.0"},
        {SlotInfoRequest(acc, 1), pre + "1720" + mid + "abcd1234efgh&sTRKubn=10 HTTP/1.0"},
        {SlotInfoRequest(acc, 2), pre + "1720" + mid + "abcd1234efgh&sTRKubn=10 HTTP/1.0"},
        {CashBookSlotInfoRequest(acc), pre + "1720" + mid + "cash00000001&sTRKubn=2 HTTP/1.0"},
        {CloudAreaInfoRequest(acc, 0, false), pre + "1723" + mid + "abcd1234efgh HTTP/1.0"},
        {CloudAreaInfoRequest(acc, 1, false), pre + "1723" + mid + "abcd1234efgh&sTRKubn=10 HTTP/1.0"},
        {CloudAreaInfoRequest(acc, 1, true), pre + "1724" + mid + "abcd1234efgh HTTP/1.0"},
        {SetShareFlagRequest(acc, 3), pre + "1730" + mid + "abcd1234efgh&fSname=03&fShare=1 HTTP/1.0"},
        {DeleteSlotRequest(acc, 10), pre + "1750" + mid + "abcd1234efgh&fSname=10 HTTP/1.0"},
        {DeleteCashBookSlotRequest(acc, 2), pre + "1750" + mid + "cash00000001&fSname=02 HTTP/1.0"},
        {DeleteCloudAreaRequest(acc, 1), pre + "1753" + mid + "abcd1234efgh&fSname=01 HTTP/1.0"},
        {SendDoneRequest(kSendDone, acc, 1, DataSetSendValues(acc)),
         pre + "1820" + mid + "abcd1234efgh&fSname=01" + sendTail},
        {SendDoneRequest(kCloudSendDone, acc, 10, cloud),
         pre + "1823" + mid +
             "abcd1234efgh&fSname=10&fSg=QUJD&fNe=5&fKis=202404010000&fKie=202503310000&fPa=pw12&fYobi=0901 HTTP/1.0"},
        {SendDoneRequest(kCashBookSendDone, acc, 2, CashBookSendValues(acc)),
         pre + "1810" + mid +
             "cash00000001&fSname=02&fSg=YWJj&fNe=5&fKis=202404010000&fKie=202503310000&fPa=cb9&fYobi=1200 HTTP/1.0"},
        {ReceiveDoneRequest(acc, 7), pre + "1830" + mid + "abcd1234efgh&fSname=07 HTTP/1.0"},
        {CloudAreaTakenRequest(acc, 4), pre + "1833" + mid + "abcd1234efgh&fSname=04 HTTP/1.0"},
    };
    // The whole line is compared, so the order of the parameters, and the absence of one, count as
    // much as their values.
    for (const auto& c : cases) EXPECT_EQ(RequestLine("S1", c.request), c.line);
}

TEST(RelayRequest, WireBytesEndWithAnExtraEmptyLine)
{
    // Of the three line ends after "Close", the first ends that header, the second is the empty
    // line that closes the header block, and the third is the additional one this test pins down.
    EXPECT_EQ(RequestBytes("relay.test", RequestLine("S1", SlotInfoRequest(SampleAcc(), 0))),
              "GET /request.php?Scode=1720&sSno=S1&sFName=abcd1234efgh HTTP/1.0\r\nHost: relay.test\r\n"
              "User-Agent: Selvane\r\nConnection: Close\r\n\r\n\r\n");
}

// In an HTTP request line blanks separate the parts and CR LF ends it, so a value holding either
// would change the request. The code throws instead of escaping them.
TEST(RelayRequest, ValueThatWouldSplitTheLineIsRefused)
{
    TACCINF acc = SampleAcc();
    acc.WEB_HOLDER = "abcd\r\nX-Injected: 1";
    EXPECT_THROW(RequestLine("S1", SlotInfoRequest(acc, 0)), std::invalid_argument);
    // The holder is restored first, so that only the password can cause the next throw. A
    // send-done request is needed there because the slot request does not carry the password.
    acc.WEB_HOLDER = "abcd1234efgh";
    acc.PASWORD = "p w";
    EXPECT_THROW(RequestLine("S1", SendDoneRequest(kSendDone, acc, 1, DataSetSendValues(acc))), std::invalid_argument);
    EXPECT_THROW(RequestLine("S 1", SlotInfoRequest(acc, 0)), std::invalid_argument);
}

// The last case feeds two stray bytes between A and B. They become two blanks, so "A  B" is
// encoded as QSAgQg== and escaped to QSAgQg%3d%3d. The literal is split because B is a hex digit
// and would otherwise be read as part of the \x81 escape.
TEST(RelayRequest, ParameterValues)
{
    // Slots are padded to two digits, so slot 10 needs no special form.
    EXPECT_EQ(SlotParam(1), "01");
    EXPECT_EQ(SlotParam(10), "10");
    EXPECT_EQ(DateParam(platform::EncodeDate(2024, 4, 1)), "202404010000");
    EXPECT_EQ(VersionCode(12, 0), "1200");
    // Major and minor each take two digits: 3 and 15 give 03 and 15. Without the padding, 3.15 and
    // 31.5 would both read 315.
    EXPECT_EQ(VersionCode(3, 15), "0315");
    // The escapes use lower-case hex digits, and the slash stays as it is.
    EXPECT_EQ(EscapeQueryValue("a+b=c/d"), "a%2bb%3dc/d");
    // fSg: Base64 of the Shift-JIS bytes, then "+" and "=" escaped, "/" kept.
    EXPECT_EQ(DataNameParam("株式会社"), "ipSOronvjtA%3d");
    // This name is useful because its Base64 text holds all three special characters: "+" becomes
    // %2b, "=" becomes %3d and "/" is left alone.
    EXPECT_EQ(DataNameParam("鈴木第二"), "l%2bmW2JHmk/E%3d");
    // The name field of an answer holds plain Base64; the query escaping belongs to requests only.
    EXPECT_EQ(hxtest::RelayNameField("鈴木第二"), "l+mW2JHmk/E=");
    // Each byte of a broken character becomes a blank before it is encoded.
    EXPECT_EQ(DataNameParam(std::string("A\xE3\x81") + "B"), EscapeQueryValue(TxPzConv::Encode("A  B")));
}

TEST(PzConv, EncodeAndDecode)
{
    const struct {
        // The lengths 3, 2 and 1 cover no, one and two padding signs. The bytes FB EF FF split
        // into the six-bit values 62, 62, 63, 63, which reach the last two characters of the
        // alphabet.
        std::string plain, coded;
    } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"\xFB\xEF\xFF", "++//"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TxPzConv::Encode(c.plain), c.coded) << c.plain;
        EXPECT_EQ(TxPzConv::Decode(c.coded), c.plain) << c.coded;
    }
    EXPECT_EQ(TxPzConv::Decode("YWJ"), "");                    // no complete group
    EXPECT_EQ(TxPzConv::Decode("YWJjYQ"), "abc");              // the incomplete tail is ignored
    // The first byte of a group is kept even when it is zero; only the second and third are
    // dropped. Plain text containing zero bytes therefore does not survive a round trip.
    EXPECT_EQ(TxPzConv::Decode("AAAA"), std::string(1, '\0'));  // zero bytes 2 and 3 are dropped
    // The group decodes to 61 00 61 in hex, and the middle byte is lost.
    EXPECT_EQ(TxPzConv::Decode("YQBh"), "aa");                 // also a real zero in the middle
    // Y is 24, or 011000, and the star adds 000000. The first byte is thus 01100000, the
    // backquote, and the zero bytes after it are dropped.
    EXPECT_EQ(TxPzConv::Decode("Y*=="), "`");                  // any foreign character counts zero bits
    // Index 64 lies just past the 0 to 63 of the alphabet and stands for the padding sign in both
    // directions.
    EXPECT_EQ(TxPzConv::EncodeChar(64), '=');
    EXPECT_EQ(TxPzConv::DecodeChar('='), 64);
    EXPECT_EQ(TxPzConv::DecodeChar('/'), 63);
}

// The display forms depend on two globals, the era switch and the era table. The fixture sets both
// before each test, so no result depends on the settings or tests that came before.
class RelayAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedEra_ = SystemDef.UseWareki;
        SystemDef.UseWareki = 0;
        LoadDefaultGengo();
    }
    void TearDown() override
    {
        // The switch gets its former value back, but the table is emptied, not restored.
        SystemDef.UseWareki = savedEra_;
        ClearGengoTable();
    }
    // The status is read before the slots because the reader only moves forward through the lines.
    // The info argument is the starting state, so a test can pass in old contents and see which of
    // them survive.
    static RelayServerInfo Parse(const std::string& text, bool cloud, int kind, RelayServerInfo info = {})
    {
        TextLineSource lines(text);
        AnswerReader reader(lines);
        EXPECT_EQ(ReadStatus(reader), "000");
        ReadServerInfo(reader, cloud, kind, info);
        return info;
    }
    // The label is "0" plus the first byte of the name, so "1株式会社" gives "01". An empty name is
    // allowed, as substr(0, 1) of an empty string is empty. The values fill the struct by position
    // and must follow its field order; the final "2" is the share state.
    static hxtest::RelaySlotLines Slot(const std::string& name, const std::string& send, const std::string& recv)
    {
        return {"0" + name.substr(0, 1), hxtest::RelayNameField(name), "5", "2024/04/01 00:00", "2025/03/31 00:00",
                send,                    "pw12",                        "1200", recv, "2"};
    }
    int savedEra_ = 0;
};

TEST_F(RelayAnswerTest, ServerInformationKeepsSlotsAligned)
{
    std::vector<hxtest::RelaySlotLines> slots(10);
    // Equal times do not count as received: RecvTime keeps its value, yet RecvShow becomes "-".
    // Only a receive later than the send is shown here.
    slots[0] = Slot("1株式会社", "2024/05/01 10:20:30", "2024/05/01 10:20:30");   // receive equal to send
    slots[1] = Slot("", "2099/01/01 00:00:00", "2099/01/02 00:00:00");             // empty name
    slots[1].NameField = "";
    slots[2] = Slot("3鈴木第二", "2024/05/01 10:20:30", "2024/06/02 08:09:10");   // received later
    slots[3] = Slot("4山田", "2024/05/01 10:20:30", "0000/00/00 00:00:00");       // never received
    // Filling the last slot after several empty ones proves that the lines of empty slots are
    // still consumed. If they were not, "X" would land in another slot.
    slots[9] = Slot("X", "2024/07/01 00:00:00", "2024/05/01 00:00:00");            // receive before send
    RelayServerInfo before;
    // This marks a slot whose name arrives empty, to tell "left alone" from "overwritten with
    // blanks".
    before.Slots[1].Nendo = "earlier";
    const std::string text = "\r\n\r\n" + hxtest::RelayServerInfoAnswer("000", "ftp.test", "ftppw", slots, false);
    const RelayServerInfo info = Parse(text, false, 1, before);

    EXPECT_EQ(info.FtpHost, "ftp.test");
    EXPECT_EQ(info.FtpPassword, "ftppw");
    const RelaySlotInfo& s1 = info.Slots[0];
    EXPECT_EQ(s1.SlotLabel, "01");
    EXPECT_EQ(s1.DataName, "1株式会社");
    EXPECT_EQ(s1.Nendo, "5");
    EXPECT_EQ(s1.KishuText, "2024/04/01 00:00");
    EXPECT_EQ(s1.KishuShow, "2024/04/01 00:00");
    EXPECT_EQ(s1.KimatuText, "2025/03/31 00:00");
    // The seconds are cut off, not rounded: 10:20:30 becomes 10:20.
    EXPECT_EQ(s1.SendTime, "2024/05/01 10:20");
    EXPECT_EQ(s1.SendShow, "2024/05/01 10:20");
    EXPECT_EQ(s1.RecvTime, "2024/05/01 10:20");
    EXPECT_EQ(s1.RecvShow, "-");
    EXPECT_EQ(s1.DataPassword, "pw12");
    EXPECT_EQ(s1.VersionCode, "1200");
    EXPECT_EQ(s1.ShareState, "");   // only the cloud-share answers carry it
    EXPECT_EQ(s1.SendStamp, "");

    EXPECT_EQ(info.Slots[1].DataName, "");
    EXPECT_EQ(info.Slots[1].Nendo, "earlier");   // an empty slot keeps what it had
    // The 2099 send time was in the answer, but without a name it is not taken over.
    EXPECT_EQ(info.Slots[1].SendTime, "");

    EXPECT_EQ(info.Slots[2].DataName, "3鈴木第二");
    EXPECT_EQ(info.Slots[2].RecvShow, "2024/06/02 08:09");
    EXPECT_EQ(info.Slots[3].RecvShow, "-");
    EXPECT_EQ(info.Slots[9].DataName, "X");
    EXPECT_EQ(info.Slots[9].RecvShow, "-");
}

TEST_F(RelayAnswerTest, CloudAreasCarryStateAndStampAndAlwaysCountTheReceive)
{
    std::vector<hxtest::RelaySlotLines> slots(10);
    slots[0] = Slot("X", "2024/07/01 09:08:07", "2024/05/01 00:00:00");
    slots[1] = Slot("Y", "2024/07/01 09:08:07", "0000/00/00 00:00:00");
    slots[1].Share = "1";
    const RelayServerInfo info = Parse(hxtest::RelayServerInfoAnswer("000", "h", "p", slots, true), true, 21);
    EXPECT_EQ(info.Slots[0].SendStamp, "2024/07/01 09:08:07");
    // The same pair of times gave "-" in slot 10 of the plain answer above. For cloud areas a
    // receive before the send is still shown, and only the all-zero time gives "-".
    EXPECT_EQ(info.Slots[0].RecvShow, "2024/05/01 00:00");
    EXPECT_EQ(info.Slots[0].ShareState, "2");
    EXPECT_EQ(info.Slots[1].ShareState, "1");
    EXPECT_EQ(info.Slots[1].RecvShow, "-");
    // The same answer read without its share lines loses the slot alignment,
    // so a 1723 answer is read with them and a 1720 one without.
    TextLineSource lines(hxtest::RelayServerInfoAnswer("000", "h", "p", slots, false));
    AnswerReader reader(lines);
    // The status must be read first here too, so that the slot reading starts at the right line
    // and fails only for want of share lines.
    ReadStatus(reader);
    RelayServerInfo short_;
    EXPECT_THROW(ReadServerInfo(reader, true, 21, short_), AnswerEnded);
}

TEST_F(RelayAnswerTest, EraDisplay)
{
    // This overrides the western setting of SetUp; TearDown puts the saved value back.
    SystemDef.UseWareki = 1;
    std::vector<hxtest::RelaySlotLines> slots(10);
    slots[0] = Slot("X", "2024/05/01 10:20:30", "2024/06/02 08:09:10");
    const RelayServerInfo info = Parse(hxtest::RelayServerInfoAnswer("000", "h", "p", slots, false), false, 1);
    // The Text fields stay western while the Show fields follow the era. Reiwa 6 is 2024 less
    // 2018. Start and end dates lose their time in era form, but send and receive times keep hours
    // and minutes.
    EXPECT_EQ(info.Slots[0].KishuText, "2024/04/01 00:00");
    EXPECT_EQ(info.Slots[0].KishuShow, "R 06/04/01");
    EXPECT_EQ(info.Slots[0].KimatuShow, "R 07/03/31");
    EXPECT_EQ(info.Slots[0].SendShow, "R 06/05/01 10:20");
    EXPECT_EQ(info.Slots[0].RecvShow, "R 06/06/02 08:09");
    // This is the last day of Heisei, year 31 being 2019 less 1988, so it checks the boundary from
    // the older side.
    EXPECT_EQ(ShowDateTime("2019/04/30 23:59"), "H 31/04/30 23:59");
    // Text that is no date comes back unchanged.
    EXPECT_EQ(ShowDateTime("garbage"), "garbage");

    RelaySlotInfo slot;
    ApplySendStamp1820(slot, "202404010930");
    EXPECT_EQ(slot.SendTime, "202404010930");
    EXPECT_EQ(slot.SendShow, "R 06/04/01 09:30");
}

TEST_F(RelayAnswerTest, TimeStamps)
{
    // The expected value is the day number plus the fraction of the day, which is why the checks
    // below compare doubles.
    const TDateTime expected = platform::EncodeDate(2024, 4, 1) + platform::EncodeTime(9, 30, 15, 0);
    EXPECT_DOUBLE_EQ(StampOf1833("2024/04/01 09:30:15"), expected);
    EXPECT_DOUBLE_EQ(StampOf1833("2024-04-01T09:30:15"), expected);   // separators are not looked at
    EXPECT_DOUBLE_EQ(StampOf1823("20240401093015"), expected);
    // In order: empty, seconds missing, a day that does not exist, an hour past 23, and a letter
    // among the digits.
    for (const char* bad : {"", "2024/04/01 09:30", "2024/02/30 09:30:15", "2024/04/01 24:00:00", "2024/0a/01 09:30:15"})
        EXPECT_THROW(StampOf1833(bad), BadTimeStamp) << bad;
    EXPECT_THROW(StampOf1823("2024040109301"), BadTimeStamp);

    RelaySlotInfo slot;
    // Old receive values are set so that their replacement by "-" is visible: a new send makes the
    // earlier receive obsolete.
    slot.RecvTime = slot.RecvShow = "2020/01/01 00:00";
    ApplySendStamp1820(slot, "202404010930");
    EXPECT_EQ(slot.SendTime, "202404010930");
    EXPECT_EQ(slot.SendShow, "2024/04/01 09:30");
    EXPECT_EQ(slot.RecvTime, "-");
    EXPECT_EQ(slot.RecvShow, "-");
    ApplyReceiveStamp1830(slot, "202404011015");
    // Unlike SendTime, which keeps the raw twelve digits, RecvTime is stored already formatted.
    EXPECT_EQ(slot.RecvTime, "2024/04/01 10:15");
    EXPECT_EQ(slot.RecvShow, "2024/04/01 10:15");
}

TEST(RelayAnswerLines, StatusAndStampColumns)
{
    {
        // Two blank lines with different line ends come before the answer, yet the status is still
        // found and LineNo is 5, so leading blanks are not counted.
        TextLineSource lines("\n\r\n" + hxtest::RelayStatusAnswer("512"));
        AnswerReader reader(lines);
        EXPECT_EQ(ReadStatus(reader), "512");
        EXPECT_EQ(reader.LineNo(), 5);
    }
    {
        TextLineSource lines(hxtest::RelayStampedAnswer("20240401093015", "000"));
        AnswerReader reader(lines);
        const StampedAnswer a = ReadStamped(reader);
        EXPECT_EQ(a.Stamp, "20240401093015");
        // The full fifth line is kept beside the stamp cut from it, and the status follows after
        // it.
        EXPECT_EQ(a.Line5, "Time:  20240401093015");
        EXPECT_EQ(a.Status, "000");
    }
    {
        // Blank lines after line 1 count as lines.
        TextLineSource lines("HTTP/1.0 200\r\n\r\n\r\n\r\nResult:   000\r\n");
        AnswerReader reader(lines);
        EXPECT_EQ(ReadStatus(reader), "000");
    }
    TextLineSource four("a\nb\nc\nd\n");
    AnswerReader reader(four);
    EXPECT_THROW(ReadStatus(reader), AnswerEnded);
    // Positions count from 1, and a start past the end yields an empty text instead of throwing.
    EXPECT_EQ(Column("abc", 3), "c");
    EXPECT_EQ(Column("abc", 4), "");
    EXPECT_EQ(Column("abc", 9), "");
}

TEST(RelayMessages, FailureTable)
{
    // Each message is framed by a full-width blank with a line end before it, and a line end with
    // a plain blank after it.
    const std::string f = "　\r\n", e = "\r\n ";
    // Status 920 has its own text only for ServerInfo and ShareFlag; elsewhere it is printed as a
    // number like other codes. ServerInfo words Other like Connection, whereas the start and
    // completion steps tell the two apart.
    const struct {
        Use use;
        Failure failure;
        std::string status, text;
    } cases[] = {
        {Use::ServerInfo, Failure::Connection, "", "サーバーに接続出来ません。"},
        {Use::ServerInfo, Failure::Other, "", "サーバーに接続出来ません。"},
        {Use::ServerInfo, Failure::Status, "920", "サーバーに接続出来ません、通信IDを確認して下さい。"},
        {Use::ServerInfo, Failure::Status, "512", "サーバーエラー(512)"},
        {Use::ShareFlag, Failure::Status, "920", "サーバーに接続出来ません、通信IDを確認して下さい。"},
        {Use::ShareFlag, Failure::Status, "101", "サーバーエラー(101)"},
        {Use::CloudSendStart, Failure::Connection, "", "サーバーに接続出来ません。(送信開始処理)"},
        {Use::CloudSendStart, Failure::Other, "", "送信開始処理エラー"},
        {Use::CloudSendStart, Failure::Status, "920", "送信開始処理サーバーエラー(920)"},
        {Use::CloudReceiveStart, Failure::Connection, "", "サーバーに接続出来ません。(受信開始処理)"},
        {Use::CloudReceiveStart, Failure::Other, "", "受信開始処理エラー"},
        {Use::CloudReceiveStart, Failure::Status, "300", "受信開始処理サーバーエラー(300)"},
        {Use::CheckOutComplete, Failure::Connection, "", "サーバーに接続出来ません。(完了処理)"},
        {Use::CheckOutComplete, Failure::Other, "", "受信完了処理エラー"},
        {Use::CheckOutComplete, Failure::Status, "301", "完了処理サーバーエラー(301)"},
        {Use::SendComplete, Failure::Connection, "", "サーバーに接続出来ません。(完了処理)"},
        {Use::SendComplete, Failure::Other, "", "送信エラー"},
        {Use::SendComplete, Failure::Status, "920", "サーバーエラー(920)"},
        {Use::ReceiveComplete, Failure::Connection, "", "サーバーに接続出来ません。(完了処理)"},
        {Use::ReceiveComplete, Failure::Other, "", "受信完了処理エラー"},
        {Use::ReceiveComplete, Failure::Status, "302", "完了処理サーバーエラー(302)"},
        {Use::Delete, Failure::Connection, "", "サーバーに接続出来ません。"},
        {Use::Delete, Failure::Status, "920", "サーバーエラー(920)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureMessage(c.use, c.failure, c.status), f + c.text + e) << c.text;
    // Without a server status a share flag failure gives a truly empty text, without even the
    // frame.
    EXPECT_EQ(FailureMessage(Use::ShareFlag, Failure::Connection, ""), "");
    EXPECT_EQ(FailureMessage(Use::ShareFlag, Failure::Other, ""), "");
}

}  // namespace
