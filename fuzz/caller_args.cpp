// The calling program's command-line argument and the version check.
#include "app/caller_contract.h"
#include "fuzz/fuzz_support.h"

// Only EConvertError from the parser counts as an ordinary refusal; any other exception escapes
// and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string arg(fuzz::Text(data, size));
    TCallerArgs args;
    try {
        ParseCallerArgument(arg, args, [] {});
    } catch (const EConvertError&) {
    }
    for (int n = 0; n <= 5; ++n) ArgumentItem(arg, n);
    const std::size_t half = arg.find('\n');
    // Splits at the first newline, so "1\n2\n3" passes "1" and "2\n3"; without one the check is
    // skipped.
    if (half != std::string::npos) CheckVersion(arg.substr(0, half), arg.substr(half + 1));
    return 0;
}
