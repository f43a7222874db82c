/*
 * Exports and imports two dictionaries, TEKDICTI with TEKDIC and TORDICTI with TORDIC, as lines of
 * a text file. The same methods serve both, driven by a Dictionary that names tables and columns;
 * JisyoKind 0 takes both, 1 the first, 2 the second. Export writes headings before entries, and
 * import depends on that order: a heading line records in headingMap_ which database heading it
 * became, and entry lines look their heading up there. Import replaces entries but only updates
 * headings, which have to exist already.
 */
#include "comm/exchange/jisyo_loader.h"

#include "db/common/string_utils.h"
#include "platform/datetime.h"

#include <cstdio>
#include <stdexcept>

using platform::fb::FbError;
using platform::fb::Query;

// What differs between the two dictionaries when they are read. ExportDictionary puts entrySelect,
// the two account lines and entryTail together, in that order, into one SELECT.
struct TJisyoLoader::Dictionary {
    const char* headTable;      // TEKDICTI / TORDICTI
    const char* entryTable;     // TEKDIC / TORDIC
    const char* entrySelect;    // the entry columns up to the account lines
    const char* entryTail;      // the columns after them and FROM
    bool partner;
};

namespace {

const char* const kAccountLines[] = {
    "T.KAR_KCODE,T.KAR_HCODE,T.KAR_BCODE,T.KAR_TAXCODE,K1.USERCODE AS KAR_UC_KCODE,",
    "T.KAS_KCODE,T.KAS_HCODE,T.KAS_BCODE,T.KAS_TAXCODE,K2.USERCODE AS KAS_UC_KCODE,",
};

std::string IntText(int v) { return std::to_string(v); }

// The whole trimmed text must be a number: "12" gives 12, while "12a", empty text and a value too
// large for int give the fallback.
int IntOr(const std::string& text, int fallback)
{
    const std::string t = TrimFullWidth(text);
    if (t.empty()) return fallback;
    try {
        std::size_t used = 0;
        const int v = std::stoi(t, &used);
        return used == t.size() ? v : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// "yyyy/mm/dd hh:nn:ss" (the time may be left out); false when unreadable.
bool ParseStamp(const std::string& text, TDateTime& out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The number of fields read tells the form: 3 is a date alone, 6 a date with time. "2024/01/05
    // 10:20" gives 5 and a character after the seconds gives 7, so both are refused.
    const int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 3 && n != 6) return false;
    TDateTime date = 0;
    if (!platform::TryEncodeDate(y, mo, d, date)) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    out = date + platform::EncodeTime(h, mi, s, 0);
    return true;
}

void SetCodeOrNull(Query& q, const char* name, const std::string& code)
{
    if (code.empty()) q.ParamByName(name).SetNull();
    else q.ParamByName(name).SetString(code);
}

bool SameCode(const std::string& a, const std::string& b) { return TrimFullWidth(a) == TrimFullWidth(b); }

}  // namespace

TJisyoLoader::TJisyoLoader()
{
    FileKind = "摘要・取引先辞書設定";
    FileVersion = "1.1";
}

// Sets the record kinds that export writes. Version 1.1 writes entries as 202 and 302 with the
// account's USERCODE, any other version as 201 and 301 with its KCODE.
void TJisyoLoader::SetFileVersion(const std::string& version)
{
    FileVersion = version;
    tekHead_ = 200;
    torHead_ = 300;
    const bool byUserCode = version == "1.1";
    tekEntry_ = byUserCode ? 202 : 201;
    torEntry_ = byUserCode ? 302 : 301;
}

void TJisyoLoader::ClearLists()
{
    Lines.clear();
    headingMap_.clear();
    accounts_.clear();
    accountsFacility_ = "**";
}

// Counts the heading and entry lines of the dictionaries JisyoKind selects; ImportJisyo gives up
// when the result is 0. With version 1.1 and JisyoKind 1, kinds 200 and 202 count.
int TJisyoLoader::GetRecordCount()
{
    const int entryKind = FileVersion == "1.0" ? 1 : FileVersion == "1.1" ? 2 : 0;
    int count = 0;
    for (const auto& line : Lines) {
        if (line.compare(0, 2, "//") == 0) continue;
        Splitter.SetText(line);
        const std::string first = TrimFullWidth(Splitter.GetItem(0));
        if (first.empty()) continue;
        const int kind = IntOr(first, -1);
        const bool tek = JisyoKind == 0 || JisyoKind == 1;
        const bool tor = JisyoKind == 0 || JisyoKind == 2;
        if ((tek && (kind == 200 || (entryKind != 0 && kind == 200 + entryKind))) ||
            (tor && (kind == 300 || (entryKind != 0 && kind == 300 + entryKind))))
            ++count;
    }
    return count;
}

// ---- Export ------------------------------------------------------------------

void TJisyoLoader::ExportDictionary(const Dictionary& d, int headKind, int entryKind)
{
    Query& q = *sql_[0];
    q.Close();
    q.SQL.Clear();
    q.SQL << std::string("SELECT CREC,SCODE,SORTCODE,TEXT,MOVEMENT FROM ") + d.headTable;
    if (!AllFacilities) q.SQL << "WHERE SCODE=:SCODE";
    q.SQL << "ORDER BY SCODE,SORTCODE";
    if (!AllFacilities) q.ParamByName("SCODE").SetString(SisetuCode);
    std::string facility;
    int position = 0;
    bool first = true;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const std::string scode = q.FieldByName("SCODE").AsString();
        // The number written is the place within the facility, not SORTCODE: headings with
        // SORTCODE 10, 20 and 40 come out as 1, 2 and 3.
        if (first || scode != facility) position = 0;
        first = false;
        facility = scode;
        ++position;
        Lines.push_back(Quoted(IntText(headKind)) + "," + IntText(q.FieldByName("CREC").AsInteger()) + "," +
                        Quoted(scode) + "," + IntText(position) + "," +
                        Quoted(EncodeText(q.FieldByName("TEXT").AsString())) + "," +
                        IntText(q.FieldByName("MOVEMENT").AsInteger()) + ",");
    }
    q.Close();

