#pragma once
// How the wizard form reaches the choice of the company data set and the
// close-down around it: the data-selection dialog, the connection of the
// company database, the shared and cloud-share copies, the checks of rights
// and version, and, when the form closes, the release of the data set.
class TForm1;

class IDataSetChooser {
public:
    virtual ~IDataSetChooser() = default;
    // Page 2's button. True when a data set is chosen: SystemDef.DataDir and
    // SystemDef.HostName name it and AccInf holds the company's settings; the
    // chooser keeps form.DataConnected, form.PreviousDataPath and
    // form.DataChosen up to date.
    virtual bool SelectDataSet(TForm1& form) = 0;
    // Disconnects the company database when the wizard connected it (the
    // data set marked free) and clears form.DataConnected.
    virtual void ReleaseConnection(TForm1& form) = 0;
    // Runs whenever the form closes: copies sent back, data set released.
    virtual void CloseDown(TForm1& form) = 0;
};
