// Defaults the sanitizer runtimes read at start-up, so that every test binary
// (also when ctest only lists its tests) runs with the same settings.
extern "C" {

// Leaks inside libraries we do not own: the Firebird client keeps its
// engine and plugin state until the process ends; fontconfig and Qt's
// platform plugins keep caches of their own. The embedded engine loads ICU
// (libicuuc) for its character sets and never frees ICU's tables.
const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n"
           "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libqoffscreen.so\n";
}

const char* __asan_default_options()
{
#ifdef HX_NO_LEAK_CHECK
    return "detect_stack_use_after_return=0:strict_string_checks=1:detect_leaks=0";
#else
    return "detect_stack_use_after_return=0:strict_string_checks=1";
#endif
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}
