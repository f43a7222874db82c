#pragma once
// Helpers shared by the data-list controller's source files.
#include "db/common/message_dialogs.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/firebird/query.h"
#include "platform/share_roots.h"

#include <optional>
#include "db/fb_error_handler.h"
#include "platform/firebird/query.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace dsdetail {

using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::Transaction;

// The control database's default transaction under the data-list rule:
// started when inactive and then ended here; inside a caller's transaction
// nothing is ended, except the retaining commit of the writing operations.
class DefTransaction {
public:
    DefTransaction() : t_(DM->IBTransactionDEF) {}
    ~DefTransaction() { Rollback(); }
    DefTransaction(const DefTransaction&) = delete;
    DefTransaction& operator=(const DefTransaction&) = delete;

    void Begin()
    {
        if (!t_.InTransaction()) {
            t_.StartTransaction();
            owned_ = true;
        }
    }
    void Commit(bool retaining = false)
    {
        if (owned_) {
            owned_ = false;
            if (t_.InTransaction()) t_.Commit();
        } else if (retaining && t_.InTransaction()) {
            t_.CommitRetaining();
        }
    }
    // Reads commit also after a failure.
    void CommitQuietly()
    {
        if (!owned_) return;
        owned_ = false;
        try {
            if (t_.InTransaction()) t_.Commit();
        } catch (...) {
            t_.ReleaseHandle();
        }
    }
    void Rollback()
    {
        if (!owned_) return;
        owned_ = false;
        try {
            if (t_.InTransaction()) t_.Rollback();
        } catch (...) {
            t_.ReleaseHandle();
        }
    }

private:
    Transaction& t_;
    bool owned_ = false;
};

// Reports the exception being handled: a database failure through the shared
// handler, anything else with its details.
inline void ReportCurrent(const std::string& tag, const std::string& message)
{
    try {
        throw;
    } catch (const FbError& e) {
        HandleFbAccessError(e, tag, message, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(message, e.what(), platform::MsgType::Error);
    } catch (...) {
        ShowErrorDetail(message, std::string(), platform::MsgType::Error);
    }
}

// How a list operation ends the transaction it started.
enum class TrCommit {
    Plain,       // commit; nothing is ended inside a caller's transaction
    Retaining,   // commit; a retaining commit inside a caller's transaction
    Read,        // commit, and after a failure a quiet commit instead of a rollback
};

// What a failure does once the transaction is ended.
enum class TrFailure {
    Report,           // reported (ReportCurrent)
    PassOn,           // thrown on
    ReportDatabase,   // a database error reported, anything else thrown on
    Ignore,           // dropped
};

inline TrFailure Failing(bool showError) { return showError ? TrFailure::Report : TrFailure::PassOn; }

struct ListFrame {
    TrCommit Commit = TrCommit::Plain;
    std::string Tag;       // the error handler's "class.method"
    std::string Message;   // what failed, for the user
    TrFailure Failure = TrFailure::Report;
};

// Runs body on the control database's default transaction under the
// data-list rule. After a failure the statements are closed, onFailure runs,
// an owned transaction is rolled back (or, for reads, committed quietly), and
// the failure is handled as the frame says. True when body ran through.
template <class Body>
bool RunListFrame(const ListFrame& frame, std::initializer_list<Query*> statements, Body&& body,
                  const std::function<void()>& onFailure = {})
{
    DefTransaction tr;
    try {
        tr.Begin();
        body();
        tr.Commit(frame.Commit == TrCommit::Retaining);
        return true;
    } catch (...) {
        for (Query* q : statements) q->Close();
        if (onFailure) onFailure();
        if (frame.Commit == TrCommit::Read) tr.CommitQuietly();
        else tr.Rollback();
        switch (frame.Failure) {
        case TrFailure::PassOn:
            throw;
        case TrFailure::Report:
            ReportCurrent(frame.Tag, frame.Message);
            break;
        case TrFailure::ReportDatabase:
            try {
                throw;
            } catch (const FbError& e) {
                HandleFbAccessError(e, frame.Tag, frame.Message, false);
            }
            break;
        case TrFailure::Ignore:
            break;
        }
        return false;
    }
}

// The list names of a server area that holds no data set yet.
inline const char* const kFreeArea = "空き領域";
inline const char* const kNewArea = "新しい領域";

inline void Reset(Query& q)
{
    q.Close();
    q.SQL.Clear();
}

inline int ToIntZero(const std::string& s)
{
    int v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || s.empty()) return 0;
    return v;
}

inline std::string Slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

