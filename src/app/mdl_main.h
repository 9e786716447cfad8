#pragma once
// The program's entry: start-up, the main window, the event loop.
#include <functional>

class QMainWindow;

namespace mdlMain {

// The main window lives in a layer above start-up; the program installs its factory before Main.
void SetMainWindowFactory(std::function<QMainWindow*()> factory);

int Main(int argc, char** argv);

} // namespace mdlMain
