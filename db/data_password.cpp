/*
 * Turns the data password into its stored scrambled form and back. Both directions use the same
 * key and the same two lengths, so a change to one side must be made in the other.
 */
#include "db/data_password.h"

#include "db/common/scrambler.h"

#include <cstdlib>

std::string DataPasswordScramblerKey()
{
    // Read on each call; nothing is cached.
    const char* v = std::getenv("HX_DATA_PASSWORD_KEY");
    return (v && *v) ? std::string(v) : std::string(DataPasswordKeyDefault);
}

bool DecodeDataPasswordV2(const std::string& stored, std::string& password)
{
    // Cleared first, so a false return leaves the caller no old password.
    password.clear();
    if (stored.empty()) return true;
    for (char c : stored)
        if (EasyEncodeAlphabet.find(c) == std::string_view::npos) return false;
    TEasyEncodeInfo info;
    info.Key = DataPasswordScramblerKey();
    InitEasyEncodeInfo(info);
    info.TargetLen = DataPasswordCodedLength;
    info.OrigLen = DataPasswordCodedLength;
    info.Coded = stored;
    if (!EasyDecode(info) || info.Plain.empty()) return false;
    password = info.Plain;
    return true;
}

std::string EncodeDataPasswordV2(const std::string& password)
{
    TEasyEncodeInfo info;
    info.Key = DataPasswordScramblerKey();
    InitEasyEncodeInfo(info);
    info.TargetLen = DataPasswordCodedLength;
    info.OrigLen = DataPasswordCodedLength;
    info.Plain = password;
    EasyEncode(info);
    return info.Coded;
}
