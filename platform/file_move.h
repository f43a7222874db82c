#pragma once
// Moving a file to another name, on the same file system or onto another one
// (a memory stick, a second partition, a mounted share).
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Moves the file from onto to, replacing a file there. A rename where the
// two names lie on one file system; otherwise the bytes are copied into a
// work file beside to (DurableFileWriter), which is flushed with its folder
// and renamed over to, and only then is from removed. At every moment to
// holds either its earlier file or the whole new one: a failure leaves it as
// it was and removes the partial copy. Returns 0, or the errno of the step
// that failed (EISDIR for a source that is not a plain file).
[[nodiscard]] int MoveFileAcross(const std::string& from, const std::string& to);

// "ファイルを移動できませんでした。\r<from> → <to>\r理由: <the system's reason>".
std::string MoveFailureText(const std::string& from, const std::string& to, int err);

// Asked before each piece of a copy is written, with the bytes written so
// far: a non-zero errno fails the copy there (tests make a copy fail
// halfway). Empty by default.
extern std::function<int(std::uint64_t written)> MoveCopyFault;

}  // namespace platform
