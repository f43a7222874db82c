#pragma once
// The Esc block of the transfers: while installed, an application-wide event
// filter discards every Esc key event before any widget sees it, so that no
// dialog or form closes in the middle of a send or receive.
class QObject;

// Installs the filter (again: nothing more); false without an application.
bool InstallEscapeKeyHook();
// Removes it (harmless when it is not installed).
void RemoveEscapeKeyHook();
bool EscapeKeyHookInstalled();

// Installs the hook for one scope; removes it on every way out.
class TEscapeKeyBlock {
public:
    TEscapeKeyBlock() { InstallEscapeKeyHook(); }
    ~TEscapeKeyBlock() { RemoveEscapeKeyHook(); }
    TEscapeKeyBlock(const TEscapeKeyBlock&) = delete;
    TEscapeKeyBlock& operator=(const TEscapeKeyBlock&) = delete;
};