    const bool byUserCode = entryKind == 202 || entryKind == 302;
    Query& e = *sql_[1];
    e.Close();
    e.SQL.Clear();
    // The inner join leaves out entries that have no heading row. The left joins keep entries
    // whose account is empty or not in KAMOKUMST.
    e.SQL << d.entrySelect << kAccountLines[0] << kAccountLines[1] << d.entryTail
          << std::string("INNER JOIN ") + d.headTable + " H ON (H.CREC=T.CREC)"
          << "LEFT  JOIN KAMOKUMST K1 ON (T.KAR_KCODE=K1.KCODE)"
          << "LEFT  JOIN KAMOKUMST K2 ON (T.KAS_KCODE=K2.KCODE)";
    if (!AllFacilities) e.SQL << "WHERE H.SCODE=:SCODE";
    e.SQL << "ORDER BY H.SCODE,H.SORTCODE,T.KANA";
    if (!AllFacilities) e.ParamByName("SCODE").SetString(SisetuCode);
    for (e.ExecQuery(); !e.Eof(); e.Next()) {
        auto S = [&](const char* n) { return e.FieldByName(n).AsString(); };
        auto I = [&](const char* n) { return IntText(e.FieldByName(n).AsInteger()); };
        // The time goes out only when both dictionaries are exported; otherwise the field is
        // empty, which import stores as NULL.
        std::string rtime;
        if (JisyoKind == 0 && !e.FieldByName("RTIME").IsNull())
            rtime = platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", e.FieldByName("RTIME").AsDateTime());
        // Both dictionaries give the same 20 fields, which ImportDictionary reads by index: 0
        // kind, 1 CREC, 2 SCODE, 3 KANA, 4 TEXT, 5 TEKTEXT, 6 to 9 KAR, 10 to 13 KAS, 14 to 19 the
        // rest. A field moved here has to move there as well.
        std::string line = Quoted(IntText(entryKind)) + "," + I("CREC") + "," + Quoted(S("SCODE")) + "," +
                           Quoted(S("KANA")) + "," + Quoted(EncodeText(S("TEXT"))) + "," +
                           Quoted(d.partner ? EncodeText(S("TEKTEXT")) : std::string()) + ",";
        line += Quoted(S(byUserCode ? "KAR_UC_KCODE" : "KAR_KCODE")) + "," + Quoted(S("KAR_HCODE")) + "," +
                Quoted(S("KAR_BCODE")) + "," + Quoted(I("KAR_TAXCODE")) + ",";
        line += Quoted(S(byUserCode ? "KAS_UC_KCODE" : "KAS_KCODE")) + "," + Quoted(S("KAS_HCODE")) + "," +
                Quoted(S("KAS_BCODE")) + "," + Quoted(I("KAS_TAXCODE")) + ",";
        line += I("WAITFLG") + "," + I("TAXOLD") + "," + I("TAXNUM") + "," + I("MOVEMENT") + "," + I("HAIBUN") + "," +
                Quoted(rtime) + ",";
        Lines.push_back(line);
    }
    e.Close();
}

