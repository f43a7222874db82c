#pragma once
// libcurl's global set-up, done once for every client of this library.
#include <curl/curl.h>

#include <mutex>

namespace platform {

inline void CurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace platform
