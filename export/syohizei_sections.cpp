// The DATA sections and their figures. The rate sections, the refund-detail
// section and the figures that fill them are written by the section writer
// of the intermediate file; until it is part of the program the DATA node
// stays empty and every value text stays empty.
#include "export/syohizei_data_make.h"

void WriteDataSections(TSyohizeiDataMake&, TXmlSaveDoc&, TXmlSaveDoc::TXmlNode) {}

void FillSimplifiedValues(const TaxCalcContext&, TSimplifiedValues&) {}

void FillGeneralValues(const TaxCalcContext&, TGeneralValues&) {}
