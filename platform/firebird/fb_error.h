#pragma once
// The one error type of the database layer. A server or client-library
// failure carries the first ISC status code of its status vector, the SQL
// code the client library derives from it and the interpreted message texts
// joined on one line. Failures of this layer itself (unknown field, text that
// cannot be sent, a transaction that is not active) carry status code 0
// unless a matching Firebird code exists.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::fb {

class FbError : public std::runtime_error {
public:
    FbError(std::string message, std::int64_t iscCode, int sqlCode, std::string sqlState = {},
            std::vector<std::int64_t> statusCodes = {});

    // The first status code (e.g. 335544344 for an I/O error); 0 for a client
    // error. A broken connection (335544726, 335544727, 335544741 first) reads
    // as the network error 335544721, with the original codes after it.
    std::int64_t IBErrorCode() const { return iscCode_; }
    // The SQL code (e.g. -902); 0 when there is none.
    int SQLCode() const { return sqlCode_; }
    // Five-character SQLSTATE ("08001"), empty when unknown.
    const std::string& SQLState() const { return sqlState_; }
    // Every status code of the vector, in order.
    const std::vector<std::int64_t>& StatusCodes() const { return statusCodes_; }
    bool HasStatus(std::int64_t code) const;
    // The message texts of the status vector, joined by one space (UTF-8).
    std::string Message() const { return what(); }

private:
    std::int64_t iscCode_;
    int sqlCode_;
    std::string sqlState_;
    std::vector<std::int64_t> statusCodes_;
};

// The exception class name the rest of the program knows it by.
using EIBError = FbError;

// Status codes that the callers test.
inline constexpr std::int64_t kIscIoError = 335544344;              // isc_io_error
inline constexpr std::int64_t kIscNetworkError = 335544721;         // isc_network_error
inline constexpr std::int64_t kIscBugCheck = 335544333;             // isc_bug_check
inline constexpr std::int64_t kIscTransliterationFailed = 335544565; // isc_transliteration_failed
inline constexpr std::int64_t kIscLoginFailed = 335544472;          // isc_login
inline constexpr std::int64_t kIscLockConflict = 335544345;         // isc_lock_conflict
inline constexpr std::int64_t kIscUniqueKeyViolation = 335544665;   // isc_unique_key_violation

// A client-side error (status code 0, SQL code 0).
[[noreturn]] void ThrowClientError(const std::string& message);
// An error built from Firebird status codes, with the client library's SQL
// code and message texts for them.
[[noreturn]] void ThrowStatusError(std::int64_t code, const std::string& extraText = {});

}  // namespace platform::fb
