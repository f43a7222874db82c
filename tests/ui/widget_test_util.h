#pragma once
// Small helpers of the widget tests: a shown, active window and a watch for
// popup menus (a context menu runs its own event loop until it is closed).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

inline void ShowActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `action`; a popup that opens meanwhile is closed again. True when one opened.
inline bool OpensPopup(const std::function<void()>& action)
{
    bool seen = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            seen = true;
            p->close();
        }
    });
    t.start();
    action();
    QTest::qWait(100);
    return seen;
}

#include <QDir>
#include <QPixmap>
#include <QString>

// Saves a picture of the widget into the build folder's screenshots/ (a test
// artefact, not kept in the repository); returns the file's path.
inline QString SaveScreenshot(QWidget& w, const QString& name)
{
    const QString dir = QStringLiteral(HX_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    w.grab().save(path);
    return path;
}

// Runs `step` once the next modal dialog is up (from inside its event loop).
inline void WhenModal(const std::function<void(QWidget*)>& step)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, step] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            step(m);
        }
    });
    t->start();
}

// Closes every modal dialog that opens while it lives, and counts them (a
// key that should do nothing must not leave a test waiting in a dialog).
class ModalCloser {
public:
    ModalCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                ++closed;
                m->close();
            }
        });
        timer_.start();
    }
    int closed = 0;

private:
    QTimer timer_;
};

#include "ui/xplbutton.h"

#include <QFontMetrics>
#include <QStringList>

// The captions of the form's shown panel buttons that do not fit their
// button (a line is drawn centred, two pixels of frame on either side).
inline QStringList CutCaptions(QWidget& form)
{
    QStringList cut;
    for (TxPlButton* b : form.findChildren<TxPlButton*>()) {
        if (!b->isVisibleTo(&form)) continue;
        const QFontMetrics metrics(b->font());
        for (const QString& c : {b->CaptionA().Caption(), b->CaptionB().Caption()})
            if (!c.isEmpty() && metrics.horizontalAdvance(c) + 4 > b->width()) cut << c;
    }
    return cut;
}

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

// Types each character as a key press with its text (QTest only knows ASCII keys).
inline void TypeText(QWidget* w, const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            QTest::keyClick(w, static_cast<char>(c));
            continue;
        }
        const QString t = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, t);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, t);
        QApplication::sendEvent(w, &release);
    }
}

// The input method hands over a finished text, as after a conversion.
inline void CommitText(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Pastes text with Ctrl+V through the clipboard.
inline void PasteText(QWidget* w, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

#include <QLineEdit>

// One entry into an edit of a dialog: how the text comes, and what the edit
// must show afterwards (the edit is emptied first).
struct EditEntry {
    enum How { Type, Commit, Paste };
    const char* what;
    QLineEdit* edit;
    How how;
    QString input, kept;
};

inline void CheckEntries(std::initializer_list<EditEntry> entries)
{
    for (const EditEntry& r : entries) {
        r.edit->window()->activateWindow();
        r.edit->setFocus();
        r.edit->clear();
        switch (r.how) {
        case EditEntry::Type: TypeText(r.edit, r.input); break;
        case EditEntry::Commit: CommitText(r.edit, r.input); break;
        case EditEntry::Paste: PasteText(r.edit, r.input); break;
        }
        const char* how = r.how == EditEntry::Type ? "typed" : r.how == EditEntry::Commit ? "committed" : "pasted";
        EXPECT_EQ(r.edit->text(), r.kept) << r.what << " " << how;
    }
}
