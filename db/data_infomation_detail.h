#pragma once
// What the source files of the data-set information share (db/data_infomation*.cpp).
#include "db/data_info_rec.h"
#include "db/data_module.h"
#include "platform/firebird/database.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace datainfo {

// The sections of the data information file.
inline const char* const kDatasts = "DATASTS";
inline const char* const kDatainfo = "DATAINFO";

// "major.minor1.minor2" of the record's data version.
inline std::string VersionText(const TDataInfomationRec& rec)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", rec.VerMajor, rec.VerMinor1, rec.VerMinor2);
    return buf;
}

// A transaction started here unless active; only that one is committed.
class QuietCommitTransaction {
public:
    explicit QuietCommitTransaction(platform::fb::Transaction& t) : t_(t) {}
    ~QuietCommitTransaction() { CommitQuietly(); }
    QuietCommitTransaction(const QuietCommitTransaction&) = delete;
    QuietCommitTransaction& operator=(const QuietCommitTransaction&) = delete;
    void Begin()
    {
        if (!t_.InTransaction()) {
            t_.StartTransaction();
            owned_ = true;
        }
    }
    bool Owned() const { return owned_; }
    void Commit()
    {
        if (owned_ && t_.InTransaction()) t_.Commit();
        owned_ = false;
    }
    void CommitQuietly()
    {
        if (!owned_) return;
        owned_ = false;
        try {
            if (t_.InTransaction()) t_.Commit();
        } catch (...) {
            try {
                t_.Rollback();
            } catch (...) {
                t_.ReleaseHandle();
            }
        }
    }

private:
    platform::fb::Transaction& t_;
    bool owned_ = false;
};

// Disconnects the company database (no marks) when it goes out of scope.
class CompanyDisconnect {
public:
    explicit CompanyDisconnect(const std::string& folder) : folder_(folder) {}
    ~CompanyDisconnect()
    {
        try {
            DM->fnAccDatDisconnect(folder_, 0, 0);
        } catch (...) {
        }
    }
    CompanyDisconnect(const CompanyDisconnect&) = delete;
    CompanyDisconnect& operator=(const CompanyDisconnect&) = delete;

private:
    std::string folder_;
};

// While it lives, the release mark of folder's disconnect takes the summary
// the in-use mark of its connect read, instead of reading the company
// database again: for a connect and disconnect with nothing written between.
class ReuseMarkSummary {
public:
    explicit ReuseMarkSummary(const std::string& folder);
    ~ReuseMarkSummary();
    ReuseMarkSummary(const ReuseMarkSummary&) = delete;
    ReuseMarkSummary& operator=(const ReuseMarkSummary&) = delete;
};

}  // namespace datainfo
