/*
 * Works out what the details dialog shows and permits, without touching a window. SyosaiViewOf
 * turns the caller's settings and the information read from the data set into texts and flags,
 * with helpers for the data kind, the shortened path and the recovery rule. CanEdit is settled
 * before the flags that are derived from it. Nothing is remembered between calls.
 */
#include "dataselect/forms/data_syosai_logic.h"

#include "db/common/date_styles.h"
#include "db/common/versions.h"

#include <cstdio>

namespace {

const char* const kNotSet = "設定なし";

// The format must take exactly one int. The longest text used here needs 27 bytes of UTF-8 plus at
// most 11 for the number, well within the 96; longer output would be cut, possibly inside a
// character.
std::string FmtValue(const char* format, int value)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Strips the group part so that codes with and without it compare equal: in group 2 both 15 and
// 20015 give 15. Group 0 leaves the code alone and avoids a division by zero.
int WithinGroup(int code, int groupId)
{
    const int group = groupId * 10000;
    return group != 0 ? code % group : code;
}

}  // namespace

bool IsProtectedState(int status, Byte connectMode)
{
    if (status == 1) return true;
    return status == 2 && (connectMode == 1 || connectMode == 2);
}

std::string DataKindText(int dataType, int codeType)
{
    // The position of a pair is the index of its name in DataKindNames, so {2, 3} gives
    // DataKindNames[4]. The two must keep the same order, and the names must not outnumber the six
    // pairs.
    static const int pairs[6][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {2, 3}, {2, 4}};
    for (std::size_t i = 0; i < DataKindNames.size(); ++i)
        if (pairs[i][0] == dataType && pairs[i][1] == codeType) return DataKindNames[i];
    return std::string();
}

std::string ShowDataRoot(const std::string& path, const std::string& root, const std::string& title)
{
    // An empty root would be found at position 0 again and again without moving on, and the loop
    // would not end.
    if (root.empty()) return path;
    const std::string shown = "[" + title + "のデータ]";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = path.find(root); at != std::string::npos; at = path.find(root, from)) {
        out += path.substr(from, at - from) + shown;
        // Continues behind the match in the original path, so inserted text is not searched. Root
        // "D:/data/" with title "T" turns "D:/data/001" into "[Tのデータ]001": from becomes 8 and the
        // rest "001" is appended at the end.
        from = at + root.size();
    }
    return out + path.substr(from);
}

TSyosaiView SyosaiViewOf(const TSyosaiInput& in)
{
    TSyosaiView v;
    const TDataInfomationRec& info = in.Info;
    const bool named = !in.Row.SHOUGOU.empty();
    v.CanEdit = in.CanEdit && info.Status != 0 && info.Status != 3 && named;
    // A local data set, a shared one taken out to this computer, or from the
    // shared-server list one that is at home on the server.
    v.RebuildAllowed =
        named && ((in.ServerMode == 0 && in.Row.KYOYULOCK == in.Row.NETDRIVE && (in.Row.NETDRIVE == 0 || in.Row.NETDRIVE == 1)) ||
                  (in.ServerMode == 1 && info.ShareStatus == 1));
    std::string status;
    DataStatusText(info.Status, status);
    v.StatusText = status;
    v.DataPathText = ShowDataRoot(in.DataPath, in.DataRootFolder, in.AppTitle);
    v.DataPathHint = in.DataPath + "|データの場所です。\r\n\r\n[" + in.AppTitle + "のデータ]は、\"" + in.DataRootFolder +
                     "\"です。";

    if (IsProtectedState(info.Status, in.ConnectMode))
        v.StatusClearAllowed = false;
    else
        v.StatusClearAllowed = in.NoSisetuLimit || WithinGroup(info.OpCode, in.GroupId) == WithinGroup(in.OpCode, in.GroupId);
    // Recovery and editing exclude each other. This has to precede the enabled flags, the hint and
    // OkVisible below, which read CanEdit.
    if (v.StatusClearAllowed) v.CanEdit = false;
    v.StatusClearVisible = v.StatusClearAllowed;
    v.UpdateLockChecked = in.UpdateLock == 1;
    v.ReadOnlyChecked = in.ReadOnlyFlag == 1;
    v.SeigenVisible = in.SisetuLimitMark == 1;

    v.Code = info.Code.empty() ? kNotSet : info.Code;
    const std::string kind = DataKindText(info.DataKbn, info.CodeKbn);
    v.DataKbn = kind.empty() ? kNotSet : kind;
    v.Name = info.Shougou.empty() ? kNotSet : info.Shougou;
    v.Kana = info.Kana.empty() ? kNotSet : info.Kana;
    // Falls back to the company name and not to "設定なし", because this text goes into the edit field
    // and OK would store it as the name.
    v.ListName = in.ListName.empty() ? info.Shougou : in.ListName;
    v.Nendo = info.Nendo > 0 ? FmtValue("%d期", info.Nendo) : kNotSet;
    // The default stays when a date is missing, cannot be converted or yields an empty period, so
    // a bad date does not keep the dialog from opening.
    v.Kikan = kNotSet;
    if (!info.Kishu.empty() && !info.Kimatu.empty()) {
        try {
            const std::string period = FormatPeriod(TextToDate(info.Kishu), TextToDate(info.Kimatu));
            if (!period.empty()) v.Kikan = period;
        } catch (const std::exception&) {
        }
    }
    v.Tanto = info.Tanto != 0 ? std::to_string(info.Tanto) : kNotSet;
    v.Bumon = info.Bumon == 1   ? FmtValue("損益のみに%d部門設定", info.BumonCnt)
              : info.Bumon == 2 ? FmtValue("全科目に%d部門設定", info.BumonCnt)
                                : kNotSet;
    v.Siten = info.Siten == 1 ? FmtValue("%d支店設定", info.SitenCnt) : kNotSet;
    v.Siwake = FmtValue("%d件", info.Siwake);
    if (info.Status == 3) {
        // Locked data: what was read while it was locked may be stale.
        v.Kana = v.Bumon = v.Siten = "-";
        v.Siwake = "-件";
    }

    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", info.VerMajor, info.VerMinor1, info.VerMinor2);
    v.UpdateLockEnabled = v.CanEdit;
    v.ReadOnlyEnabled = v.CanEdit && VersionAtLeast(version, "12.0.0");
    v.ListNameEditable = v.CanEdit;
    v.ListNameHint =
        v.CanEdit ? "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更できます。|「データ選択」画面におけるﾃﾞｰﾀの表示名を変更できます。\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。"
                  : "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名です。|「データ選択」画面におけるﾃﾞｰﾀの表示名です。\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。";

    v.OkVisible = (v.CanEdit || v.StatusClearAllowed) && info.Status != 0;
    // With status 10 neither the recovery box nor OK is shown. RebuildAllowed is left as it was,
    // so F7 can still be offered.
    if (info.Status == 10) {
        v.OkVisible = false;
        v.StatusClearVisible = false;
    }
    return v;
}

std::array<std::string, 7> SyosaiKeyCaptions(bool rebuildAllowed, bool composing)
{
    std::array<std::string, 7> c;
    for (int i = 0; i < 7; ++i) c[static_cast<std::size_t>(i)] = "F" + std::to_string(i + 1) + ":";
    // During composition F7 keeps its bare caption, which makes FKeyClick ignore the key.
    if (rebuildAllowed && !composing) c[6] = "F7:再構築";
    return c;
}
