#pragma once
// Operator lists over the control database: the operators of a group
// (TUserList, for choice boxes) and the operators logged on now
// (TLoginUserListOnDef). Neither keeps a password: TUserListRec has no
// password field and the list query reads none.
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <cstdint>
#include <string>
#include <vector>

using Byte = std::uint8_t;

struct TUseSitenRec {
    int SitenNo = 0;
};
using TUseSitenList = std::vector<TUseSitenRec>;

struct TUserListRec {
    int GroupId = 0;
    int OpCode = 0;          // the operator's code within the group
    std::string OpName;
    int JobLevel = 0;
    std::string LevelName;
    Byte Jimusho = 0;
    Byte Okiniiri = 0;
    Byte Kansa = 0;          // always 0 here
    TUseSitenList SitenList; // left empty
    std::string SitenText;   // left empty
    Byte MyNumberAdm = 0;
    Byte Shonin = 0;
};

class TUserList {
public:
    TUserList();
    ~TUserList();
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    std::string TopItemText;   // an extra first entry (code 0) when not empty
    int GroupId = 0;

    // which 0: the control statement runs in the given transaction; any other
    // value but -1 the company statement; -1 puts both back into the own one.
    void SetTransaction(platform::fb::Transaction* transaction, int which);
    // Fills the entries and lines ("%d:%s", code and name) of the group's
    // operators with codes from 10 on. Errors are reported (when it started
    // the transaction) and Execute returns with what was filled.
    void Execute();
    // The lines as one text, CR LF separated.
    std::string GetText() const;
    // The code of entry index, 0 outside 0 .. Count() - 1.
    int GetOpCode(int index) const;
    // The first entry with that code, -1 when none.
    int IndexOfOpCode(int code) const;
    void Clear();

    int Count() const { return count_; }
    const std::vector<TUserListRec>& Entries() const { return entries_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    platform::fb::Transaction ownTransaction_;
    platform::fb::Query defSql_;   // control database; Execute runs on it
    platform::fb::Query datSql_;   // company database; kept for the switch only
    std::vector<TUserListRec> entries_;
    std::vector<std::string> lines_;
    int count_ = 0;
};

struct TLoginUserListRec {
    int OperatorCode = 0;
    std::string OpName;
    std::string PcName;
};

class TLoginUserList {
public:
    TLoginUserList() = default;
    virtual ~TLoginUserList() = default;
    TLoginUserList(const TLoginUserList&) = delete;
    TLoginUserList& operator=(const TLoginUserList&) = delete;

    int GetOperatorCode(int index) const;
    std::string GetOperatorName(int index) const;
    void Clear();

    int Count() const { return count_; }
    const std::vector<TLoginUserListRec>& Entries() const { return entries_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    int QueryGroup() const { return group_; }
    int QueryOwnCode() const { return ownCode_; }
    bool QueryIncludeMyself() const { return includeMyself_; }

protected:
    std::vector<TLoginUserListRec> entries_;
    std::vector<std::string> lines_;
    int count_ = 0;
    int group_ = 0;
    int ownCode_ = 0;
    bool includeMyself_ = false;
};

class TLoginUserListOnDef : public TLoginUserList {
public:
    TLoginUserListOnDef();
    // The operators of the group logged on now, one entry per operator and
    // computer; without includeMyself the rows of ownCode (the caller's
    // combined code) are left out. Errors are reported and passed on.
    void Execute(int group, int ownCode, bool includeMyself);

private:
    platform::fb::Query sql_;
};
