#pragma once
// The program's environment set-up, without a window: the application
// identity copied into the framework's globals, the folders, the database
// defaults and the [LOCAL] section of the data-server settings file.
#include "db/common/accrecord.h"

#include <functional>
#include <stdexcept>
#include <string>

// A failure of the set-up, carrying the message to show.
class EInitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the values of AppInfo (read from AppInfo.ini) into the typed
// constants of the framework; the template backup names come from the
// DataInitFile pattern with 11, 21, 22, 23 and 31 (24 keeps its built-in
// name); in editions 1 and 2 the last three default colours change.
void CopyAppInfo();

// The pattern's first "%d" replaced by the number; any other "%" stays as it
// is (the pattern comes from a file and is never used as a format).
std::string FormatDataInitFile(const std::string& pattern, int kind);

// Metrics of the display that the form measures.
struct TDisplayMetrics {
    int MenuHeight = 0;
    int FrameHeight = 0;
    int CaptionHeight = 0;
};

// Fills SystemDef with folders, names and defaults and reads [LOCAL] of the
// settings file (ReadLocalSettings); writeDefaultSettings writes a default
// file. Throws EInitError with the message to show.
void SetupEnvironment(const TDisplayMetrics& metrics, const TFontSpec& formFont,
                      const std::function<bool()>& writeDefaultSettings);

// Step of the set-up: reads [LOCAL] of SystemDef.IniFileName into the
// globals, writing the default file first when the file is missing and again
// when [LOCAL] is empty. HOSTNAME, GOGLOBAL and GROUP (upper-cased, "YES" is
// on), SYSDIR as spelt with "\" as "/", USER upper-cased, PASSWORD
// lower-cased; a missing key gives an empty value.
void ReadLocalSettings(const std::function<bool()>& writeDefaultSettings);

// The application's name, shown in the title and in "%sを終了します。" messages.
inline constexpr const char* ApplicationName = "Marvoli連動コンポーネント";

// "%s" of a message replaced by the application caption; by ApplicationName
// while the caption is still empty (early in the start-up).
std::string WithCaption(const std::string& text, const std::string& caption);
