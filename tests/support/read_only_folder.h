#pragma once
// A folder made read-only for the length of a test: a read-only bind mount of
// itself when the test runs as root (root writes through any mode), else mode
// 0555. Ready() tells whether it worked; Why() says why not, for a skip.
#include <string>

namespace hxtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Ready() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

}  // namespace hxtest
