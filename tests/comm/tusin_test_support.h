#pragma once
// Helpers of the communication form's tests: waiting for a modal window,
// the relay settings pointed at a fake relay server, the requests it got by
// code, and one value read from a company database.
#include "comm/off_window.h"
#include "db/common/accrecord.h"
#include "platform/dialogs.h"
#include "platform/firebird/query.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tusintest {

// Records every message with its kind and buttons; answers from a queue,
// else the default button.
class ScriptedDialogs : public platform::IDialogHost {
public:
    std::vector<std::string> shown;
    std::vector<std::pair<platform::MsgType, unsigned>> kinds;
    std::deque<int> answers;
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        shown.push_back(text);
        kinds.emplace_back(type, buttons);
        if (answers.empty()) return platform::DefaultResult(buttons);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct ScopedDialogs {
    std::shared_ptr<ScriptedDialogs> host = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<platform::IDialogHost> previous = platform::SetDialogHost(host);
    ~ScopedDialogs() { platform::SetDialogHost(previous); }
};

// Runs action once a modal window of type T is up and ready(T) holds, and
// not while an exchange holds the user's input back (as a user's keys and
// clicks wait); a window that never gets ready is closed after a while so
// that no test hangs.
template <class T>
void OnModal(std::function<void(T*)> action, std::function<bool(T*)> ready = nullptr)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, ready, ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = qobject_cast<T*>(modal);
        if (w && w->isVisible() && !tusinwork::WindowHeld() && (!ready || ready(w))) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (++*ticks > 4000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected window did not come up";
            if (modal) modal->close();
        }
    });
    timer->start();
}

// The relay settings of the environment pointed at a fake server.
struct RelayEnv {
    hxtest::FakeRelayServer server;
    hxtest::ScopedEnv host{"HX_RELAY_HOST", "localhost"};
    hxtest::ScopedEnv port{"HX_RELAY_PORT", std::to_string(server.Port())};
    hxtest::ScopedEnv ca{"HX_RELAY_CA_FILE", server.CaFile()};
    hxtest::ScopedEnv serial{"HX_RELAY_INSTALL_SERIAL", "S1"};
};

// Requests of the fake relay server with that Scode.
inline std::vector<std::string> WithCode(const std::vector<std::string>& requests, int code)
{
    std::vector<std::string> out;
    for (const auto& r : requests)
        if (r.find("Scode=" + std::to_string(code) + "&") != std::string::npos) out.push_back(r);
    return out;
}

// The first value of a statement on a database file ("" for none or NULL);
// statements without a result are run and committed. Without params the
// program's database user signs on.
inline std::string Scalar(const std::string& file, const std::string& sql, std::vector<std::string> params = {})
{
    if (params.empty()) params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword};
    const std::vector<std::string> rows = hxtest::ColumnOf(file, sql, std::move(params));
    return rows.empty() ? "" : rows[0];
}

}  // namespace tusintest
