#pragma once
// The base of the export's data loaders: the chosen period as cells of the
// period panel and the company's tax settings, set by the export before a run.
class TZaimuDataLoad {
public:
    TZaimuDataLoad() = default;
    virtual ~TZaimuDataLoad() = default;
    TZaimuDataLoad(const TZaimuDataLoad&) = delete;
    TZaimuDataLoad& operator=(const TZaimuDataLoad&) = delete;

    int Stno = 0;     // first cell of the period
    int Edno = 15;    // last cell of the period
    int LastNo = 15;  // last cell of the period panel
    int TaxDefuh = 0;
    int TaxKanni = 0;
    int TaxJigyou = 0;
    int CalcMethod = 0;
};
