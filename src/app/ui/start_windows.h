#pragma once

namespace sorvex::ui {
// Creates the application object and the main window and runs the event loop.
int StartWindows(int argc, char** argv);
}