namespace {

const TJisyoLoader::Dictionary* TekDictionary();
const TJisyoLoader::Dictionary* TorDictionary();

}  // namespace

bool TJisyoLoader::ExportJisyo(const std::string& fileName)
{
    if (TrimFullWidth(fileName).empty()) return false;
    ClearLists();
    const bool own = tr_ && !tr_->InTransaction();
    if (own) tr_->StartTransaction();
    try {
        AddHeaderLines();
        if (JisyoKind == 0 || JisyoKind == 1) ExportDictionary(*TekDictionary(), tekHead_, tekEntry_);
        if (JisyoKind == 0 || JisyoKind == 2) ExportDictionary(*TorDictionary(), torHead_, torEntry_);
        SaveLines(fileName);
    } catch (...) {
        for (auto& q : sql_) q->Close();
        // Commit serves after a failure too: the export only reads from the database, so there is
        // nothing to undo, but a transaction started here must not stay open.
        if (own && tr_->InTransaction()) tr_->Commit();
        throw;
    }
    if (own && tr_->InTransaction()) tr_->Commit();
    return true;
}

// ---- Import ------------------------------------------------------------------

void TJisyoLoader::MapAccountCodes(int kind, const std::string& facility, std::string& kcode, std::string& hcode,
                                   std::string& bcode)
{
    // The accounts of one facility are kept between calls, so consecutive entries of the same
    // facility read them once.
    if (facility != accountsFacility_) {
        accounts_.clear();
        Query& q = *sql_[2];
        q.Close();
        q.SQL.Clear();
        q.SQL << "SELECT KCODE,USERCODE,HCODE,BCODE FROM KAMOKU_VIEW" << "WHERE SCODE=:SCODE"
              << (FileVersion == "1.1" ? "ORDER BY USERCODE,HCODE,BCODE" : "ORDER BY KCODE,HCODE,BCODE");
        q.ParamByName("SCODE").SetString(facility);
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            TKamokuCodeRec r;
            r.KCODE = q.FieldByName("KCODE").AsString();
            r.USERCODE = q.FieldByName("USERCODE").AsString();
            r.HCODE = q.FieldByName("HCODE").AsString();
            r.BCODE = q.FieldByName("BCODE").AsString();
            accounts_.push_back(std::move(r));
        }
        q.Close();
        accountsFacility_ = facility;
    }
    // Kinds 201 and 301 carry KCODE, the others USERCODE; whichever comes in, a match hands KCODE
    // back to the caller.
    const bool byAccountCode = kind == 201 || kind == 301;
    bool matched = false, subFound = false, deptFound = false;
    std::string accountCode;
    for (const auto& row : accounts_) {
        const std::string& compared = byAccountCode ? row.KCODE : row.USERCODE;
        if (compared > kcode) break;   // the table is in that order
        if (compared != kcode) continue;
        if (!matched) accountCode = row.KCODE;
        matched = true;
        // HCODE and BCODE are looked for separately over the account's rows, not as a pair. With
        // rows (1, A) and (2, B), the input 1 and B keeps both, while 3 and B loses only its
        // HCODE.
        subFound = subFound || SameCode(row.HCODE, hcode);
        deptFound = deptFound || SameCode(row.BCODE, bcode);
    }
    // An unknown account takes HCODE and BCODE with it. The entry is still inserted, with NULL in
    // the three columns.
    if (!matched) {
        kcode.clear();
        hcode.clear();
        bcode.clear();
        return;
    }
    kcode = accountCode;
    if (!subFound) hcode.clear();
    if (!deptFound) bcode.clear();
}

