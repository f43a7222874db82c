/*
 * Fills the start-up settings and creates the program's one shared block from them; fields not set
 * here keep the zero, false or empty value of their declaration.
 */
#include "print/model/kvx_def.h"

const char* const KestraneVersion = "VCL.2.5";

TPKVXDEF KvxDefaults()
{
    TPKVXDEF d;
    d.PrinterNum = -1;
    d.VRatio = 1000;
    d.HRatio = 1000;
    d.PaperName = "A4";
    d.BinNum = 7;
    d.NetColor1 = kNetColorDefault;
    d.NetColor2 = kNetColorDefault;
    d.OcrGreen = kOcrGreen;
    d.OcrBlue = kOcrBlue;
    d.OcrBrown = kOcrBrown;
    d.OcrPink = kOcrPink;
    d.OcrOrange = kOcrOrange;
    d.OcrViolet = kOcrViolet;
    d.OcrPurple = kOcrPurple;
    d.PrintFom = true;
    d.PrnDlg = true;
    d.Zoom = 10;
    d.CurrentPage = true;
    d.ModeSw = true;
    d.PaperLength = 2970;
    d.PaperWidth = 2100;
    d.Scale = 100;
    d.Copies = 1;
    d.PrintQuality = -4;
    d.Duplex = 1;
    d.Permit = true;
    d.PageBango.Alignment = taRightJustify;
    d.PageBango.FontName = "ＭＳ 明朝";
    d.PageBango.FontSize = 10;
    d.PageBango.Format = "(%d/%d)";
    return d;
}

// Filled during static initialisation, so an initialiser in another source file may run before it
// is filled.
TPKVXDEF KvxDef = KvxDefaults();
