// One instance of the program's logon, for the tests that run several on one
// computer: logon_child <settings file> <computer name> <runtime folder>
// Each gets a runtime folder (and so an engine root folder) of its own, as
// two copies of the program do. Commands on stdin, one a line:
//   logon   operator 10 with password "pw"; answers "<modal result> <messages>"
//   end     the program's end: the operator's logon record is deleted; "ended"
// Message lines are joined by "|".
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/logon.h"
#include "platform/dialogs.h"
#include "tests/support/recording_dialog_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string OneLine(const std::vector<std::string>& texts)
{
    std::string line;
    for (const std::string& t : texts) line += (line.empty() ? "" : "|") + t;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = '|';
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    ::unsetenv("FIREBIRD");
    ::unsetenv("HX_FIREBIRD_ROOT");
    ::setenv("HX_RUNTIME_DIR", argv[3], 1);
    SystemDef.IniFileName = argv[1];
    SystemDef.ComputerName = argv[2];
    SystemDef.GroupId = 10000;
    SystemDef.LogFolder = std::filesystem::path(argv[1]).parent_path().string();
    SystemDef.AppCaption = "連動ﾃﾞｰﾀの作成";
    auto texts = std::make_shared<RecordingDialogHost>();
    platform::SetDialogHost(texts);
    CreateDataModule();
    TLogonLogic logon;
    logon.Create();
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "logon") {
            texts->shown.clear();
            const TLogonOkResult r = logon.OKBtnClick("10", "pw");
            std::cout << r.ModalResult << " " << OneLine(texts->shown) << std::endl;
        } else if (command == "end") {
            // The operator's code as the wizard keeps it, whether this instance got through or not.
            SystemDef.OpCode = SystemDef.GroupId * 10000 + 10;
            DM->DeleteLogonInfo();
            std::cout << "ended" << std::endl;
            break;
        }
    }
    FreeDataModule();
    return 0;
}
