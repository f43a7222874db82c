#pragma once
// The data communication form and the communication settings form as the
// data-selection dialog and the wizard reach them: the cloud-share
// operations. The relay-server communication is not part of this build yet;
// every operation reports that to the user and answers failure, so that its
// callers take their failure path and nothing is changed.
#include "ui/form_class_registry.h"
#include "ui/sdi.h"

#include <string>
#include <vector>

// The text every cloud-share operation of this build shows.
extern const char* const kCloudShareUnavailableText;

class TfmDataTusin : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfmDataTusin(QWidget* owner = nullptr);

    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // Check-out from the cloud-share area into the folder Path; 0 when done,
    // 1 to 9 on failure (reported here).
    int CloudShareReceive(const std::string& path, int flag, int mode);
    // Check-in of the folder Path back to its area.
    int CloudShareSend(const std::string& path, const std::string& text, int flag);
    int RegisterCloudShare(const std::string& path);
    // Receives into the work folder's "receive" subfolder (ReceiveWorkPath).
    int CloudShareReceiveWork(const std::string& path, int flag);
    std::string ReceiveWorkPath;

    // The failure code of this build's operations.
    static constexpr int kNotAvailable = 9;
};

class TfrmTusinSettei : public TBSDI, public IProcessForm {
    Q_OBJECT
public:
    explicit TfrmTusinSettei(QWidget* owner = nullptr);

    int Execute(bool modal) override;
    void SetParams(const std::vector<std::string>& params) override;

    // The settings in cloud-share mode for the data set of Path; false when
    // they were not run (reported here).
    bool ExecuteCloudShare(const std::string& path);
    int CloudLineNo = 0;      // chosen cloud-share area, 0 when not used
    int CloudAreaEmpty = 0;   // 1: the chosen area holds no data set yet
};

// Registers both forms under "RvDataTusin" and "RvTusinSettei" (again: no effect).
void RegisterTusinForms();
