// Defaults the sanitizer runtimes read at start-up, so that every test binary
// (also when ctest only lists its tests) runs with the same settings.
extern "C" {

// Leaks inside the Firebird library: the client keeps its engine and plugin
// state until the process ends, and the embedded engine loads ICU (libicuuc)
// for its character sets and never frees ICU's tables.
const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n";
}

// intercept_tls_get_addr=0: the leak checker of this compiler's runtime
// tracks the dynamic thread-local blocks of loaded modules and crashes
// ("Tracer caught signal 11") on the entries the Firebird engine's modules
// leave behind, depending on the stack layout of the main thread (the length
// of the arguments). Without the tracking it still checks every heap block.
const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0:strict_string_checks=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}
