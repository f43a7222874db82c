#pragma once
// A data set's cloud-share area number (ACCDEF1.CLOUD_LINE) in its company
// database, mirrored for local data in [DATAINFO] CLOUD_SHARE of its data
// information file. Data versions up to 11.0.0 have no such setting.
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <memory>
#include <string>

class TCloudShareIO {
public:
    TCloudShareIO();
    ~TCloudShareIO();
    TCloudShareIO(const TCloudShareIO&) = delete;
    TCloudShareIO& operator=(const TCloudShareIO&) = delete;

    // True on success. A data set not connected is connected for the call
    // and disconnected again.
    bool SetSetting(const std::string& host, const std::string& path, int line);
    bool ClearSetting(const std::string& host, const std::string& path) { return SetSetting(host, path, 0); }
    // The area number; 0 when there is none, the version has none, or on failure.
    int GetSetting(const std::string& host, const std::string& path);

    platform::fb::Transaction& Transaction() { return transaction_; }

private:
    // Runs body (which reads or writes) around the connection, version and
    // transaction rules; failMessage is reported when the call owns the transaction.
    template <typename F>
    bool Run(const std::string& host, const std::string& path, const char* failMessage, F body);
    std::string DataVersion();

    platform::fb::Transaction transaction_;
    std::unique_ptr<platform::fb::Query> query_;
};
