// A received LHA archive: the header check, the full check and the extraction.
#include "fuzz/fuzz_support.h"
#include "platform/archive/lha_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string archive = fuzz::WriteInput("in.lzh", fuzz::Text(data, size));
    platform::UnlhaCheckArchive(archive, 0);
    platform::UnlhaCheckArchive(archive, 2);
    platform::LhaExtract(archive, fuzz::FreshFolder("out"), 1 << 20);
    return 0;
}
