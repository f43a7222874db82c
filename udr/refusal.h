#pragma once
// A call the module turns down: the routine fails with "hxfileops: " and the
// text, and touches nothing.
#include <string>

namespace hxudr {

struct Refusal {
    std::string text;
};

[[noreturn]] inline void Refuse(const std::string& text) { throw Refusal{text}; }

}  // namespace hxudr