// The equals sign in the prefix keeps "1-A" from matching "1-AB=7". The first line with the name
// wins, and a missing name gives 0, which ImportDictionary treats as no heading.
int TJisyoLoader::HeadingMapValue(const std::string& name) const
{
    const std::string prefix = name + "=";
    for (const auto& line : headingMap_)
        if (line.compare(0, prefix.size(), prefix) == 0) return IntOr(line.substr(prefix.size()), 0);
    return 0;
}

// Rebuilds one dictionary from Lines: deletes the entries, renumbers the headings, then walks the
// lines once, updating heading texts and inserting entries. The old entries go before the first
// line is handled, so a failure halfway can only be undone by rolling back the transaction.
void TJisyoLoader::ImportDictionary(const Dictionary& d, int headKind)
{
    Query& q = *sql_[0];
    Query& u = *sql_[1];
    auto exec = [](Query& s) {
        s.ExecQuery();
        s.Close();
    };
    const std::string head = d.headTable;
    // File heading numbers of the two dictionaries overlap: each maps its own.
    headingMap_.clear();

    // Entries go; with all facilities the heading texts too.
    u.Close();
    u.SQL.Clear();
    u.SQL << std::string("DELETE FROM ") + d.entryTable;
    if (!AllFacilities) {
        u.SQL << "WHERE SCODE=:SCODE";
        u.ParamByName("SCODE").SetString(SisetuCode);
    }
    exec(u);
    if (AllFacilities) {
        u.SQL.Clear();
        u.SQL << "UPDATE " + head + " SET TEXT=''";
        exec(u);
    }

    // Positions 1, 2, 3 ... within each facility.
    struct Heading {
        int crec;
        std::string scode;
    };
    // Read in full before the updates, because they change the SORTCODE this query orders by.
    std::vector<Heading> headings;
    q.Close();
    q.SQL.Clear();
    q.SQL << "SELECT CREC,SCODE FROM " + head;
    if (!AllFacilities) q.SQL << "WHERE SCODE=:SCODE";
    q.SQL << "ORDER BY SCODE,SORTCODE";
    if (!AllFacilities) q.ParamByName("SCODE").SetString(SisetuCode);
    for (q.ExecQuery(); !q.Eof(); q.Next())
        headings.push_back({q.FieldByName("CREC").AsInteger(), q.FieldByName("SCODE").AsString()});
    q.Close();
    u.SQL.Clear();
    u.SQL << "UPDATE " + head + " SET SORTCODE=:SORTCODE" << "WHERE CREC=:CREC";
    // Facility A with SORTCODE 5, 8, 9 and facility B with 3 become 1, 2, 3 and 1, so that heading
    // lines can be matched by counting them.
    for (std::size_t i = 0, pos = 0; i < headings.size(); ++i) {
        pos = (i == 0 || headings[i].scode != headings[i - 1].scode) ? 1 : pos + 1;
        u.ParamByName("SORTCODE").SetInteger(static_cast<std::int64_t>(pos));
        u.ParamByName("CREC").SetInteger(headings[i].crec);
        exec(u);
    }

    Query& ins = *sql_[3];
    ins.Close();
    ins.SQL.Clear();
    // The columns differ: TEKTEXT is filled only in TORDIC and HAIBUN only in TEKDIC. ROW is a
    // reserved word in SQL and has to stay in double quotes.
    if (d.partner)
        ins.SQL << "INSERT INTO TORDIC(TEKCODE,CREC,KANA,MCODE,TEXT,TEKTEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,"
                   "KAR_BCODE,KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,MOVEMENT,RTIME)"
                << "VALUES (0,:CREC,:KANA,'0',:TEXT,:TEKTEXT,:SCODE,0,0,:KAR_KCODE,:KAR_HCODE,:KAR_BCODE,:KAR_TAXCODE,"
                   ":KAS_KCODE,:KAS_HCODE,:KAS_BCODE,:KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,:MOVEMENT,:RTIME)";
    else
        ins.SQL << "INSERT INTO TEKDIC(TEKCODE,CREC,KANA,FNUM,TEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,KAR_BCODE,"
                   "KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,MOVEMENT,HAIBUN,RTIME)"
                << "VALUES (0,:CREC,:KANA,0,:TEXT,:SCODE,0,0,:KAR_KCODE,:KAR_HCODE,:KAR_BCODE,:KAR_TAXCODE,"
                   ":KAS_KCODE,:KAS_HCODE,:KAS_BCODE,:KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,:MOVEMENT,:HAIBUN,:RTIME)";

    std::string previousFacility;
    bool firstHeading = true;
    int position = 1;
    for (const auto& line : Lines) {
        if (line.compare(0, 2, "//") == 0) continue;
        Splitter.SetText(line);
        const int kind = IntOr(Splitter.GetItem(0), -1);
        const bool isHead = kind == headKind;
        const bool isEntry = kind == headKind + 1 || kind == headKind + 2;
        if (!isHead && !isEntry) continue;
        // With a single facility, the facility in the file is ignored and the lines go to
        // SisetuCode.
        std::string facility = AllFacilities ? Splitter.GetItem(2) : SisetuCode;
        // An empty facility becomes a single blank, and that value then serves the heading update,
        // the map name, the account lookup and the insert alike.
        if (AllFacilities && facility.empty()) facility = " ";
        const std::string fileCrec = TrimFullWidth(Splitter.GetItem(1));

        if (isHead) {
            // The position comes from the order of the lines, not from field 3, so the headings of
            // a facility have to stand together; a facility that came back later would start at 1
            // again and overwrite its first texts.
            if (firstHeading || facility != previousFacility) position = 1;
            firstHeading = false;
            previousFacility = facility;
            u.SQL.Clear();
            u.SQL << "UPDATE " + head + " SET TEXT=:TEXT" << "WHERE SCODE=:SCODE AND SORTCODE=:SORTCODE";
            u.ParamByName("TEXT").SetString(DecodeText(Splitter.GetItem(4)));
            u.ParamByName("SCODE").SetString(facility);
            u.ParamByName("SORTCODE").SetInteger(position);
            exec(u);
            q.SQL.Clear();
            q.SQL << "SELECT CREC FROM " + head << "WHERE SCODE=:SCODE AND SORTCODE=:SORTCODE";
            q.ParamByName("SCODE").SetString(facility);
            q.ParamByName("SORTCODE").SetInteger(position);
            // If file CREC 12 is the third heading of facility 01 and the database has CREC 345 at
            // that position, the map gets "12-01=345". Without a row there it gets 0, and the
            // entries under that heading are skipped.
            q.ExecQuery();
            const int crec = q.Eof() ? 0 : q.FieldByName("CREC").AsInteger();
            q.Close();
            headingMap_.push_back(FormatText("%s-%s=%d", fileCrec.c_str(), facility.c_str(), crec));
            ++position;
            continue;
        }

        const int crec = HeadingMapValue(fileCrec + "-" + facility);
        if (crec < 1) continue;   // no heading at that position in this facility
        std::string karK = Splitter.GetItem(6), karH = Splitter.GetItem(7), karB = Splitter.GetItem(8);
        std::string kasK = Splitter.GetItem(10), kasH = Splitter.GetItem(11), kasB = Splitter.GetItem(12);
        MapAccountCodes(kind, facility, karK, karH, karB);
        MapAccountCodes(kind, facility, kasK, kasH, kasB);
        ins.ParamByName("CREC").SetInteger(crec);
        ins.ParamByName("KANA").SetString(Splitter.GetItem(3));
        ins.ParamByName("TEXT").SetString(DecodeText(Splitter.GetItem(4)));
        if (d.partner) ins.ParamByName("TEKTEXT").SetString(DecodeText(Splitter.GetItem(5)));
        ins.ParamByName("SCODE").SetString(facility);
        SetCodeOrNull(ins, "KAR_KCODE", karK);
        SetCodeOrNull(ins, "KAR_HCODE", karH);
        SetCodeOrNull(ins, "KAR_BCODE", karB);
        // A tax code that is empty or not a number becomes 910, here and on the KAS side; the
        // numeric fields after them fall back to 0.
        ins.ParamByName("KAR_TAXCODE").SetInteger(IntOr(Splitter.GetItem(9), 910));
        SetCodeOrNull(ins, "KAS_KCODE", kasK);
        SetCodeOrNull(ins, "KAS_HCODE", kasH);
        SetCodeOrNull(ins, "KAS_BCODE", kasB);
        ins.ParamByName("KAS_TAXCODE").SetInteger(IntOr(Splitter.GetItem(13), 910));
        ins.ParamByName("WAITFLG").SetInteger(IntOr(Splitter.GetItem(14), 0));
        ins.ParamByName("TAXOLD").SetInteger(IntOr(Splitter.GetItem(15), 0));
        ins.ParamByName("TAXNUM").SetInteger(IntOr(Splitter.GetItem(16), 0));
        ins.ParamByName("MOVEMENT").SetInteger(IntOr(Splitter.GetItem(17), 0));
        if (!d.partner) ins.ParamByName("HAIBUN").SetInteger(IntOr(Splitter.GetItem(18), 0));
        const std::string stamp = Splitter.GetItem(19);
        TDateTime rtime = 0;
        // An empty time is stored as NULL; one that cannot be read, such as 2024/02/30, becomes
        // the current time.
        if (stamp.empty()) ins.ParamByName("RTIME").SetNull();
        else ins.ParamByName("RTIME").SetDateTime(ParseStamp(stamp, rtime) ? rtime : platform::Now());
        exec(ins);
    }
}

