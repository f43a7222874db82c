#pragma once
// The personal-number (マイナンバー) settings of a company data set (ACCREG
// "基本設定": ＃USE, ＃KEY, ＃VALUE) and its log table MYNUMBER_LOG, and the
// check of the personal-number administration password.
//
// Data-path arguments name a company database file ("<folder>/hxacc.fdb");
// the operations on a data set open it when the company connection is not
// connected (nothing is done when the file is missing or does not open) and
// close it again when they opened it.
#include "platform/datetime.h"
#include "platform/firebird/query.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TMyNumberLogRec {
    TDateTime FHIZUKE = 0;   // 0: not stamped yet
    std::string FSERIAL;
    std::string FOPCODE;
    std::string FOPNAME;
    std::string FHOST;       // at most 60 bytes
    std::uint8_t FSTATE = 0;
    std::string FPROCNAME;   // at most 40 bytes
    std::string FCOMMENT;    // at most 100 bytes
};
using TMyNumberLogList = std::vector<TMyNumberLogRec>;

// The kind texts of FSTATE 0 to 10.
extern const std::array<const char*, 11> MyNumberKindTexts;

// The stored form of ＃KEY and ＃VALUE (the program's scrambler over the
// Shift-JIS bytes in hexadecimal, with the length in front), and back. The
// scrambler key is $HX_MYNUMBER_KEY when set and not empty, else the default;
// stored values depend on it. A plain text of more than 120 Shift-JIS bytes
// throws std::invalid_argument; a stored text that does not decode gives "".
inline constexpr const char* MyNumberKeyDefault = "quillet";
std::string MyNumberStoredForm(const std::string& plain);
std::string MyNumberPlainForm(const std::string& stored);

// True when the operator does not administer personal numbers; False for an
// empty password; otherwise the password dialog, three tries.
bool ConfirmMyNumberPassword(const std::string& password);

class TMyNumberIO {
public:
    TMyNumberIO();
    TMyNumberIO(const TMyNumberIO&) = delete;
    TMyNumberIO& operator=(const TMyNumberIO&) = delete;

    std::string LogShougou;
    std::int32_t LogCount = 0;
    TMyNumberLogList LogList;
    TMyNumberLogRec LastLog;
    std::int32_t UseMyNumber = 0;
    std::string AdminPassword;   // ＃KEY in plain form
    std::string KeyValue;        // ＃VALUE in plain form

    // A row of the logged-on operator (not stamped).
    void MakeLogRec(TMyNumberLogRec& rec, int kind, const std::string& procName) const;
    // The log of the connected company database; order 1 newest first.
    void ReadLog(int order);
    void ReadDataLog(const std::string& host, const std::string& dataPath);
    // Inserts the row, stamping it when FHIZUKE is 0; a key already taken is
    // tried again with a new stamp (four attempts in all). True when written.
    bool AddLog(TMyNumberLogRec& rec);
    void AddDataLog(TMyNumberLogRec& rec, const std::string& host, const std::string& dataPath);
    // Adds the held rows that the data set's log lacks, when the data set's
    // company name is the held one.
    void MergeLog(const std::string& host, const std::string& dataPath);
    // True when the statement ran (whether or not a row matched).
    bool DeleteLog(const TMyNumberLogRec& rec);
    // Reads the three settings; keyword "MYNUMBER_CLEAR" (any case) also
    // clears them in the data set and logs that (kind 3, kept in LastLog).
    // The clear keeps the settings it changes as they were stored, byte for
    // byte (a value this program cannot decode as well), for WriteSettings.
    void ReadSettings(const std::string& host, const std::string& dataPath, const std::string& keyword,
                      std::string procName);
    // The same three settings, leaving the data set as it is (a missing one
    // reads as its default and is not inserted): for a check that may refuse.
    void PeekSettings(const std::string& host, const std::string& dataPath);
    // After a clear: puts the settings it changed back as they were stored
    // (a missing one missing again) and deletes LastLog's row. Without one:
    // with UseMyNumber 1, writes the held plain settings in their stored form.
    // False when the settings could not be written back; a message then names
    // the data set and the settings, and what to do.
    bool WriteSettings(const std::string& host, const std::string& dataPath);

    // One ACCREG row as stored: its columns' bytes, nullopt for NULL.
    struct TStoredSetting {
        bool present = false;
        std::optional<std::string> type, text, memo;
        bool operator==(const TStoredSetting&) const = default;
    };

private:
    // Reads ＃USE, ＃KEY and ＃VALUE (inserting missing ones with their
    // defaults, or not) in one transaction; before runs ahead of the reading,
    // then after it. False when the data set did not open or a step failed.
    bool LoadSettings(const std::string& host, const std::string& dataPath, bool insertMissing,
                      const std::function<void()>& before, const std::function<void()>& then);
    bool WriteBackCleared(const std::string& host, const std::string& dataPath);

    platform::fb::Query query1_, query2_;
    // What the last clear changed: the rows of ＃USE, ＃KEY, ＃VALUE as they
    // were stored, and whether each was changed and LastLog's row written.
    bool clearHeld_ = false;
    bool clearLogged_ = false;
    std::array<TStoredSetting, 3> stored_{};
    std::array<bool, 3> changed_{};
};
