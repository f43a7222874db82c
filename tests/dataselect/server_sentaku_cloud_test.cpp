// The shared-data dialog's copy of a cloud-shared data set: the receive into
// the work folder asks the relay server for the areas with request 1723 (the
// wizard's own request 1724 is not this dialog's).
#include "dataselect/forms/server_sentaku_box.h"
#include "tests/comm/demo_company_fixture.h"
#include "tests/comm/tusin_test_support.h"

#include <gtest/gtest.h>

namespace {

class SharedDataCloudCopy : public tusintest::DemoCompanyTest {
protected:
    SharedDataCloudCopy() : DemoCompanyTest("hx-shared-cloud-copy") {}
};

TEST_F(SharedDataCloudCopy, TheReceiveIntoTheWorkFolderSendsRequest1723)
{
    const std::string folder = demo_.companies.at(0).folder;
    tusintest::Scalar(folder + "/hxacc.fdb", "UPDATE ACCDEF1 SET PASWORD='pw1', WEB_HOLDER='abcd1234efgh', CLOUD_LINE=5");
    tusintest::RelayEnv relay;
    // The area is in use elsewhere: the copy stops after the area information.
    std::vector<hxtest::RelaySlotLines> areas(5);
    areas[4] = {"05", hxtest::RelayNameField("山田商店"), "7", "2024/04/01 00:00", "2025/03/31 00:00",
                "2026/12/16 03:12:00", "pw1", "1200", "2026/12/15 09:00:00", "2"};
    const std::string answer = hxtest::RelayServerInfoAnswer("000", "127.0.0.1", "x", areas, true);
    relay.server.SetAnswer(1723, answer);
    relay.server.SetAnswer(1724, answer);

    TServerSentakuBox box;
    ASSERT_TRUE(box.CloudReceiveProc);
    EXPECT_EQ(box.CloudReceiveProc(folder), 1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"現在使用中のため選択できません。 "});
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /request.php?Scode=1723&sSno=S1&sFName=abcd1234efgh HTTP/1.0", 0), 0u) << requests[0];
}

}  // namespace
