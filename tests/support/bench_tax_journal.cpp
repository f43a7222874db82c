/*
 * Fills a company database with a reproducible journal for the tax benchmarks. Two numbered helper
 * tables of tax codes and accounts are loaded first; then a single server-side block loops over
 * the entries and derives each field from the entry number by MOD, so equal arguments give equal
 * data. The order matters: the insert trigger is off only during the load, and the index
 * statistics are renewed once the rows are in.
 */
#include "tests/support/bench_support.h"

#include "tax/tax_era.h"

#include <utility>

namespace hxbench {

void PopulateTaxJournal(platform::fb::Database& db, int entries, const TaxJournalOptions& options)
{
    // The running totals are not what is measured: the load goes without them.
    Exec(db, "ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
    // N runs from 0 without gaps in both helper tables, so that MOD(I, count) always hits a row.
    // They are committed before the block that reads them is compiled.
    Exec(db, "CREATE TABLE BENCH_CODES (N INTEGER NOT NULL PRIMARY KEY, CODE INTEGER, DC INTEGER)");
    Exec(db, "CREATE TABLE BENCH_ACCOUNTS (N INTEGER NOT NULL PRIMARY KEY, KCODE VARCHAR(6) CHARACTER SET ASCII)");

    // Every tax code of the category table, with a natural side by its family.
    int codes = 0;
    for (int code = 0; code <= 999; ++code) {
        if (TaxCodeToCategory(code) == 0) continue;
        // For example, code 511 gets side 1, one below 500 gets 3, and 810 gets 0.
        const int dc = code < 500 ? 3 : code < 800 ? 1 : 0;
        Exec(db, "INSERT INTO BENCH_CODES VALUES (" + std::to_string(codes++) + ", " + std::to_string(code) + ", " +
                     std::to_string(dc) + ")");
    }
    // Accounts over the groups of the refund lines and a few others.
    const std::vector<std::pair<const char*, int>> groups = {
        {"1100", 1}, {"1480", 1}, {"1600", 1}, {"1850", 1}, {"3480", 2}, {"4100", 2}, {"5510", 1},
        {"5520", 1}, {"6150", 1}, {"7100", 2}, {"7250", 1}, {"8200", 1}, {"9100", 2}};
    int accounts = 0;
    for (const auto& [group, dac] : groups) {
        for (int k = 0; k < 4; ++k) {
            // The group's last digit is replaced by k, so 1480 yields accounts 1480 to 1483; 13
            // groups give 52 accounts.
            const std::string kcode = std::string(group).substr(0, 3) + std::to_string(k);
            Exec(db, "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, DAC) VALUES ('" + kcode + "', '" + kcode +
                         "', '" + group + "', " + std::to_string(dac) + ")");
            Exec(db, "INSERT INTO BENCH_ACCOUNTS VALUES (" + std::to_string(accounts++) + ", '" + kcode + "')");
        }
    }

    // Both rows of every entry, written by the server: rate keys 0 .. 4 with
    // their rates, hand-entered and computed tax, linked rows, a few deleted.
    const std::string importsAtCurrentRate =
        options.importsAtCurrentRate
            ? "    IF (R IN (1, 2) AND C IN (521,522,523,721,722,723,571,572,573,771,772,773)) THEN R = 0;\n"
            : "";
    // Entry 8 gets rows 15 and 16, rate key 3, so 8 %, net 8 x 37 = 296, tax 23.68 and the date
    // 2020-04-09. Its accounts are number 8 and (8 x 7 + 3) mod 52 = 7; the two never coincide, as
    // 6 x I + 3 is odd and 52 is even. The optional import rule stands between R and RIT, so the
    // rate follows the changed key.
    const std::string block =
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 1; DECLARE C INTEGER; DECLARE DC INTEGER; DECLARE K1 VARCHAR(6); "
        "DECLARE K2 VARCHAR(6); DECLARE R INTEGER; DECLARE RIT NUMERIC(16,4); DECLARE NUK NUMERIC(16,4); "
        "DECLARE D DATE;\n"
        "BEGIN\n"
        "  WHILE (I <= " + std::to_string(entries) + ") DO BEGIN\n"
        "    SELECT CODE, DC FROM BENCH_CODES WHERE N = MOD(:I, " + std::to_string(codes) + ") INTO :C, :DC;\n"
        "    SELECT KCODE FROM BENCH_ACCOUNTS WHERE N = MOD(:I, " + std::to_string(accounts) + ") INTO :K1;\n"
        "    SELECT KCODE FROM BENCH_ACCOUNTS WHERE N = MOD(:I * 7 + 3, " + std::to_string(accounts) + ") INTO :K2;\n"
        "    R = MOD(:I, 5);\n" + importsAtCurrentRate +
        "    RIT = DECODE(R, 0, 10, 1, 3, 2, 5, 3, 8, 8);\n"
        "    NUK = MOD(:I * 37, 100000)" + (options.halfYenAmounts ? " + 0.5" : "") + ";\n"
        "    D = DATEADD(MOD(:I, 365) DAY TO DATE '2020-04-01');\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT, R_KCODE,\n"
        "      AUTCALCU, OLDRATE, TEKTEXT)\n"
        "    VALUES (2 * :I - 1, :I, IIF(MOD(:I, 97) = 0, 1, 0), 1, :D, :K1, :C, :DC, :NUK, :NUK * :RIT / 100, :RIT,\n"
        "      :K2, MOD(:I, 3), :R, 'bench entry ' || :I);\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT, R_KCODE,\n"
        "      AUTCALCU, OLDRATE, TEKTEXT)\n"
        "    VALUES (2 * :I, :I, IIF(MOD(:I, 97) = 0, 1, 0), 2, :D, :K2, :C, :DC, :NUK, :NUK * :RIT / 100, :RIT,\n"
        "      :K1, MOD(:I, 3), :R, 'bench entry ' || :I);\n"
        "    INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (2 * :I - 1, :I, IIF(MOD(:I, 11) = 0, 9, 0));\n"
        "    INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (2 * :I, :I, IIF(MOD(:I, 11) = 0, 9, 0));\n"
        "    I = I + 1;\n"
        "  END\n"
        "END";
    // Parameter checking is off because :I, :C and the like are variables of the block, not
    // parameters to bind.
    Exec(db, block, false);
    Exec(db, "ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
    // Firebird does not refresh index selectivity by itself as rows arrive, and the optimizer
    // would otherwise plan with the figures from before the load.
    Exec(db, "SET STATISTICS INDEX SIWAKE_HIZUKE");
}

}  // namespace hxbench
