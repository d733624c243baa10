#pragma once
#include <QApplication>

// The application object: exceptions never cross the event loop; they are logged and shown in
// the program's message box.
class CorvaneApplication : public QApplication {
    Q_OBJECT
public:
    CorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Installs the reporter through which the log tells the user, once, that its folder cannot
    // be created (shown on the main thread whatever thread wrote the line).
    static void InstallLogFolderErrorReporter();
};

// Brings a window's size down to the available area of its screen (never below its minimum
// size) and moves it inside that area. Every dialog passes through it when it shows.
void FitWindowToScreen(QWidget* window);
