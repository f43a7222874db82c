#pragma once
// Helpers of the communication form's tests: waiting for a modal window and
// the relay settings pointed at a fake relay server.
#include "tests/support/fake_relay_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tusintest {

// Runs action once a modal window of type T is up and ready(T) holds; a
// window that never gets ready is closed after a while so that no test hangs.
template <class T>
void OnModal(std::function<void(T*)> action, std::function<bool(T*)> ready = nullptr)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, ready, ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = qobject_cast<T*>(modal);
        if (w && w->isVisible() && (!ready || ready(w))) {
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

}  // namespace tusintest
