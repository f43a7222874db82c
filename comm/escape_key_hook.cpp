/*
 * Swallows Esc throughout a Qt application with one event filter on the application object.
 * Installs are not counted: a single removal ends the block, however many installs came before.
 */
#include "comm/escape_key_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

class EscapeKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) return true;
            break;
        default: break;
        }
        return QObject::eventFilter(watched, e);
    }
};

// Becomes null by itself when the application, the filter's parent, deletes the filter, so a later
// removal or query never touches a dead object.
QPointer<EscapeKeyFilter> EscapeKeyHookHandle;

}  // namespace

bool InstallEscapeKeyHook()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (!EscapeKeyHookHandle) {
        EscapeKeyHookHandle = new EscapeKeyFilter(app);
        app->installEventFilter(EscapeKeyHookHandle);
    }
    return true;
}

void RemoveEscapeKeyHook()
{
    if (!EscapeKeyHookHandle) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(EscapeKeyHookHandle);
    delete EscapeKeyHookHandle.data();
    EscapeKeyHookHandle = nullptr;
}

bool EscapeKeyHookInstalled() { return !EscapeKeyHookHandle.isNull(); }
