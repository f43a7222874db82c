/*
 * Holds the trial-balance codes and line numbers and the cash-flow items for general and medical
 * data. Constant tables feed three shared, changeable ones: InitSisanhyoLayout rewrites the codes
 * and lines, and InitSikinguriTable the items. The two are independent, so a change of data set
 * needs both calls, in either order. ResetSisanhyoTables gives the start state and also runs once
 * during static initialisation.
 */
#include "db/common/sisanhyo_tables.h"

#include <cstdio>

// These three must stay defined above tablesInitialised: objects of one source file are
// constructed in order, and the reset there writes to them.
std::array<std::string, SisanhyoCodeCount> SisanhyoCodes;
std::array<std::int16_t, SisanhyoLineCount> SisanhyoLines{};
std::vector<TSikinguriRec> SikinguriTable;

namespace {

constexpr const char* X = SisanhyoUnusedSlot;

// Slots 0-87 and 142-149: general / medical value (equal where the layouts agree).
struct SlotPair {
    const char* general;
    const char* medical;
};

// The position in the list is the slot number, so a row may be changed but not inserted or moved;
// SisanhyoSlot5880, for instance, expects "5880" at 68. The codes are not sorted and may repeat:
// medical data has "8300" in both slot 82 and slot 83. The layouts differ in slots 72, 73, 75, 78,
// 80, 82 and 84.
constexpr std::array<SlotPair, 88> kHeadSlots = {{
    {"1100", "1100"}, {"1130", "1130"}, {"1180", "1180"}, {"1200", "1200"}, {"1280", "1280"},
    {"1300", "1300"}, {"1310", "1310"}, {"1380", "1380"}, {"1390", "1390"}, {"1400", "1400"},
    {"1410", "1410"}, {"1580", "1580"}, {"1600", "1600"}, {"1680", "1680"}, {"1700", "1700"},
    {"1710", "1710"}, {"1780", "1780"}, {"1790", "1790"}, {"1800", "1800"}, {"1880", "1880"},
    {"1900", "1900"}, {"2100", "2100"}, {"2180", "2180"}, {"2200", "2200"}, {"2280", "2280"},
    {"2300", "2300"}, {"2380", "2380"}, {"2800", "2800"}, {"3100", "3100"}, {"3150", "3150"},
    {"3200", "3200"}, {"3220", "3220"}, {"3270", "3270"}, {"3280", "3280"}, {"3300", "3300"},
    {"3380", "3380"}, {"3320", "3320"}, {"3330", "3330"}, {"3340", "3340"}, {"3400", "3400"},
    {"3410", "3410"}, {"3480", "3480"}, {"3500", "3500"}, {"3580", "3580"}, {"3600", "3600"},
    {"3680", "3680"}, {"3800", "3800"}, {"3900", "3900"}, {"4100", "4100"}, {"4110", "4110"},
    {"4800", "4800"}, {"5100", "5100"}, {"5200", "5200"}, {"5210", "5210"}, {"5250", "5250"},
    {"5300", "5300"}, {"5400", "5400"}, {"5510", "5510"}, {"5520", "5520"}, {"5530", "5530"},
    {"5580", "5580"}, {"5600", "5600"}, {"5680", "5680"}, {"5700", "5700"}, {"5780", "5780"},
    {"5790", "5790"}, {"5810", "5810"}, {"5820", "5820"}, {"5880", "5880"}, {"5900", "5900"},
    {"6100", "6100"}, {"6180", "6180"}, {"6200", "6950"}, {"7100", "7110"}, {"7180", "7180"},
    {"7200", "7210"}, {"7280", "7280"}, {"7300", "7300"}, {"8100", "8110"}, {"8180", "8180"},
    {"8200", "8210"}, {"8280", "8280"}, {"8290", "8300"}, {"8300", "8300"}, {"8400", "9280"},
    {"9900", "9900"}, {"5685", "5685"}, {"5688", "5688"},
}};

// Slots 88-141: medical values; general data uses none of them.
constexpr std::array<const char*, 54> kMedicalSlots = {
    "3450", "3460", "3470", "4115", "4180", "4215", "4280", "4315", "4380", "4480",
    "6110", "6110", "6120", "6180", "6130", "6210", "6180", "6220", "6210", "6230",
    "6280", "6280", "6310", "6310", "6380", "6380", "6410", "6410", "6480", "6480",
    "6510", "6510", "6580", "6580", "6610", "6610", "6680", "6680", "6710", "6710",
    "6780", "6780", "6810", "6810", "6880", "6880", "6900", "6950", "8300", "9280",
    "9380", "9480", "9580", "9600",
};
constexpr int kMedicalFirst = 88;

// The last two slots, 148 and 149, have a code for general data only.
constexpr std::array<SlotPair, 8> kTailSlots = {{
    {"1900", "1900"}, {"2800", "2800"}, {"3800", "3800"}, {"3900", "3900"},
    {"8400", "9600"}, {"7300", "7300"}, {"5510", X}, {"5820", X},
}};
constexpr int kTailFirst = 142;

// 88 + 54 + 8 = 150, and 88 + 54 = 142, so the three blocks fill the slots without gap or overlap.
// Only the declared sizes are checked: a row left out would leave a null pointer, which must not
// be assigned to a string.
static_assert(kHeadSlots.size() + kMedicalSlots.size() + kTailSlots.size() == SisanhyoCodeCount);
static_assert(kMedicalFirst + kMedicalSlots.size() == kTailFirst);

// Printed lines of each layout, numbered from 1 in pair order.
constexpr int kGeneralLines = 45;
constexpr int kMedicalLines = 53;

// Each block has its own flag because the start state mixes the layouts, while InitSisanhyoLayout
// passes one value for all three. Every slot is written on each call, so nothing of an earlier
// data set remains.
void WriteCodes(bool medicalHead, bool medicalBody, bool medicalTail)
{
    for (std::size_t i = 0; i < kHeadSlots.size(); ++i)
        SisanhyoCodes[i] = medicalHead ? kHeadSlots[i].medical : kHeadSlots[i].general;
    for (std::size_t i = 0; i < kMedicalSlots.size(); ++i)
        SisanhyoCodes[kMedicalFirst + i] = medicalBody ? kMedicalSlots[i] : X;
    for (std::size_t i = 0; i < kTailSlots.size(); ++i)
        SisanhyoCodes[kTailFirst + i] = medicalTail ? kTailSlots[i].medical : kTailSlots[i].general;
}

void WriteLines(bool medical)
{
    const int printed = medical ? kMedicalLines : kGeneralLines;
    for (int pair = 0; pair < SisanhyoLineCount / 2; ++pair) {
        // Both entries of a pair get the same number. In general data pair 44 (entries 88 and 89)
        // gets 45 and all pairs from 45 on get 0; in medical data the last number is 53, in
        // entries 104 and 105.
        const auto line = static_cast<std::int16_t>(pair < printed ? pair + 1 : 0);
        SisanhyoLines[2 * pair] = line;
        SisanhyoLines[2 * pair + 1] = line;
    }
}

template <std::size_t N>
std::array<std::string, N> NumberedNames(std::initializer_list<std::pair<const char*, int>> groups)
{
    // N must equal the sum of the counts. A larger sum would write past the array, a smaller one
    // would leave empty names at the end.
    std::array<std::string, N> out;
    std::size_t k = 0;
    for (const auto& [prefix, count] : groups) {
        for (int n = 1; n <= count; ++n) {
            char buf[32];
            // The number has at least two digits and follows the prefix directly: "YOSAN" with 1
            // gives YOSAN01, "YOSAN2" with 1 gives YOSAN201.
            std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
            out[k++] = buf;
        }
    }
    return out;
}

// Exists only for its initialiser, which runs the reset before the tables are first used in normal
// running. Static objects of other source files cannot count on it having run.
const bool tablesInitialised = (ResetSisanhyoTables(), true);

}  // namespace

