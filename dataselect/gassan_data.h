#pragma once
// Combined data sets (kinds 1 and 2) and their distributed input children
// (kind 10): the children's list, the making of a new child from a copy of
// the parent's company database, and the parent's combined-kind settings.
//
// Children are the numbered sub-folders of the parent's data folder, taken
// in name order so that their positions are the same on every machine.
// Paths use "/" and are compared as spelt.
#include "dataselect/data_sentaku.h"
#include "db/data_info_rec.h"
#include "db/data_infomation.h"

#include <stdexcept>
#include <string>
#include <vector>

// The parent as the child list was last built.
struct TGassanDataRec {
    int ParentRec = 0;      // REC of the parent's data-list row
    int Reserved = 0;       // always 0
    std::string ParentPath;
    int SitenMode = 0;      // AccInf.SITEN of the parent; non-zero: children named after facility codes
    int ChildCount = 0;     // AccInf.GassanDataCount, or the number of facilities in facility mode
};

struct TGassanChildDataRec {
    int ParentRec = 0;
    int RowNo = 0;          // ROWNO among the parent's child rows (1-based)
    std::string Code;       // two-digit facility code in facility mode, else empty
    std::string Path;
};
using TGassanChildDataArray = std::vector<TGassanChildDataRec>;

// Raised when no further child folder name is free.
class EGassanDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TGassanDataCtl {
public:
    TGassanDataCtl();
    TGassanDataCtl(const TGassanDataCtl&) = delete;
    TGassanDataCtl& operator=(const TGassanDataCtl&) = delete;

    bool Active() const { return active_; }
    const std::string& DataPath() const { return dataPath_; }
    int ParentRec() const { return parentRec_; }

    // A new value makes the list inactive; the path is kept without a trailing "/".
    void SetDataPath(const std::string& path);
    void SetParentRec(int rec);
    // True (re)builds the child list, also when it was active already.
    void SetActive(bool value);
    // Stand-alone mode only: the parent's children from its folders and child rows.
    void BuildChildList(TGassanDataRec& gassanData);

    int IndexOfChildPath(const std::string& path) const;
    // increment plus the greatest RowNo; increment - 1 without children.
    int NextChildNumber(int increment) const;
    // The next free numeric name ("001" to "999") under folder; empty when the
    // folder is missing. Throws EGassanDataError past "999".
    void NextFolderName(const std::string& folder, int increment, std::string& name) const;
    // Adds one child (an empty name asks for the next free folder; in facility
    // mode the name is the facility code). False when nothing was added.
    bool AddChildData(const std::string& folderName);
    // Empties the copied company database in ChildPath for input. A failure is
    // reported (when this routine started the transaction) and passed on.
    void AccDataSyokika();
    // Writes the combined kind and the child count into the parent's settings
    // and its data-list row.
    void SetGassanSettings(int kind, int count);

    std::string ChildPath;        // the child being added
    std::string FacilityCode;     // its facility code while it is added
    int NetDrive = 0;             // NETDRIVE of the parent's row
    std::string NetPasName;       // the parent's PASNAME when NetDrive is 1
    TGassanDataRec GassanData;
    TGassanChildDataArray Children;
    TDataSentakuListCtl ListCtl;
    TDataInfomation DataInfo;
    TDataListRec WorkListRec;
    TDataInfomationRec WorkInfoRec;

private:
    bool active_ = false;
    std::string dataPath_;
    int parentRec_ = 0;
};
