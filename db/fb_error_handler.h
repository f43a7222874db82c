#pragma once
// The shared Firebird error handler: every database operation hands its
// failure here with its own name ("TDM.fnGetAccInfo") and a Japanese message.
// The handler logs the error to ErrFbAccess.log / ErrFbAccess.txt in
// SystemDef.LogFolder, shows the message with the technical detail, ends the
// program on 335544333 and, on a lost network connection (335544721) when the
// caller allows it, reconnects the control and company databases.
#include "platform/dialogs.h"
#include "platform/firebird/fb_error.h"

#include <cstdint>
#include <string>
#include <vector>

using platform::fb::EIBError;

// Restart and lost-connection texts ("\r" is a line break).
extern const char* const kFbRestartText;
extern const char* const kFbConnectionLostText;
extern const char* const kFbSharedDataNote;

// Logs, shows and reacts to one database error (see above). Connection
// routines pass reconnect false. Never throws: an error log that cannot be
// written does not stop the message or the reconnection.
void HandleFbAccessError(const EIBError& e, const std::string& where, const std::string& message, bool reconnect);

// The Japanese explanation of a status code, " " for a code without one.
std::string GetIscErrorText(std::int64_t statusCode, int sqlCode);
std::size_t IscErrorTextCount();

// A message box with a detail block: message, then (when the detail is not
// empty) CR CR "[詳細情報]" CR detail; one OK button. Nothing when both are empty.
void ShowErrorDetail(const std::string& message, const std::string& detail, platform::MsgType type);

// The two lines of a log entry for an error (time stamp now).
std::vector<std::string> FbAccessLogLines(const EIBError& e, const std::string& where);
// Appends the lines to ErrFbAccess.log (created when missing) and makes them
// the whole of ErrFbAccess.txt; Shift-JIS with CR LF. False when a file could
// not be written.
bool LogFbAccessLines(const std::vector<std::string>& lines);
