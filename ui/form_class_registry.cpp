/*
 * Keeps form factories by name and guards the start of a form against a second one.
 * RunRegisteredProcess refuses while startInProgress is set, raises that flag through a
 * StartScope, builds the form, passes the parameter lines, attaches a TFirstShowWatch and calls
 * Execute. The flag falls at the form's first show or when the scope ends, whichever comes first.
 */
#include "ui/form_class_registry.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>

namespace {

// Folds only A to Z by adding 32, so 'A' (65) matches 'a' (97); other bytes must be equal.
bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool startInProgress = false;

// The wait cursor and the in-progress flag for the span of one start.
class StartScope {
public:
    StartScope()
    {
        startInProgress = true;
        // Override cursors belong to QGuiApplication, so a plain QCoreApplication, or none, gets
        // no cursor.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~StartScope()
    {
        // Back to the default cursor, whatever was set before.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        startInProgress = false;
    }
    StartScope(const StartScope&) = delete;
    StartScope& operator=(const StartScope&) = delete;
};

// Ends the start when the started form is first shown: from then on the form
// runs on its own (a modal dialog may start further processes from inside
// its run), and only the creation and the parameters stay guarded.
class TFirstShowWatch : public QObject {
public:
    explicit TFirstShowWatch(QObject* form) : QObject(form) { form->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            startInProgress = false;
            watched->removeEventFilter(this);
            // Deferred, because this object is still running its own filter.
            deleteLater();
        }
        return false;
    }
};

}  // namespace

// Duplicates are judged by class alone; when two classes share a name, IndexOf finds the earlier
// one. The three vectors grow together so that one index serves them all.
bool TFormClassRegistry::Register(std::type_index formClass, TFormFactory factory, const std::string& name)
{
    for (const std::type_index& c : classes_)
        if (c == formClass) return false;
    classes_.push_back(formClass);
    factories_.push_back(std::move(factory));
    names_.push_back(name);
    return true;
}

int TFormClassRegistry::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (SameTextAscii(names_[i], name)) return static_cast<int>(i);
    return -1;
}

QWidget* TFormClassRegistry::CreateRegisteredForm(const std::string& name, QWidget* owner) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : factories_[static_cast<std::size_t>(i)](owner);
}

TFormClassRegistry& FormClassRegistry()
{
    // Built on first use, so registrations made during static initialisation of other units find
    // it ready.
    static TFormClassRegistry registry;
    return registry;
}

std::vector<std::string> SplitProcessParams(const std::string& params)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char c = params[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF is one ending: "A\r\n\r\nB" gives "A", an empty line and "B".
            if (c == '\r' && i + 1 < params.size() && params[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool ProcessStartInProgress() { return startInProgress; }

int RunRegisteredProcess(const std::string& procName, int modal, const std::string& params)
{
    if (procName.empty() || startInProgress) return -1;
    StartScope scope;
    QWidget* form = CreateRegisteredForm(procName);
    // Null for an unknown name as well as for a form without the interface; deleting a null form
    // below does nothing.
    auto* process = dynamic_cast<IProcessForm*>(form);
    if (!process) {
        platform::MessageDlg("処理を起動するためのインターフェースが実装されていません。\r"
                             "ライブラリのロードに失敗した可能性があります。",
                             platform::MsgType::Error, platform::mbOK);
        delete form;
        return -1;
    }
    std::vector<std::string> lines = SplitProcessParams(params);
    lines.push_back("FormStyle=" + std::to_string(modal == 1 ? 2 : 0));
    process->SetParams(lines);
    // Must be in place before Execute shows the form. The watch is the form's child, so it goes
    // with the form even if no show ever comes.
    new TFirstShowWatch(form);
    // The form frees itself when it closes.
    return process->Execute(modal == 1);
}

int MenuHostStub(int, const std::string&) { return 0; }
