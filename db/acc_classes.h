#pragma once
// Small persistent classes of the framework, each bound to one table:
// TCodeTaikeiIO loads code-system files into USERCODE (control database),
// TSitenList lists the branches (facilities, business kinds, groups) of the
// connected company data, TGamenKeyValue keeps per-operator screen values in
// STYLECOLOR (control database).
#include "db/common/accrecord.h"
#include "db/text_splitters.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <array>
#include <string>
#include <vector>

// One code system (a USERCODE row).
struct TCodeTaikeiRec2 {
    int RECNO = 0;
    std::string NAME;
    int DATATYPE = 0;
    int CODETYPE = 0;
    std::string Text1;
    int Int1 = 0, Int2 = 0, Int3 = 0;
    std::string ProductText = "-";
    Byte Byte1 = 0;
    std::array<std::vector<std::string>, 8> INIDAT;   // INIDAT1 .. INIDAT8
    std::string Text2;
    int Int4 = 0, Int5 = 0;
};

class TCodeTaikeiIO {
public:
    // Statements on the control database and its default transaction; runs KubunSyufuku.
    TCodeTaikeiIO();

    platform::fb::Query SQL;
    platform::fb::Query Query;
    TMojiBunkatu Splitter;
    int Value1 = 1, Value0 = 0;
    std::string Version;

    // Reads the file (Shift-JIS lines; throws std::runtime_error when it cannot
    // be read) and stores its code system into row recNo.
    bool LoadFromFile(const std::string& fileName, int recNo);
    // The record distributed from the lines of a code-system file.
    TCodeTaikeiRec2 ParseLines(const std::vector<std::string>& lines, int recNo);
    bool UpDateRecored(const TCodeTaikeiRec2& rec);
    void KubunSyufuku();
    bool CheckSeihinKubun(const std::string& productText, std::string& message) const;
};

struct TSitenListRec {
    std::string Code;
    std::string Name;
    int Kind = 0;       // 0 whole company, 1 business kind / branch group, 2 branch, 3 branch with departments, 5 facility group
    int JigyoKbn = 0;
    int Bumex = 0;
    int Color = 0;
    std::string Text1, Text2;
};

class TSitenList {
public:
    TSitenList();   // on the company database and its transaction

    platform::fb::Query SQL;
    std::vector<TSitenListRec> Items;
    std::vector<std::string> Lines;
    int Count = 0;
    Byte Kinds = 0;       // 1 whole company, 2 groups / business kinds, 4 branches, 8 branches with departments
    Byte Byte1 = 0;
    int OpCode = 0;
    int JigyoFilter = 0;
    Byte Byte2 = 1;
    Byte Quoted = 0;
    Byte Include00 = 1;
    Byte Byte3 = 0, Byte4 = 0;

    void SetTransaction(platform::fb::Transaction* tr);
    // Rebuilds the list for the operator (-1: no restriction). Errors are
    // reported and raised again.
    void Execute(int opCode);
    std::string GetSitenCode(int index) const;
    void Clear();

private:
    void Add(const std::string& code, const std::string& name, int kind, int jigyo, int bumex = 0, int color = 0);
    void Reset();
    bool PermitsAll(int opCode);
    void WholeCompany(int jigyo, int bumex);
    void ExecuteGeneral(int opCode);
    void ExecuteMedical(int opCode);
    void Groups(int opCode, int kind, int jigyo);
    void Branches(int opCode, bool departmentsOnly, bool medical);
    std::string wholeName_;
};

// The STYLECOLOR row name of a screen or report: Trim(FitLeft(UpperCase(prefix + name), 40)).
std::string StyleRowName(const std::string& prefix, const std::string& name);

class TGamenKeyValue {
public:
    TGamenKeyValue();   // OpCode = SystemDef.OpCode

    platform::fb::Query SQL;
    int OpCode = 0;
    std::string Prefix = "020-";
    std::string StyleName;
    std::string Values;

    void FukugenValue(const std::string& screen, std::string& values);
    void HozonValue(const std::string& screen, const std::string& values);
    void Clear() { Values.clear(); }
    // Trim(FitLeft(UpperCase(Prefix + screen), 40)).
    std::string StyleNameOf(const std::string& screen) const;
};
