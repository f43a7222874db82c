#pragma once
// The window side of an update run (kept free of other headers: the Qt form
// implements it).
#include <string>

// What the window shows during a run; the model works without one.
class IDbUpdateView {
public:
    virtual ~IDbUpdateView() = default;
    // The progress window of the backup and the restore.
    virtual void ShowProgressWindow(const std::string& /*caption*/, const std::string& /*info*/) {}
    virtual void CloseProgressWindow() {}
    virtual void BringToFront() {}
    // The step panel with its bar from 0 to count.
    virtual void ShowStepPanel(int /*count*/) {}
    virtual void HideStepPanel() {}
    // Item index's status changed; done: the bar steps on.
    virtual void StepStatus(int /*index*/, bool /*done*/) {}
};
