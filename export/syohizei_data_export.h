#pragma once
// The consumption-tax export: the export base with the data writer that runs
// the consumption-tax data loader and corrects the transitional flag of BASIC.
#include "export/com_data_export.h"
#include "export/syohizei_calc.h"
#include "tax/tax_calc_context.h"

#include <memory>

// The message of a refused export (code 17).
inline constexpr const char* kSyohizeiNotExportable = "計算対象外のデータ　または　計算条件が選択されました。";

class TSyohizeiDataExport : public TComDataExport {
public:
    // calc: the calculation the loader runs; empty for the data module's.
    TSyohizeiDataExport(int functionId, const std::string& exportFile, std::shared_ptr<ISyohizeiCalc> calc = {});
    ~TSyohizeiDataExport() override;

    // Appends DATA with the figures of both passes and sets
    // KEIKASHOCHIKAZEISHISAN of BASIC; raises EDataExportError code 17 when
    // the period cannot be exported (nothing is added then).
    void WriteDataNode(TXmlSaveDoc& doc) override;

    // The calculation's records as the last run left them.
    TaxCalcContext& CalcContext() { return *ctx_; }

private:
    std::shared_ptr<ISyohizeiCalc> calc_;
    std::unique_ptr<TaxCalcContext> ctx_;
};
