// Program entry of the linkage program. For now it reads the application
// identity beside the program and reports what it found.
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "platform/folders.h"

#include <cstdio>

int main()
{
    const std::string exe = platform::ProgramFolder() + "/hxrendo";
    const int r = ReadAppInfo(exe, AppInfo);
    if (r != 1) {
        std::fprintf(stderr, "AppInfo.ini beside the program could not be read (result %d)\n", r);
        return 1;
    }
    std::printf("%s: %s, data file %s, %d data-list rows\n", "連動ﾃﾞｰﾀの作成", AppInfo.AppTitle.c_str(),
                AppInfo.DataFile.c_str(), AppInfo.DataListCnt);
    return 0;
}
