#pragma once
// TJisyoLoader: the description dictionary (headings TEKDICTI, entries
// TEKDIC) and the business-partner dictionary (TORDICTI, TORDIC) of a
// company database, exported to and imported from the dictionary file.
// Headings are matched by their position within the facility, never created;
// entry accounts are mapped onto the target's accounts.
#include "comm/exchange/file_loader.h"
#include "db/common/accrecord.h"

#include <string>
#include <vector>

// The file name the cash-book merge uses in the work folder.
inline constexpr const char* kJisyoFileName = "hxzjisyo.txt";

class TJisyoLoader : public TBaseLoader {
public:
    TJisyoLoader();

    std::string SisetuCode;
    // 0 both dictionaries, 1 descriptions only, 2 business partners only.
    int JisyoKind = 0;
    // On: every facility; off: SisetuCode only.
    bool AllFacilities = true;

    // "1.0": kinds 200/201 and 300/301; "1.1": 200/202 and 300/302; any
    // other text: 200/201 and 300/301.
    void SetFileVersion(const std::string& version);
    // False for an empty name; database and file errors are raised.
    bool ExportJisyo(const std::string& fileName);
    // False for an empty name, an empty file, a foreign kind line, another
    // major version or no record of the selected kinds; errors are raised
    // after the loader's own transaction was rolled back.
    bool ImportJisyo(const std::string& fileName);

    int GetRecordCount() override;

    // Maps one side's account, sub-account and department of an entry of the
    // kind onto the facility's accounts; codes without a match become empty.
    void MapAccountCodes(int kind, const std::string& facility, std::string& kcode, std::string& hcode,
                         std::string& bcode);

    int TekHeadKind() const { return tekHead_; }
    int TekEntryKind() const { return tekEntry_; }
    int TorHeadKind() const { return torHead_; }
    int TorEntryKind() const { return torEntry_; }
    const std::vector<std::string>& HeadingMap() const { return headingMap_; }

    // The tables and statements of one dictionary.
    struct Dictionary;

private:
    void ExportDictionary(const Dictionary& d, int headKind, int entryKind);
    void ImportDictionary(const Dictionary& d, int headKind);
    int HeadingMapValue(const std::string& name) const;
    void ClearLists();

    int tekHead_ = 200, tekEntry_ = 202, torHead_ = 300, torEntry_ = 302;
    std::vector<std::string> headingMap_;
    std::vector<TKamokuCodeRec> accounts_;
    std::string accountsFacility_ = "**";
};
