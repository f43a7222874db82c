// hxdemo [--seed N] [--entries N] APPDATA_DIR [REGISTRY_FILE]
// Creates the demo data root under APPDATA_DIR and prints the journal totals
// per company and tax code.
#include "platform/path_text.h"
#include "tools/demo_data.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::UseUtf8FileNames();   // the engine reads file names in the locale's character set
    std::vector<std::string> args(argv + 1, argv + argc);
    schematool::DemoOptions options;
    try {
        while (args.size() >= 2 && (args[0] == "--seed" || args[0] == "--entries")) {
            if (args[0] == "--seed") options.seed = std::stoull(args[1]);
            else options.entriesPerCompany = std::stoi(args[1]);
            args.erase(args.begin(), args.begin() + 2);
        }
    } catch (const std::exception&) {
        args.clear();
    }
    if (args.empty() || args.size() > 2) {
        std::cerr << "usage: hxdemo [--seed N] [--entries N] APPDATA_DIR [REGISTRY_FILE]\n";
        return 2;
    }
    options.appDataDir = args[0];
    if (args.size() == 2) options.registryFile = args[1];
    try {
        schematool::DemoRoot root = schematool::CreateDemoRoot(options);
        std::cout << schematool::FormatTotals(root);
    } catch (const std::exception& e) {
        std::cerr << "hxdemo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
