// hxmetafile emf|wmf: reads a metafile picture on standard input and writes
// its SVG document on standard output (exit status 0), or the reason why not
// in Japanese (exit status 1). It limits itself before it reads anything; the
// print engine bounds its time and its output (print/metafile_child.h).
#include "print/metafile_child.h"
#include "print/metafile_svg.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define HX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef HX_ADDRESS_SANITIZER
// A picture that needs more memory than the limit fails here as it does in
// the program's own build; leaks of the libraries end with the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace {

// The address space this process already holds (the sanitizers reserve much).
rlim_t AddressSpaceNow()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

bool Limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

bool LimitSelf()
{
    return Limit(RLIMIT_AS, AddressSpaceNow() + kMetafileChildMemory, AddressSpaceNow() + kMetafileChildMemory) &&
           Limit(RLIMIT_CPU, kMetafileChildCpuSeconds, kMetafileChildCpuSeconds + 1) && Limit(RLIMIT_CORE, 0, 0) &&
           Limit(RLIMIT_FSIZE, 0, 0);
}

[[noreturn]] void Answer(const std::string& text, int status)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    ::_exit(status);   // no exit handlers: the answer is all
}

// The tests' hook (HX_METAFILE_CHILD_TEST): the child fails as a faulty library would.
void TestHook()
{
    const char* hook = std::getenv("HX_METAFILE_CHILD_TEST");
    if (!hook) return;
    const std::string what = hook;
    if (what == "abort") std::abort();
    if (what == "sleep") ::sleep(3600);
    if (what == "allocate") {
        // twice the limit of address space: only the limit stops it
        void* block = std::malloc(2 * kMetafileChildMemory);
        if (!block) Answer("メモリーが足りません", 1);
        Answer("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!LimitSelf()) Answer(std::string("変換の制限を設定できませんでした（") + std::strerror(errno) + "）", 1);
    const std::string kind = argc == 2 ? argv[1] : "";
    if (kind != "emf" && kind != "wmf") Answer("使い方: hxmetafile emf|wmf < 画像ファイル", 1);
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > kMetafileMaxInput) Answer("画像ファイルが大きすぎます", 1);
    }
    TestHook();
    const MetafileSvg svg = kind == "emf" ? EmfToSvg(bytes) : WmfToSvg(bytes);
    if (!svg.Error.empty()) Answer(svg.Error, 1);
    Answer(svg.Svg, 0);
}
