// An ini file read whole (every section, key and value), then written once.
#include "fuzz/fuzz_support.h"
#include "platform/inifile.h"
#include "platform/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::WriteInput("in.ini", fuzz::Text(data, size));
    // The two named errors are normal outcomes for random bytes; another exception would leave the
    // function and count as a crash.
    try {
        platform::IniFile ini(file);
        for (const std::string& section : ini.ReadSections()) {
            ini.ReadSectionValues(section);
            // Each listed key goes through the text, integer and boolean readers, whatever its
            // value looks like.
            for (const std::string& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, "");
                ini.ReadInteger(section, key, 0);
                ini.ReadBool(section, key, false);
            }
        }
        // The non-ASCII value also exercises the encoding on writing.
        ini.WriteString("FUZZ", "Key", "値");
        ini.DeleteKey("FUZZ", "Key");
    } catch (const platform::IniFileError&) {
    } catch (const platform::SjisEncodeError&) {
    }
    return 0;
}
