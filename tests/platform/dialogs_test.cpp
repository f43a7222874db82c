/*
 * Checks that an installed host receives the dialogs and supplies their answers, and which button
 * is taken when nobody can answer.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {
// Answers mrYes to everything; text and type share an index in the two vectors.
class RecordingHost : public IDialogHost {
public:
    int MessageDlg(const std::string& text, MsgType type, unsigned, const std::string&) override
    {
        shown.push_back(text);
        types.push_back(type);
        return mrYes;
    }
    std::vector<std::string> shown;
    std::vector<MsgType> types;
};
}  // namespace

TEST(Dialogs, InstalledHostReceivesMessagesAndAnswers)
{
    auto host = std::make_shared<RecordingHost>();
    auto previous = SetDialogHost(host);
    EXPECT_EQ(MessageDlg("続けますか？", MsgType::Confirmation, mbYes | mbNo), mrYes);
    ShowMessage("終了しました。");
    ASSERT_EQ(host->shown.size(), 2u);
    EXPECT_EQ(host->shown[1], "終了しました。");
    EXPECT_EQ(host->types[1], MsgType::Custom);
    // The earlier host goes back in, or the next test's MessageDlg would get mrYes from this one.
    SetDialogHost(previous);
}

TEST(Dialogs, WithoutAUserTheDefaultButtonIsTaken)
{
    EXPECT_EQ(DefaultResult(mbYes | mbNo), mrYes);
    EXPECT_EQ(DefaultResult(mbOK | mbCancel), mrOk);
    // Cancel is taken although Retry is offered too.
    EXPECT_EQ(DefaultResult(mbRetry | mbCancel), mrCancel);
    EXPECT_EQ(MessageDlg("x", MsgType::Warning, mbNo), mrNo);
}
