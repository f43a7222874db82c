#pragma once
// The relay server's FTP account and its ten slots as the server-information
// answer delivers them (the communication form's FServerInfo).
#include <array>
#include <string>

struct RelaySlotInfo {
    std::string SlotLabel;                 // the slot line's value (kept, not shown)
    std::string DataName;                  // empty: an empty slot
    std::string Nendo;
    std::string KishuText, KishuShow;      // "YYYY/MM/DD hh:mm" and its display form
    std::string KimatuText, KimatuShow;
    std::string SendTime, SendShow;
    std::string SendStamp;                 // cloud-share areas: "YYYY/MM/DD hh:mm:ss"
    std::string RecvTime, RecvShow;        // RecvShow "-" when no receive counts
    std::string DataPassword;
    std::string VersionCode;               // "MMmm" of the package's data version
    std::string ShareState;                // cloud-share areas: "1" shared and free, "2" in use
};

struct RelayServerInfo {
    std::string FtpHost;
    std::string FtpPassword;                // the FTP user is the communication ID
    std::array<RelaySlotInfo, 10> Slots;    // index i is slot i+1 on the server
};
