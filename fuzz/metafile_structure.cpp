// A WMF or EMF picture (the first byte chooses) through the structure checks
// that come before the libraries.
#include "fuzz/fuzz_support.h"
#include "print/metafile_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view picture = fuzz::Text(data + 1, size - 1);
    if (data[0] & 1) EmfStructureFault(picture);
    else WmfStructureFault(picture);
    return 0;
}