bool TJisyoLoader::ImportJisyo(const std::string& fileName)
{
    if (TrimFullWidth(fileName).empty()) return false;
    ClearLists();
    if (!LoadLines(fileName))
        throw std::runtime_error("ファイル「" + fileName + "」を読み込めませんでした。ファイルの場所と権限を確かめてください。");
    // These checks come before the transaction and the first deletion, so an empty file, a wrong
    // header or a file without matching records leaves the dictionaries as they were.
    if (Lines.empty()) return false;
    if (!CheckHeader()) return false;
    if (GetRecordCount() == 0) return false;
    const bool own = tr_ && !tr_->InTransaction();
    if (own) tr_->StartTransaction();
    // Both dictionaries share one transaction: if it was started here, a failure in the second
    // undoes the first as well. In a caller's transaction the exception is only passed on, and the
    // rollback is up to the caller.
    try {
        if (JisyoKind == 0 || JisyoKind == 1) ImportDictionary(*TekDictionary(), tekHead_);
        if (JisyoKind == 0 || JisyoKind == 2) ImportDictionary(*TorDictionary(), torHead_);
    } catch (...) {
        for (auto& q : sql_) q->Close();
        if (own && tr_->InTransaction()) tr_->Rollback();
        throw;
    }
    if (own && tr_->InTransaction()) tr_->Commit();
    return true;
}

namespace {

const TJisyoLoader::Dictionary* TekDictionary()
{
    static const TJisyoLoader::Dictionary d{
        "TEKDICTI", "TEKDIC", "SELECT T.CREC,T.KANA,T.TEXT,T.SCODE,",
        "T.WAITFLG,T.TAXOLD,T.TAXNUM,T.MOVEMENT,T.HAIBUN,T.RTIME FROM TEKDIC T", false};
    return &d;
}

const TJisyoLoader::Dictionary* TorDictionary()
{
    // The constant 0 AS HAIBUN takes the place of a table column, so ExportDictionary can read
    // HAIBUN by name for either dictionary.
    static const TJisyoLoader::Dictionary d{
        "TORDICTI", "TORDIC", "SELECT T.CREC,T.KANA,T.TEXT,T.TEKTEXT,T.SCODE,",
        "T.WAITFLG,T.TAXOLD,T.TAXNUM,T.MOVEMENT,0 AS HAIBUN,T.RTIME FROM TORDIC T", true};
    return &d;
}

}  // namespace
