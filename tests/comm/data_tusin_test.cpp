// The cloud-share operations of this build: each one tells the user and fails.
#include "comm/data_tusin.h"
#include "db/common/message_dialogs.h"
#include "ui/form_class_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class RecordingBoxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> shown;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        shown.push_back(info);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

TEST(CloudShareEntryPoints, EveryOperationReportsAndFails)
{
    auto boxes = std::make_shared<RecordingBoxes>();
    auto previous = SetMessageBoxHost(boxes);
    TfmDataTusin tusin;
    tusin.ReceiveWorkPath = "stale";
    TfrmTusinSettei settei;
    settei.CloudLineNo = 3;
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"receive", [&] { return tusin.CloudShareReceive("/d", 0, 0) != 0; }},
        {"send", [&] { return tusin.CloudShareSend("/d", "", 0) != 0; }},
        {"register", [&] { return tusin.RegisterCloudShare("/d") != 0; }},
        {"receive work", [&] { return tusin.CloudShareReceiveWork("/d", 0) != 0; }},
        {"settings", [&] { return !settei.ExecuteCloudShare("/d"); }},
        {"run", [&] { return tusin.Execute(true) == -1; }},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].second()) << calls[i].first;
        ASSERT_EQ(boxes->shown.size(), i + 1) << calls[i].first;
        EXPECT_EQ(boxes->shown[i].Kind, 1) << calls[i].first;
        EXPECT_EQ(boxes->shown[i].Lines[0].Text, kCloudShareUnavailableText);
    }
    EXPECT_EQ(tusin.CloudShareReceive("/d", 1, 0), TfmDataTusin::kNotAvailable);
    EXPECT_EQ(tusin.ReceiveWorkPath, "");
    EXPECT_EQ(settei.CloudLineNo, 0);
    SetMessageBoxHost(previous);
    RegisterTusinForms();
    EXPECT_GE(FormClassRegistry().IndexOf("RvDataTusin"), 0);
    EXPECT_GE(FormClassRegistry().IndexOf("RvTusinSettei"), 0);
}

}  // namespace
