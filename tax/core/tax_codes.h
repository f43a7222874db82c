#pragma once
// The three-digit tax codes of journal rows: their attributes, the folding of
// codes for the company's taxation method, and the checks that an entry's
// code fits its account. The checks return True when the entry may be stored;
// on False the message holds the text to show. A check that passes may leave
// the message as it was, so callers clear it first.
#include "platform/datetime.h"

#include <string>

// Width of a tax-code label in Shift-JIS bytes.
inline constexpr std::size_t TaxCodeLabelBytes = 24;

// Rewrites a code for the company's taxation method (AccInf.TAXKANNI):
// simplified taxation adds the default business type to 110, 310, 610, 630;
// general taxation folds the business-type codes back to them.
void NormalizeTaxCode(int& taxCode);

// Attributes of a code. Unknown codes give False, group "Error" padded to 20
// characters, label " ", BizKind 9, TaxKind 0, TaxDC 0. Labels come padded
// with half-width blanks to 24 Shift-JIS bytes.
bool GetTaxCodeInfo(int taxCode, std::string& group, std::string& label, int& bizKind, int& taxKind, int& taxDC);

// The code fits the account (input-tax, output-tax or any other account).
bool CheckTaxCodeAccount(std::string& message, const std::string& accountCode, int taxCode);
// On either tax account the counter side must carry 810 or 910; otherwise
// the counter code becomes 810 and the check fails.
bool CheckTaxAccountPair(std::string& message, const std::string& accountCode, int& counterTaxCode);
// The sundry account takes only 810 or 910; otherwise the code becomes 810.
bool CheckSundryTaxCode(std::string& message, const std::string& accountCode, int& taxCode);
// 551-553 and 581-583.
bool IsSpecifiedPurchaseCode(int taxCode);
// Specified-purchase codes: not before 2015-10-01, and not at 3 %, 5 % or
// reduced 8 % (the rate refusal wins over the date refusal).
bool CheckSpecifiedPurchaseCode(std::string& message, int taxCode, int rateKey, TDateTime date);

// Shows the message a check left: nothing when it is empty, an error box when
// the check failed, a warning when it passed with a note.
void ShowTaxCheckMessage(const std::string& message, bool passed);
