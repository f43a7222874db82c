#pragma once
// The built-in shape of the trial balance and of the cash-flow statement:
// the summary account codes of the trial-balance slots, the layout's line
// numbers and the cash-flow items, each for general data or for the
// medical-corporation layout. Set up once per connected data set.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A slot the layout does not use.
inline constexpr const char* SisanhyoUnusedSlot = "****";

constexpr int SisanhyoCodeCount = 150;
constexpr int SisanhyoLineCount = 230;   // 115 pairs

// Summary account codes by slot (0-149). Before any set-up the slots hold
// the general values for 0-87 and 142-149 and the medical values for 88-141.
extern std::array<std::string, SisanhyoCodeCount> SisanhyoCodes;
// Line numbers of the layout (0: a line the layout does not print).
extern std::array<std::int16_t, SisanhyoLineCount> SisanhyoLines;

// Slots the company reader takes the summary names of.
inline constexpr int SisanhyoSlot5880 = 68;
inline constexpr int SisanhyoSlot5580 = 60;
inline constexpr int SisanhyoSlot5680 = 62;
inline constexpr int SisanhyoSlot5780 = 64;
inline constexpr int SisanhyoSlot5790 = 65;
inline constexpr int SisanhyoSlot5688 = 87;

// One cash-flow item.
struct TSikinguriRec {
    std::string Code;
    std::string Name;
    std::string Qualifier;   // empty, or the section in full-width brackets
};

extern const std::array<TSikinguriRec, 39> SikinguriItemsIppan;   // general data
extern const std::array<TSikinguriRec, 38> SikinguriItemsIryou;   // medical layout
extern std::vector<TSikinguriRec> SikinguriTable;

// Writes the layout's line table and code slots for medical or general data;
// may be repeated for another data set.
void InitSisanhyoLayout(bool medical);
// Replaces SikinguriTable with the 38 medical or the 39 general items.
void InitSikinguriTable(bool medical);
// Puts the tables back to their start values (program start, tests).
void ResetSisanhyoTables();

// Further constant tables of the framework's layouts (no reader here).
extern const std::array<const char*, 3> SisanhyoMarks;        // "－", "○", "×"
extern const std::array<const char*, 3> SisanhyoCostMarks;    // "－", "固", "変"
extern const std::array<const char*, 2> SisanhyoCodePair;     // "5510", "5820"
extern const std::array<std::string, 45> YosanColumnNames;    // YOSAN01-15, YOSAN201-215, YOSAN301-315
extern const std::array<std::string, 32> JissekiColumnNames;  // JISSEKI01-16, JKUBUN01-16
extern const std::array<const char*, 7> SisanhyoExtraCodes;   // "3480", "6950", "7300", "8300", "9280", "9380", "9600"
