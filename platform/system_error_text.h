#pragma once
// The reason of a failed system call as the user reads it: a short Japanese
// text for the common error numbers, whatever the locale of the process (the
// C library's own texts are English unless a Japanese locale is installed).
#include <string>
#include <system_error>

namespace platform {

// "ディスクの空き容量が不足しています" for ENOSPC and so on;
// "システムエラー (番号 N)" for a number without a text of its own.
std::string SystemErrorText(int err);
// The same for an error code of the system or generic category (filesystem
// and stream errors); another category gives "システムエラー (番号 N)".
std::string SystemErrorText(const std::error_code& ec);
// A getaddrinfo result (EAI_...): the host that was not found and the other
// causes of a failed name look-up; EAI_SYSTEM takes errno's text.
std::string HostLookupErrorText(int gaiCode);

}  // namespace platform
