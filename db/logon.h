#pragma once
// The operator logon without its window: the dialog "ログイン" (ui/logon_box.h)
// holds one TLogonLogic and hands it the typed code and password. The logon
// reads the connection settings of the chosen mode from the data-server
// settings file, connects the control database, asks the procedure
// LOGONUSERTEST to check the operator and register the logon, and fills the
// operator's entries of SystemDef.
//
// The password typed is sent to the procedure as typed and goes nowhere
// else: it is never logged, shown or kept after the call.
#include <string>

enum class TLogonFocus { None, OpCode, Password };

struct TLogonOkResult {
    int ModalResult = 0;                  // platform::mrOk logged on, mrCancel failed for good, 0 stay open
    TLogonFocus Focus = TLogonFocus::None; // where the focus goes when the dialog stays open
};

class TLogonLogic {
public:
    // Creation: reads the last connection mode of the settings file and
    // selects the client radio for any mode but 0 (which sets ConnectMode).
    void Create();

    // The mode radios: ConnectMode becomes 1 for the client radio, else 0
    // (a ConnectMode of 2 stays).
    void SelectMode(bool client);
    bool ClientSelected() const { return client_; }
    bool ServerSetteiEnabled() const { return client_; }
    // 2 when ConnectMode is 2; else 1 when the client radio is selected; else 0.
    int GetConnectMode() const;

    // OK of the operator mode.
    TLogonOkResult OKBtnClick(const std::string& opCodeText, const std::string& password);
    // Reconnects the control database; a failure shows the advice and gives false.
    bool ConnectSysDataBase();
    // OPNAME and JIMUSHO, MYNUMBER_ADM and SHONIN of the logged-on operator
    // into SystemDef; failures are silent.
    void GetOperatorInfo();
    void GetOperatorKengen();

    // The password-confirmation mode of run modes 1 to 3: the fixed login
    // code (1 in run modes 1 and 2, 2 in run mode 3).
    static int FixedLoginCode();
    TLogonOkResult PasswordOKBtnClick(const std::string& password);
    // Whether the fixed operator has a password (its value is kept only in
    // RegisteredPassword for the change dialog's check). False on failure.
    bool GetEntryPassword();
    bool PasswordRegistered() const { return registered_; }
    const std::string& RegisteredPassword() const { return registeredPassword_; }
    // Stores a new password of the fixed operator (update or insert).
    bool UpdatePassword(const std::string& newPassword);

    // The code typed as a number, 0 when it is not one.
    static int CodeValue(const std::string& text);

private:
    // Runs LOGONUSERTEST; NUM, LOGINCODE and JOBLEVEL. False when the
    // password cannot be sent (then it cannot match any stored one).
    bool RunLogonTest(int opCode, int appVersion, const std::string& password, int& num, int& loginCode,
                      int& jobLevel);

    bool client_ = false;
    bool heldHere_ = false;   // the last refusal: another instance of this computer holds the operator
    bool registered_ = false;
    std::string registeredPassword_;
};

extern const char* const kLogonWrongCode;
extern const char* const kLogonAlreadyLoggedOn;
