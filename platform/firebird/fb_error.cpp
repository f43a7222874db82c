#include "platform/firebird/fb_error.h"

#include "platform/firebird/fb_internal.h"

#include <algorithm>

namespace platform::fb {

FbError::FbError(std::string message, std::int64_t iscCode, int sqlCode, std::string sqlState,
                 std::vector<std::int64_t> statusCodes)
    : std::runtime_error(std::move(message)), iscCode_(iscCode), sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)), statusCodes_(std::move(statusCodes))
{
    if (statusCodes_.empty() && iscCode_ != 0) statusCodes_.push_back(iscCode_);
}

bool FbError::HasStatus(std::int64_t code) const
{
    return std::find(statusCodes_.begin(), statusCodes_.end(), code) != statusCodes_.end();
}

void ThrowClientError(const std::string& message) { throw FbError(message, 0, 0); }

void ThrowStatusError(std::int64_t code, const std::string& extraText)
{
    ISC_STATUS vec[6] = {isc_arg_gds, static_cast<ISC_STATUS>(code), isc_arg_end, 0, 0, 0};
    FbError base = detail::ErrorFromStatus(vec);
    std::string text = base.Message();
    if (!extraText.empty()) text += (text.empty() ? "" : " ") + extraText;
    throw FbError(text, base.IBErrorCode(), base.SQLCode(), base.SQLState(), base.StatusCodes());
}

namespace detail {

FbError ErrorFromStatus(const ISC_STATUS* vector)
{
    std::vector<std::int64_t> codes;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p;
        if (arg == isc_arg_gds) codes.push_back(p[1]);
        p += (arg == isc_arg_cstring) ? 3 : 2;
    }
    // A connection that broke under a running attachment comes from this
    // client as "Error reading/writing data to the connection" or "Connection
    // lost to database" alone; older clients put isc_network_error in front,
    // and callers test that one code for a lost server. So does this layer.
    if (!codes.empty() && (codes.front() == 335544726 || codes.front() == 335544727 || codes.front() == 335544741))
        codes.insert(codes.begin(), kIscNetworkError);
    const std::int64_t first = codes.empty() ? 0 : codes.front();
    const int sqlCode = static_cast<int>(isc_sqlcode(vector));
    char state[6] = {};
    fb_sqlstate(state, vector);

    std::string text;
    char buf[1024];
    const ISC_STATUS* p = vector;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        std::string part = ServerTextToUtf8(buf);
        // One error is one line: the texts are joined by spaces.
        std::replace(part.begin(), part.end(), '\n', ' ');
        std::replace(part.begin(), part.end(), '\r', ' ');
        while (!part.empty() && part.front() == '-') part.erase(part.begin());
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return FbError(text, first, sqlCode, state, std::move(codes));
}

void Rethrow(const Firebird::FbException& e) { throw ErrorFromStatus(e.getStatus()->getErrors()); }

}  // namespace detail
}  // namespace platform::fb
