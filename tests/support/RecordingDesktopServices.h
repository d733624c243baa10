#pragma once

#include "common/DesktopServices.h"

// A fake for tests: records every call and answers `result` (associatedProgram answers
// `program`). Installs itself for its lifetime and restores the previous services after.
class RecordingDesktopServices : public DesktopServices {
public:
    struct Call {
        QString name; // "openFile", "openWebAddress", "showInFileManager", "associatedProgram",
            // "printFile", "startProgram", "openFileAtPage" (path, page), "openFileInWebBrowser"
        QStringList arguments;
    };

    RecordingDesktopServices();
    ~RecordingDesktopServices() override;

    bool openFile(const QString& path) override;
    bool openWebAddress(const QString& address) override;
    bool showInFileManager(const QString& path) override;
    QString associatedProgram(const QString& path) override;
    bool printFile(const QString& path, const QString& printer = QString()) override;
    QStringList printerNames(QString* defaultPrinter = nullptr) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openFileAtPage(const QString& path, int pageNumber) override;
    bool openFileInWebBrowser(const QString& path) override;

    QList<Call> calls;
    bool result = true;
    QString program;
    QStringList printers; // what printerNames answers
    QString defaultPrinter;

private:
    DesktopServices* m_previous = nullptr;
};