// Code and position differ: code "11" stands at index 1 and "99" at the end. Names repeat, such as
// "その他の収入", and only the qualifier tells those items apart.
const std::array<TSikinguriRec, 39> SikinguriItemsIppan = {{
    {"0", "－", ""},
    {"11", "現金売上", ""},
    {"12", "売掛金回収", ""},
    {"13", "受取手形期日落", ""},
    {"14", "未収入金", ""},
    {"15", "前受金", ""},
    {"16", "受取利息・配当金", ""},
    {"17", "その他営業外収入", ""},
    {"18", "その他の収入", "（経常収支）"},
    {"19", "現金仕入", ""},
    {"20", "買掛金支払", ""},
    {"21", "支払手形決済", ""},
    {"22", "未払金・未払費用", ""},
    {"23", "前渡金", ""},
    {"24", "材料費", ""},
    {"25", "製造経費", ""},
    {"26", "人件費", ""},
    {"27", "販売費・一般管理費", ""},
    {"28", "支払利息割引料", ""},
    {"29", "その他営業外支出", ""},
    {"30", "その他の支出", "（経常収支）"},
    {"31", "固定資産売却", ""},
    {"32", "その他の収入", "（設備等収支）"},
    {"33", "固定資産購入", ""},
    {"34", "投資等支出", ""},
    {"35", "法人税等", ""},
    {"36", "その他の支出", "（設備等収支）"},
    {"37", "手形割引", ""},
    {"38", "短期借入金", ""},
    {"39", "長期借入金", ""},
    {"40", "定期性預金取崩", ""},
    {"41", "貸付金等回収", ""},
    {"42", "その他の収入", "（財務収支）"},
    {"43", "短期借入金返済", ""},
    {"44", "長期借入金返済", ""},
    {"45", "定期性預金預入", ""},
    {"46", "貸付金等", ""},
    {"47", "その他の支出", "（財務収支）"},
    {"99", "流動性現預金", ""},
}};

