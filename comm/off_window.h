#pragma once
// The exchanges' names for the program's one off-window runner.
#include "ui/off_window.h"

namespace tusinwork {

using offwindow::OffWindow;
using offwindow::PauseKeepingWindow;
using offwindow::RunOffWindow;
using offwindow::WindowHeld;

}  // namespace tusinwork
