#pragma once
// The information of one data set: its data information file ([DATASTS] and
// [DATAINFO]) or, in the server modes, its data-list row.
#include <cstdint>
#include <string>

struct TDataInfomationRec {
    std::uint8_t Status = 1;         // data-set state (STATUS); 1 free
    std::int32_t OpCode = 0;         // holder of the state (group x 10000 + login code)
    std::string OpName;
    std::uint8_t ShareStatus = 1;    // 1 at home on the server, 2 taken out
    std::int32_t ShareOpCode = 0;
    std::string ShareOpName;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    std::string DataListName;
    std::string Code;
    std::int32_t DataKbn = 0;
    std::int32_t CodeKbn = 0;
    std::string Shougou;
    std::string Kana;
    std::int32_t Nendo = 0;
    std::string Kishu;               // "yyyy/mm/dd"
    std::string Kimatu;              // "yyyy/mm/dd"
    std::int32_t Tanto = 0;
    std::int32_t Siten = 0;
    std::int32_t SitenCnt = 0;
    std::int32_t Bumon = 0;
    std::int32_t BumonCnt = 0;
    std::int32_t Siwake = 0;
    std::int32_t TotalSiwake = 0;
    std::int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::string VerText;
    std::uint8_t GassanKbn = 0;
    std::int32_t UseMyNumber = 0;
    std::uint8_t CloudShare = 0;
};
