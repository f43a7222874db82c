#pragma once
// The printed data list's tests: the print engine set up over a fake printer
// and the given print entries, the list's rows made from a count.
#include "dataselect/forms/pr_data_list.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "print/model/engine_state.h"
#include "print/model/kvx_def.h"
#include "tests/print/fake_printer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <string>

template <class Entries>
class DataListFixture : public ::testing::Test {
protected:
    hxtest::TempDir dir{"datalist"};
    hxtest::ScopedEnv docs{"HX_DOCUMENTS_DIR", dir.Path()};
    FakePrinterSystem printers;
    Entries entries;
    FontFamilies fonts;   // none: the engine's fallback

    void SetUp() override
    {
        ResetAccRecordGlobals();
        SystemDef.WinTempFolder = dir.Path();
        SystemDef.DataRootFolder = "/srv/HX";
        KvxDef = KvxDefaults();
        InitEngineState(printers, fonts, &entries);
    }
    void TearDown() override
    {
        ResetEngineState();
        KvxDef = KvxDefaults();
        ResetAccRecordGlobals();
    }
    // Rows 1..count; extra is put into every data name and folder.
    static void AddRows(TPrDataList& list, int count, const std::string& extra = "")
    {
        TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
        for (int i = 1; i <= count; ++i) {
            TDataSentakuRec r;
            r.REC = i;
            r.DispName = r.ENTTEXT = "会社" + std::to_string(i) + extra;
            r.NENDO = 3;
            r.KikanText = "2019/04/01～2020/03/31";
            r.PASNAME = "/SRV/hx/data/" + FormatText("%.4d", i) + extra;
            list.Rows.push_back(r);
            list.DispIndex.push_back(i - 1);
        }
    }
};
