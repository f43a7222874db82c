#pragma once
// Counts the executed statements whose text holds every one of the given
// pieces while it lives (counts nest).
#include "platform/firebird/query.h"

#include <string>
#include <utility>
#include <vector>

namespace hxtest {

class StatementCount {
public:
    explicit StatementCount(std::vector<std::string> pieces) : pieces_(std::move(pieces))
    {
        previous_ = platform::fb::SetStatementObserver([this](const std::string& sql) {
            if (previous_) previous_(sql);
            for (const std::string& p : pieces_)
                if (sql.find(p) == std::string::npos) return;
            ++n_;
        });
    }
    ~StatementCount() { platform::fb::SetStatementObserver(std::move(previous_)); }
    StatementCount(const StatementCount&) = delete;
    StatementCount& operator=(const StatementCount&) = delete;
    int N() const { return n_; }

private:
    std::vector<std::string> pieces_;
    platform::fb::StatementObserver previous_;
    int n_ = 0;
};

}  // namespace hxtest
