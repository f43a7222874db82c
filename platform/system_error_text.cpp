/*
 * Turns errno values, std::error_code objects and getaddrinfo codes into Japanese messages. The
 * error_code overload and the EAI_SYSTEM case both lead into the errno switch, and a code without
 * a case of its own keeps its number in the text.
 */
#include "platform/system_error_text.h"

#include <cerrno>
#include <netdb.h>

namespace platform {

std::string SystemErrorText(int err)
{
    switch (err) {
    case ENOSPC: return "ディスクの空き容量が不足しています";
    case EDQUOT: return "ディスクの使用量の上限（クォータ）を超えています";
    case EFBIG: return "ファイルの大きさの上限を超えています";
    case EACCES:
    case EPERM: return "アクセスする権限がありません";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOENT: return "ファイルまたはフォルダが見つかりません";
    case EEXIST: return "同じ名前のファイルまたはフォルダが既にあります";
    case EISDIR: return "ファイルではなくフォルダです";
    case ENOTDIR: return "フォルダではありません";
    case ENAMETOOLONG: return "ファイル名またはパスが長すぎます";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EIO: return "入出力エラーが発生しました";
    case ECONNREFUSED: return "接続を拒否されました";
    case ETIMEDOUT: return "時間内に応答がありませんでした";
    case EHOSTUNREACH: return "ホストに到達できません";
    case ENETUNREACH: return "ネットワークに到達できません";
    case ECONNRESET: return "接続が切断されました";
    default: return "システムエラー (番号 " + std::to_string(err) + ")";
    }
}

std::string SystemErrorText(const std::error_code& ec)
{
    // Only values of these two categories are read as errno numbers. In another category the value
    // 2 need not mean ENOENT, so just the number is shown.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return SystemErrorText(ec.value());
    return "システムエラー (番号 " + std::to_string(ec.value()) + ")";
}

std::string HostLookupErrorText(int gaiCode)
{
    switch (gaiCode) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    // Not part of POSIX, so it may be undefined.
    case EAI_NODATA:
#endif
    case EAI_FAIL: return "ホストが見つかりません";
    case EAI_AGAIN: return "名前解決が一時的にできません";
    case EAI_MEMORY: return "メモリが不足しています";
    // Here the reason is in errno, so call this before anything else can change it.
    case EAI_SYSTEM: return SystemErrorText(errno);
    default: return "名前解決のエラー (番号 " + std::to_string(gaiCode) + ")";
    }
}

}  // namespace platform
