/*
 * Supplies the relay settings from environment variables, with built-in defaults for unset or
 * empty ones, and keeps the installation serial in a file. Nothing is cached, so each call reads
 * the environment or the file again. InstallSerial prefers the environment; otherwise
 * LoadOrMakeInstallSerial reads the file, and if that gives no valid value it makes a serial,
 * tries to place it without overwriting, and reads again if another program was first.
 */
#include "comm/relay/relay_settings.h"

#include "db/common/accrecord.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/system_error_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace relay {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool ValidSerial(const std::string& s)
{
    if (s.empty() || s.size() > 64) return false;
    // The unsigned type matters: isalnum is undefined for negative char values, which bytes from
    // 0x80 up could give.
    for (unsigned char c : s)
        if (!std::isalnum(c)) return false;
    return true;
}

std::string NewSerial()
{
    std::random_device rd;
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    // Sixteen hex digits pass ValidSerial, so a stored serial is accepted at the next start.
    for (int i = 0; i < 16; ++i) s += hex[rd() % 16];
    return s;
}

// The trimmed first line of the file; "" when it cannot be read.
std::string ReadKept(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    char buf[128] = {};
    // Up to 127 bytes are read, more than the 64 ValidSerial allows, so an overlong line is
    // refused and not cut down to a valid one.
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string s(buf, n);
    const auto end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.erase(end);
    return s;
}

[[noreturn]] void FailInstallFile(const std::string& path, const char* what, int err)
{
    throw InstallSerialError("インストール識別ファイル " + path + " を" + what + "できません（" +
                             platform::SystemErrorText(err) + "）。フォルダの書き込み権限を確認して下さい。");
}

}  // namespace

// A port of the environment, or the default when it is not a port number.
static int PortFromEnv(const char* name, int fallback)
{
    const std::string port = Env(name);
    int p = 0;
    const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // The whole text must be a number from 1 to 65535: "443x" stops before the end and "70000" is
    // out of range, so both give the fallback.
    return !port.empty() && ec == std::errc() && ptr == port.data() + port.size() && p > 0 && p < 65536 ? p : fallback;
}

platform::TlsEndpoint EndpointFromEnvironment()
{
    platform::TlsEndpoint ep;
    const std::string host = Env("HX_RELAY_HOST");
    ep.Host = host.empty() ? kDefaultRelayHost : host;
    ep.Port = PortFromEnv("HX_RELAY_PORT", kDefaultRelayPort);
    ep.CaFile = Env("HX_RELAY_CA_FILE");
    ep.Limits = platform::NetLimitsFromEnvironment();
    return ep;
}

int FtpPortFromEnvironment() { return PortFromEnv("HX_RELAY_FTP_PORT", kDefaultFtpPort); }

std::string WebLoginUrlFromEnvironment()
{
    const std::string url = Env("HX_WEB_LOGIN_URL");
    return url.empty() ? std::string(kDefaultWebLoginUrl) : url;
}

std::string PackageKey(const std::string& password)
{
    const std::string part = Env("HX_PACKAGE_KEY");
    return (part.empty() ? std::string(kDefaultPackageKeyPart) : part) + password;
}

std::string InstallSerialFile()
{
    return platform::JoinPath(platform::JoinPath(platform::CommonAppDataFolder(), platform::NativeSeparators(AccHomeDir)),
                              "ini/relay_install.id");
}

std::string LoadOrMakeInstallSerial(const std::string& path)
{
    if (std::string kept = ReadKept(path); ValidSerial(kept)) return kept;

    std::error_code ec;
    // The error code keeps this call from throwing; a folder that is still missing shows up as an
    // error when the file is created.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string serial = NewSerial();
    const std::string text = serial + "\n";
    {
        // Written beside the file (what a killed writer leaves there goes with
        // the next write into the folder) and put in place only where none is.
        platform::DurableFileWriter out(path, 0644);
        if (out.Error() != 0) FailInstallFile(path, "作成", out.Error());
        if (const int err = out.Write(text); err != 0) FailInstallFile(path, "書き込み", err);
        const int placed = out.CommitNew();
        if (placed == 0) return serial;
        // EEXIST means a file is already there, perhaps from a program started at the same moment,
        // so it is read again below; any other error is final.
        if (placed != EEXIST) FailInstallFile(path, "作成", placed);
    }
    // A file already in place wins, unless it holds no valid value.
    if (std::string kept = ReadKept(path); ValidSerial(kept)) return kept;
    // Reached only when the file in place holds no valid serial, for example an empty one; it is
    // replaced with the serial made above.
    if (const int err = platform::WriteFileDurable(path, text, 0644); err != 0) FailInstallFile(path, "作成", err);
    return serial;
}

std::string InstallSerial()
{
    const std::string fixed = Env("HX_RELAY_INSTALL_SERIAL");
    return fixed.empty() ? LoadOrMakeInstallSerial(InstallSerialFile()) : fixed;
}

}  // namespace relay
