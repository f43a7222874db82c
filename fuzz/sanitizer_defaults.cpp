// Defaults the sanitizer runtimes of the fuzz targets read at start-up.
extern "C" {

// Leaks of libraries that keep their state until the process ends:
// fontconfig's patterns in Qt's font database (print_page), the Firebird
// client and engine and the ICU tables the engine loads (backup_trailer).
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}
