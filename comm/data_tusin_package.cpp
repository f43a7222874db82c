// The package steps shared by the data-set and the cash-book transfers: the
// send package (backup, archive, encryption), its upload with the "bak"
// copy and the size check, the download and the unpacking (decryption,
// extraction) of a received one.
#include "comm/data_tusin_package.h"

#include "comm/data_tusin.h"
#include "comm/escape_key_hook.h"
#include "comm/off_window.h"
#include "comm/relay/relay_messages.h"
#include "comm/relay/relay_settings.h"
#include "comm/tusin_dialogs.h"
#include "platform/archive/file_cipher.h"
#include "platform/archive/lha_archive.h"
#include "platform/dialogs.h"
#include "platform/net/ftp_client.h"
#include "platform/private_files.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
using platform::MsgType;

namespace tusinpkg {

// Shown in two cases: the fresh archive fails its check in MakeSendPackage, or the uploaded file's
// size differs from the local one in UploadPackage.
const char* const kAntivirus =
    "送信処理に失敗しました。ウイルス対策ソフトを実行中の場合は、終了してから再度送信を行ってください。";
// These texts have no frame, so WithReason appends the folder reason after a bare "\r"; the
// cash-book FolderFailed ends in "\r\n " and takes the reason inside its frame.
const PackTexts kDataSetTexts{"送信用フォルダの作成に失敗しました。", "圧縮エラー", "圧縮失敗"};
const PackTexts kCashBookTexts{"　\r\n送信用フォルダの作成に失敗しました。\r\n ", "圧縮失敗", "　\r\n圧縮失敗\r\n "};

std::function<int(const std::function<int()>&)> ArchiveStepProc = [](const std::function<int()>& step) { return step(); };

relay::Outcome RelayExchange(const std::function<relay::Outcome(const relay::Client&)>& run, relay::Use use)
{
    // The client is built inside the try but used after it, so only a failure to build it becomes
    // a connection Outcome here. Whatever run throws passes on to the caller.
    std::optional<relay::Client> client;
    try {
        client.emplace(relay::Client::FromEnvironment());
    } catch (const std::exception&) {
        // Rethrown because share-flag callers handle connection failures as exceptions and word
        // them with ShareFlagFailure.
        if (use == relay::Use::ShareFlag) throw;
        relay::Outcome out;
        out.Message = relay::FailureMessage(use, relay::Failure::Connection, "");
        return out;
    }
    return tusinwork::OffWindow([&] { return run(*client); });
}

std::string ShareFlagFailure(const std::exception& e)
{
    // The detail is added only when the error really is a NetError; any other exception gives the
    // plain connection message, worded as for ServerInfo.
    const auto* net = dynamic_cast<const platform::NetError*>(&e);
    return relay::FailureMessage(relay::Use::ServerInfo, relay::Failure::Connection, "",
                                 net ? relay::ConnectionDetail(*net) : "");
}

std::string FtpFailureText(const std::string& text, const std::exception& e)
{
    // Only a NetError is logged and gets the detail line. Any other exception yields just the
    // framed text, and its what() is dropped.
    const auto* net = dynamic_cast<const platform::NetError*>(&e);
    if (!net) return relay::Framed(text);
    relay::LogNetFailure(net->Where(), e.what());
    return relay::Framed(text, relay::ConnectionDetail(*net));
}

void FileError(const std::string& text) { platform::MessageDlg(text, MsgType::Error, platform::mbYes); }
void NetFailure(const std::string& text) { platform::MessageDlg(text, MsgType::Error, platform::mbOK); }
void Warning(const std::string& text) { platform::MessageDlg(text, MsgType::Warning, platform::mbOK); }

// With send and cloud both false, the archive is "hxacc.lzh" and the encrypted file "hxacc.wen" in
// the receive folder. Remote is the bare "hxacc.wen", because the transfers change into the slot
// folder before using it.
Package PackageOf(bool send, bool cloud, const std::string& backupFileName)
{
    Package p;
    p.Folder = send ? TfmDataTusin::SendFolder() : TfmDataTusin::ReceiveFolder();
    const std::string stem = cloud ? "jxacc" : "hxacc";
    p.Backup = p.Folder + "/" + backupFileName;
    p.Archive = p.Folder + "/" + stem + ".lzh";
    p.Encrypted = p.Folder + "/" + stem + ".wen";
    p.Remote = stem + ".wen";
    return p;
}

void RemoveFiles(const Package& p)
{
    // Results are ignored, so a file that cannot be deleted does not keep the later ones from
    // being tried. Folder itself stays.
    for (const std::string& f : {p.Backup, p.Archive, p.Encrypted}) RemoveOld(f);
}

// Success is judged by whether the path still exists, not by what remove returns: a file that was
// never there also counts as gone. The error_code overloads keep file system errors from being
// thrown.
std::function<bool(const std::string&)> RemoveFileProc = [](const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !fs::exists(path, ec);
};

bool RemoveOld(const std::string& path)
{
    try {
        return tusinwork::OffWindow([&] { return RemoveFileProc(path); });
    } catch (const std::exception&) {
        // No worker to be had (it is also called from clean-ups): in place.
        return RemoveFileProc(path);
    }
}

// True only for a regular file; a directory of that name or a failed query gives false.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string MakeFolder(const std::string& path) { return platform::MakePrivateFolder(path); }

// The frame is recognised by its last three characters, "\r\n ". For example "A\r\n " with reason
// "B" becomes "A\r\nB\r\n ", while an unframed "A" becomes "A\rB". An empty reason returns the
// text unchanged.
std::string WithReason(const std::string& text, const std::string& reason)
{
    if (reason.empty()) return text;
    const std::string frameEnd = "\r\n ";
    if (text.size() > frameEnd.size() && text.compare(text.size() - frameEnd.size(), frameEnd.size(), frameEnd) == 0)
        return text.substr(0, text.size() - frameEnd.size()) + "\r\n" + reason + frameEnd;
    return text + "\r" + reason;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::uint64_t UnpackLimit(const std::string& folder)
{
    std::uint64_t free = 0;
    // When FreeSpace is set, its answer replaces the file system query.
    if (TfmDataTusin::FreeSpace) {
        free = TfmDataTusin::FreeSpace(folder);
    } else {
        std::error_code ec;
        const auto space = fs::space(folder, ec);
        // A file system that does not tell its free space sets no bound.
        if (ec) return std::numeric_limits<std::uint64_t>::max();
        // available counts the space this process may use, which can be less than the total free
        // space.
        free = space.available;
    }
    constexpr std::uint64_t kMargin = 64ull << 20;
    // With 1088 MiB free the limit is (1088 - 64) / 4 = 256 MiB. The comparison must come before
    // the subtraction, since the unsigned values would wrap at less than 64 MiB; at or below the
    // margin the limit is 0.
    return free > kMargin ? (free - kMargin) / 4 : 0;
}

std::string SlotFolder(int slot)
{
    char b[8];
    // Slot 3 gives "/03" and slot 10 gives "/10".
    std::snprintf(b, sizeof b, "/%02d", slot);
    return b;
}

namespace {
// Closes the FTP session quietly (QUIT waits for the server's reply, off the window thread).
void Quit(platform::FtpClient& ftp) noexcept
{
    try {
        tusinwork::RunOffWindow([&] { ftp.Disconnect(); });
    } catch (...) {
        ftp.Disconnect();
    }
}
}  // namespace

}  // namespace tusinpkg

// Runs backup, archive and encryption in turn, each reading the file the one before it wrote. Old
// outputs are deleted before each step, so an existence check afterwards can only be met by a new
// file. A false return leaves the files written so far; RemoveFiles deletes them.
bool TfmDataTusin::MakeSendPackage(const tusinpkg::Package& pkg, const std::string& password, const tusinpkg::PackTexts& texts)
{
    if (const std::string why = tusinpkg::MakeFolder(pkg.Folder); !why.empty()) {
        tusinpkg::FileError(tusinpkg::WithReason(texts.FolderFailed, why));
        return false;
    }
    if (!tusinpkg::RemoveOld(pkg.Backup)) {
        tusinpkg::FileError("旧バックアップファイルが削除出来ません。");
        return false;
    }
    // No message is added here when the backup fails. That it produced pkg.Backup is checked just
    // before archiving.
    if (!BackupForSend(true)) return false;
    TransferStep(true, 1);
    StepPause();

    // Archive, with Esc swallowed.
    {
        // The inner block ends the Esc block before encryption starts; until then it also covers
        // the error messages shown inside.
        TEscapeKeyBlock noEsc;
        try {
            // Thrown to reach the catch below, so a missing archiver is reported with the
            // ArchiveFailed text.
            if (!FLhaLoaded) throw std::runtime_error("archiver not loaded");
            if (!tusinpkg::RemoveOld(pkg.Archive)) {
                tusinpkg::FileError("旧圧縮ファイルが削除出来ません。");
                return false;
            }
            if (!tusinpkg::Exists(pkg.Backup)) {
                tusinpkg::FileError("　\r\nバックアップファイルが見つかりません。\r\n ");
                return false;
            }
            // The quotes keep a folder path with spaces as one argument of the archiver command.
            const std::string command = "a " + tusinpkg::Quoted(pkg.Archive) + " " + tusinpkg::Quoted(pkg.Backup);
            // ArchiveStepProc is called inside OffWindow, so a replacement for it also runs off
            // the window thread. Zero means success here; an exception goes to the ArchiveFailed
            // text instead of this one.
            if (tusinwork::OffWindow([&] { return tusinpkg::ArchiveStepProc([&] { return platform::Unlha(command); }); }) != 0) {
                tusinpkg::FileError(texts.ArchiverFailed);
                return false;
            }
            StepPause();
            // The check's bool is turned into an int for ArchiveStepProc, so here 0 means failure,
            // the reverse of the archiver call above. An archive that does not exist skips the
            // check and is reported by the existence test before encryption.
            if (tusinpkg::Exists(pkg.Archive) && tusinwork::OffWindow([&] {
                    return tusinpkg::ArchiveStepProc([&] { return platform::UnlhaCheckArchive(pkg.Archive, 2) ? 1 : 0; });
                }) == 0) {
                tusinpkg::FileError(tusinpkg::kAntivirus);
                return false;
            }
        } catch (const std::exception&) {
            tusinpkg::FileError(texts.ArchiveFailed);
            return false;
        }
    }
    TransferStep(true, 2);

    // Encryption.
    if (!tusinpkg::Exists(pkg.Archive)) {
        tusinpkg::FileError("　\r\n圧縮ファイルが見つかりません。\r\n ");
        return false;
    }
    if (!tusinpkg::RemoveOld(pkg.Encrypted)) {
        tusinpkg::FileError("旧ワークファイルが削除出来ません。");
        return false;
    }
    try {
        // UnpackPackage derives its key the same way, so both sides need the same password. A
        // failure to derive it is reported as an encryption failure too.
        const auto key = relay::PackageKey(password);
        tusinwork::RunOffWindow([&] { platform::EncryptFile(pkg.Archive, pkg.Encrypted, key); });
    } catch (const std::exception&) {
        tusinpkg::FileError("　\r\n暗号失敗\r\n ");
        return false;
    }
    TransferStep(true, 3);
    StepPause();
    return true;
}

bool TfmDataTusin::UploadPackage(const tusinpkg::Package& pkg, int slot, const std::string& user, bool askServerInfo)
{
    if (!tusinpkg::Exists(pkg.Encrypted)) {
        tusinpkg::FileError("　\r\n暗号化ファイルが見つかりません。\r\n ");
        return false;
    }
    std::error_code ec;
    // Taken before connecting, as the reference for the size comparison after the upload.
    const auto localSize = static_cast<std::int64_t>(fs::file_size(pkg.Encrypted, ec));
    // Failures of GetServerInfo and ConnectFtp end the upload without a further message from here.
    if (askServerInfo && !GetServerInfo()) return false;
    const auto client = ConnectFtp(user);
    if (!client) return false;
    platform::FtpClient& ftp = *client;
    try {
        // Must come first: the remote names used below carry no folder and are relative to the
        // slot folder.
        tusinwork::RunOffWindow([&] { ftp.ChangeDir(tusinpkg::SlotFolder(slot)); });
    } catch (const std::exception& e) {
        tusinpkg::Quit(ftp);
        tusinpkg::NetFailure(tusinpkg::FtpFailureText("転送先のディレクトリが存在しません。", e));
        return false;
    }
    const std::string bak = pkg.Remote + "bak";
    try {
        // The previous package stays as the "bak" copy until the new one is whole.
        tusinwork::RunOffWindow([&] {
            // The rename frees the name for the upload. An empty remote file is not worth keeping
            // and is not made the "bak" copy.
            if (ftp.Size(pkg.Remote) > 0) ftp.Rename(pkg.Remote, bak);
            ftp.Put(pkg.Encrypted, pkg.Remote);
        });
        StepPause();
        // With a local size of 5000, a remote size of 5000 deletes the "bak" copy and succeeds. A
        // remote size of 4200 deletes the new file first, to free its name, then renames "bak"
        // back, so the slot holds the previous package again.
        const bool whole = tusinwork::OffWindow([&] {
            const std::int64_t remoteSize = ftp.Size(pkg.Remote);
            if (remoteSize == localSize) {
                if (ftp.Size(bak) > 0) ftp.Delete(bak);
                return true;
            }
            if (remoteSize > 0) ftp.Delete(pkg.Remote);
            if (ftp.Size(bak) > 0) ftp.Rename(bak, pkg.Remote);
            return false;
        });
        if (!whole) {
            tusinpkg::Quit(ftp);
            tusinpkg::FileError(tusinpkg::kAntivirus);
            return false;
        }
    } catch (const std::exception& e) {
        tusinpkg::Quit(ftp);
        tusinpkg::NetFailure(tusinpkg::FtpFailureText("データの送信に失敗しました。", e));
        return false;
    }
    tusinpkg::Quit(ftp);
    return true;
}

bool TfmDataTusin::DownloadPackage(const tusinpkg::Package& pkg, int slot, const std::string& user)
{
    // Removed before the fetch, so that UnpackPackage cannot take an earlier package for this one.
    if (!tusinpkg::RemoveOld(pkg.Encrypted)) {
        tusinpkg::FileError("旧ワークファイルが削除出来ません。");
        return false;
    }
    {
        const auto client = ConnectFtp(user);
        if (!client) return false;
        platform::FtpClient& ftp = *client;
        const char* const notFound = "ダウンロードファイルが見つかりません。";
        std::int64_t remoteSize = -1;
        try {
            remoteSize = tusinwork::OffWindow([&] {
                ftp.ChangeDir(tusinpkg::SlotFolder(slot));
                return ftp.Size(pkg.Remote);
            });
        } catch (const std::exception& e) {
            // A folder that is missing or a server that failed: the server line says which.
            tusinpkg::Quit(ftp);
            tusinpkg::Warning(tusinpkg::FtpFailureText(notFound, e));
            return false;
        }
        // An empty remote file is treated like a missing one; there is no exception here, so the
        // text carries no server detail.
        if (remoteSize < 1) {
            tusinpkg::Quit(ftp);
            tusinpkg::Warning(relay::Framed(notFound));
            return false;
        }
        try {
            tusinwork::RunOffWindow([&] { ftp.Get(pkg.Remote, pkg.Encrypted); });
        } catch (const std::exception& e) {
            // The fetch ends the receive without a message; the log keeps why.
            if (const auto* net = dynamic_cast<const platform::NetError*>(&e)) relay::LogNetFailure(net->Where(), e.what());
            tusinpkg::Quit(ftp);
            return false;
        }
        tusinpkg::Quit(ftp);
    }
    TransferStep(false, 1);
    StepPause();
    return true;
}

// Reverses MakeSendPackage: decrypts Encrypted into Archive, then extracts that into Folder. True
// means pkg.Backup is there, ready to be restored.
bool TfmDataTusin::UnpackPackage(const tusinpkg::Package& pkg, const std::string& password)
{
    // Decryption.
    if (!tusinpkg::Exists(pkg.Encrypted)) {
        tusinpkg::FileError("　\r\n受信ファイルが見つかりません。\r\n ");
        return false;
    }
    if (!tusinpkg::RemoveOld(pkg.Archive)) {
        tusinpkg::FileError("旧圧縮ファイルが削除出来ません。");
        return false;
    }
    try {
        const auto key = relay::PackageKey(password);
        tusinwork::RunOffWindow([&] { platform::DecryptFile(pkg.Encrypted, pkg.Archive, key); });
    } catch (const std::exception&) {
        tusinpkg::FileError("　\r\n暗号解読失敗\r\n ");
        return false;
    }
    TransferStep(false, 2);
    StepPause();

    // Extraction, with Esc swallowed; a failing archiver ends without a message.
    {
        TEscapeKeyBlock noEsc;
        try {
            if (!FLhaLoaded) throw std::runtime_error("archiver not loaded");
            if (!tusinpkg::Exists(pkg.Archive)) {
                tusinpkg::FileError("　\r\n解読ファイルが見つかりません。\r\n ");
                return false;
            }
            // Without this, a backup left from an earlier receive could satisfy the final
            // existence check.
            if (!tusinpkg::RemoveOld(pkg.Backup)) {
                tusinpkg::FileError("旧復元ファイルが削除出来ません。");
                return false;
            }
            // Measured after the archive was decrypted and the old backup deleted, so the free
            // space already reflects both.
            const std::uint64_t limit = tusinpkg::UnpackLimit(pkg.Folder);
            const int rc = tusinwork::OffWindow([&] {
                return tusinpkg::ArchiveStepProc([&] { return platform::LhaExtract(pkg.Archive, pkg.Folder, limit); });
            });
            // Only this result code gets a message, as the user can act on it by freeing space;
            // exceptions are reported by the catch below.
            if (rc == platform::LhaTooLarge) {
                tusinpkg::FileError("　\r\n解凍失敗\r\n作業フォルダ " + pkg.Folder +
                                    " の空き容量が足りません。空き容量を増やしてから、もう一度受信して下さい。\r\n ");
                return false;
            }
            if (rc != platform::LhaOk) return false;
        } catch (const std::exception&) {
            tusinpkg::FileError("　\r\n解凍失敗\r\n ");
            return false;
        }
    }
    TransferStep(false, 3);
    StepPause();

    // Extraction is given only the folder, so the name stored in the archive decides what is
    // written. This check fails if it differs from the backup name the package was built with.
    if (!tusinpkg::Exists(pkg.Backup)) {
        tusinpkg::FileError("　\r\n解凍ファイルが見つかりません。\r\n ");
        return false;
    }
    return true;
}