// The same code can mean another item here: "18" is "給与費", but "その他の収入" in general data. A code
// therefore has to be read with the table of its own layout.
const std::array<TSikinguriRec, 38> SikinguriItemsIryou = {{
    {"0", "－", ""},
    {"11", "窓口収入", ""},
    {"12", "医業未収金回収", ""},
    {"13", "未収金", ""},
    {"14", "前受金", ""},
    {"15", "受取利息・配当金", ""},
    {"16", "その他医業外収入", ""},
    {"17", "その他の収入", "（経常収支）"},
    {"18", "給与費", ""},
    {"19", "材料費", ""},
    {"20", "委託費", ""},
    {"21", "設備関係費", ""},
    {"22", "研究研修費", ""},
    {"23", "経費", ""},
    {"24", "買掛金支払", ""},
    {"25", "支払手形決済", ""},
    {"26", "未払金・未払費用", ""},
    {"27", "前渡金", ""},
    {"28", "支払利息割引料", ""},
    {"29", "その他医業外支出", ""},
    {"30", "その他の支出", "（経常収支）"},
    {"31", "固定資産売却", ""},
    {"32", "その他の収入", "（設備等収支）"},
    {"33", "固定資産購入", ""},
    {"34", "投資等支出", ""},
    {"35", "その他の支出", "（設備等収支）"},
    {"36", "短期借入金", ""},
    {"37", "長期借入金", ""},
    {"38", "定期性預金取崩", ""},
    {"39", "貸付金等回収", ""},
    {"40", "その他の収入", "（財務収支）"},
    {"41", "短期借入金返済", ""},
    {"42", "長期借入金返済", ""},
    {"43", "定期性預金預入", ""},
    {"44", "貸付金等", ""},
    {"45", "法人税等", ""},
    {"46", "その他の支出", "（財務収支）"},
    {"99", "流動性現預金", ""},
}};

const std::array<const char*, 3> SisanhyoMarks = {"－", "○", "×"};
const std::array<const char*, 3> SisanhyoCostMarks = {"－", "固", "変"};
const std::array<const char*, 2> SisanhyoCodePair = {"5510", "5820"};
// Filled at program start, not at compile time, so static initialisers in other source files may
// find the names still empty.
const std::array<std::string, 45> YosanColumnNames =
    NumberedNames<45>({{"YOSAN", 15}, {"YOSAN2", 15}, {"YOSAN3", 15}});
const std::array<std::string, 32> JissekiColumnNames = NumberedNames<32>({{"JISSEKI", 16}, {"JKUBUN", 16}});
const std::array<const char*, 7> SisanhyoExtraCodes = {"3480", "6950", "7300", "8300", "9280", "9380", "9600"};

// Leaves SikinguriTable alone.
void InitSisanhyoLayout(bool medical)
{
    WriteLines(medical);
    WriteCodes(medical, medical, medical);
}

// References and iterators into SikinguriTable are no longer valid after this call.
void InitSikinguriTable(bool medical)
{
    SikinguriTable.clear();
    if (medical) SikinguriTable.assign(SikinguriItemsIryou.begin(), SikinguriItemsIryou.end());
    else SikinguriTable.assign(SikinguriItemsIppan.begin(), SikinguriItemsIppan.end());
}

void ResetSisanhyoTables()
{
    // Slot 88 holds "3450" after this, where InitSisanhyoLayout(false) would put "****". The start
    // state is thus not the same as the general layout.
    WriteCodes(false, true, false);
    SisanhyoLines.fill(0);
    SikinguriTable.clear();
}
