#pragma once
// Work of some seconds that has no progress window of its own runs off the
// window thread under the wait form: a caption, one line and the turning
// animation of the program folder's "progress.avi". A wait form already on
// the screen (the work is a step of a longer operation) is kept: then the work
// only runs off the window thread. Off the window thread the work runs in
// place.
#include <functional>
#include <string>

class QWidget;

void RunUnderWaitForm(QWidget* parent, const std::string& caption, const std::string& line,
                      const std::function<void()>& work);

// True while one of the program's wait forms is on the screen.
bool WaitFormShowing();
