#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class CorvaneApplication;
class TFrmMain;

struct ProgramOptions {
    bool runEventLoop = true; // false: stop after the main window is shown (tests)
    int splashMilliseconds = 1000;
    // Called once the main window is shown and the configuration brought up to date.
    std::function<void(TFrmMain*)> onStarted;
    // The command line without the program name; unset: the application's own.
    std::optional<QStringList> arguments;
};

// The program's entry after the application object exists. Returns the exit code.
int RunTalveraCorvane(CorvaneApplication& app, const ProgramOptions& options = ProgramOptions());