inline std::string WithoutTrailingDelim(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

inline std::string LastComponent(const std::string& path)
{
    const std::string p = WithoutTrailingDelim(path);
    const auto pos = p.rfind('/');
    return pos == std::string::npos ? p : p.substr(pos + 1);
}

inline std::string SecondToLastComponent(const std::string& path)
{
    std::string p = WithoutTrailingDelim(path);
    const auto pos = p.rfind('/');
    if (pos == std::string::npos) return std::string();
    return LastComponent(p.substr(0, pos));
}

inline bool Blank(const std::string& text) { return TrimFullWidth(text).empty(); }

// DRIVELETTER of a shared-drive folder: the key of the share root that holds
// it, a blank when no root does.
inline std::string ShareDriveKey(const std::string& path)
{
    const std::string key = platform::ShareRootKeyOf(path);
    return key.empty() ? std::string(" ") : key;
}

inline void SetIfPresent(Query& q, const char* name, const std::string& v)
{
    if (auto* p = q.FindParam(name)) p->SetString(v);
}
inline void SetIfPresent(Query& q, const char* name, long long v)
{
    if (auto* p = q.FindParam(name)) p->SetInteger(v);
}


}  // namespace dsdetail

// The columns of a data-list row, looked up once per query (ROWNO only
// where the statement has it). A missing column throws as FieldByName does.
struct TDataListFields {
    explicit TDataListFields(platform::fb::Query& q)
        : ROWNO(q.FindField("ROWNO")),
          REC(q.FieldByName("REC")),
          DATACODE(q.FieldByName("DATACODE")),
          ENTTEXT(q.FieldByName("ENTTEXT")),
          SHOUGOU(q.FieldByName("SHOUGOU")),
          NENDO(q.FieldByName("NENDO")),
          KISHU(q.FieldByName("KISHU")),
          KIMATU(q.FieldByName("KIMATU")),
          NETDRIVE(q.FieldByName("NETDRIVE")),
          PASNAME(q.FieldByName("PASNAME")),
          TANTOU(q.FieldByName("TANTOU")),
          DATATYPE(q.FieldByName("DATATYPE")),
          CODETYPE(q.FieldByName("CODETYPE")),
          DATALOCK(q.FieldByName("DATALOCK")),
          KYOYULOCK(q.FieldByName("KYOYULOCK")),
          VER_MAJOR(q.FieldByName("VER_MAJOR")),
          VER_MINOR1(q.FieldByName("VER_MINOR1")),
          VER_MINOR2(q.FieldByName("VER_MINOR2")),
          VER_TEXT(q.FieldByName("VER_TEXT")),
          UPDATE_LOCK(q.FieldByName("UPDATE_LOCK")),
          GASSAN(q.FieldByName("GASSAN")),
          DATA_STATUS(q.FieldByName("DATA_STATUS")),
          YOBI1(q.FieldByName("YOBI1")),
          YOBI2(q.FieldByName("YOBI2")),
          YOBI3(q.FieldByName("YOBI3")),
          CLOUD(q.FieldByName("CLOUD")),
          READ_ONLY(q.FieldByName("READ_ONLY"))
    {
    }
    const platform::fb::Field* ROWNO;
    const platform::fb::Field& REC;
    const platform::fb::Field& DATACODE;
    const platform::fb::Field& ENTTEXT;
    const platform::fb::Field& SHOUGOU;
    const platform::fb::Field& NENDO;
    const platform::fb::Field& KISHU;
    const platform::fb::Field& KIMATU;
    const platform::fb::Field& NETDRIVE;
    const platform::fb::Field& PASNAME;
    const platform::fb::Field& TANTOU;
    const platform::fb::Field& DATATYPE;
    const platform::fb::Field& CODETYPE;
    const platform::fb::Field& DATALOCK;
    const platform::fb::Field& KYOYULOCK;
    const platform::fb::Field& VER_MAJOR;
    const platform::fb::Field& VER_MINOR1;
    const platform::fb::Field& VER_MINOR2;
    const platform::fb::Field& VER_TEXT;
    const platform::fb::Field& UPDATE_LOCK;
    const platform::fb::Field& GASSAN;
    const platform::fb::Field& DATA_STATUS;
    const platform::fb::Field& YOBI1;
    const platform::fb::Field& YOBI2;
    const platform::fb::Field& YOBI3;
    const platform::fb::Field& CLOUD;
    const platform::fb::Field& READ_ONLY;
};

// The columns of the query being read, looked up at its first row.
inline const TDataListFields& FieldsOf(std::optional<TDataListFields>& f, platform::fb::Query& q)
{
    if (!f) f.emplace(q);
    return *f;
}

