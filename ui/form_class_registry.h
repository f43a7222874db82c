#pragma once
// Forms that one part of the program starts by name without linking to
// their class. A form class registers itself under a program identifier when
// its unit initialises (RegisterFormClass); the run-process hook constructs
// the form of an identifier, hands it name=value parameter lines and runs it
// through IProcessForm.
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

// A form that can be started as a process.
class IProcessForm {
public:
    virtual ~IProcessForm() = default;
    // Modal: shows the form and returns its modal result (1 for OK), or -1
    // when it cannot run. Not modal: shows it without waiting and returns 1.
    virtual int Execute(bool modal) = 0;
    // The parameter lines ("name=value"), ending with "FormStyle=%d".
    virtual void SetParams(const std::vector<std::string>& params) = 0;
};

// Constructs a registered form with its owner.
using TFormFactory = std::function<QWidget*(QWidget* owner)>;

// Form classes and their identifiers, index i of one belonging to index i of
// the other. Identifiers compare without regard to case; nothing removes an entry.
class TFormClassRegistry {
public:
    // Appends the class under name unless the class is registered already
    // (it keeps its first identifier then). True when it was added.
    bool Register(std::type_index formClass, TFormFactory factory, const std::string& name);
    // The form of the first identifier equal to name; nullptr when there is none.
    QWidget* CreateRegisteredForm(const std::string& name, QWidget* owner = nullptr) const;
    int IndexOf(const std::string& name) const;   // -1 when absent
    const std::vector<std::string>& Names() const { return names_; }
    std::size_t Count() const { return names_.size(); }

private:
    std::vector<std::type_index> classes_;
    std::vector<TFormFactory> factories_;
    std::vector<std::string> names_;
};

TFormClassRegistry& FormClassRegistry();

template <class TForm>
bool RegisterFormClass(const std::string& name)
{
    return FormClassRegistry().Register(
        typeid(TForm), [](QWidget* owner) -> QWidget* { return new TForm(owner); }, name);
}

inline QWidget* CreateRegisteredForm(const std::string& name) { return FormClassRegistry().CreateRegisteredForm(name); }

// The parameter text as lines: CR, CR LF and LF end a line; an empty last line is dropped.
std::vector<std::string> SplitProcessParams(const std::string& params);

// The run-process hook of the wizard: constructs the registered form of
// procName, gives it the parameter lines and "FormStyle=2" (modal 1) or
// "FormStyle=0" (any other value), and returns IProcessForm::Execute's
// result. -1 without a start: an empty name, another start still creating
// its form (before that form is first shown; no message), or a form without
// the interface (an error box; the form is freed). Shows the wait cursor
// while it runs.
int RunRegisteredProcess(const std::string& procName, int modal, const std::string& params);
// True while RunRegisteredProcess is creating a form, until the form is first
// shown (or the start ends).
bool ProcessStartInProgress();

// The wizard's menu-host hook: this program hosts no menu, so there are
// never other open processes and notifications are ignored.
int MenuHostStub(int code, const std::string& text);
