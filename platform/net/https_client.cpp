#include "platform/net/https_client.h"

#include "platform/net/curl_init.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {
namespace {

std::size_t Append(char* data, std::size_t size, std::size_t n, void* user)
{
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

bool ConnectFailure(CURLcode rc)
{
    switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        return false;
    }
}

NetError::Cause CauseOf(CURLcode rc, long verifyResult)
{
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return NetError::Cause::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return NetError::Cause::Unresolved;
    case CURLE_COULDNT_CONNECT: return NetError::Cause::Refused;
    case CURLE_PEER_FAILED_VERIFICATION: return CertificateCause(verifyResult);
    case CURLE_SSL_CACERT_BADFILE: return NetError::Cause::Untrusted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return NetError::Cause::Broken;
    default: return NetError::Cause::Unknown;
    }
}

}  // namespace

HttpsAnswer HttpsGet(const std::string& url, const std::string& userAgent, const std::string& caFile,
                     const NetLimits& limits)
{
    CurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) throw NetError(NetError::Kind::Connect, "HTTPS: no curl handle");
    HttpsAnswer answer;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.ConnectMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, LimitSeconds(limits.IoMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.Headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    long verify = 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        throw NetError(ConnectFailure(rc) ? NetError::Kind::Connect : NetError::Kind::Transfer,
                       "HTTPS GET: " + std::string(error[0] ? error : curl_easy_strerror(rc)), CauseOf(rc, verify));
    if (answer.Status < 200 || answer.Status > 299)
        throw NetError(NetError::Kind::Transfer, "HTTPS GET: HTTP status " + std::to_string(answer.Status));
    return answer;
}

}  // namespace platform
