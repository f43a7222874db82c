// hxschema [--schema-dir DIR] control|company|fileman PATH
// Creates an empty database of the kind at PATH from the schema files.
#include "platform/path_text.h"
#include "tools/schema_tool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::UseUtf8FileNames();   // the engine reads file names in the locale's character set
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string schemaDir = schematool::DefaultSchemaDir();
    if (args.size() >= 2 && args[0] == "--schema-dir") {
        schemaDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        std::cerr << "usage: hxschema [--schema-dir DIR] control|company|fileman PATH\n";
        return 2;
    }
    try {
        schematool::CreateDatabase(schematool::ParseDbKind(args[0]), args[1], schemaDir);
    } catch (const std::exception& e) {
        std::cerr << "hxschema: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
