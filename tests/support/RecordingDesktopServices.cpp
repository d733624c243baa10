/*
 * Stands in for the desktop so that tests can see what would have been opened, printed or started.
 * Each override appends its name and arguments to the shared call list, then answers from a public
 * field that the test can set beforehand.
 */
#include "support/RecordingDesktopServices.h"

// The services replaced here are kept for the destructor to put back, so nested recorders must end
// in reverse order of creation.
RecordingDesktopServices::RecordingDesktopServices() : m_previous(DesktopServices::setInstance(this)) { }

RecordingDesktopServices::~RecordingDesktopServices() { DesktopServices::setInstance(m_previous); }

bool RecordingDesktopServices::openFile(const QString& path)
{
    calls.append({QStringLiteral("openFile"), {path}});
    return result;
}

bool RecordingDesktopServices::openWebAddress(const QString& address)
{
    calls.append({QStringLiteral("openWebAddress"), {address}});
    return result;
}

bool RecordingDesktopServices::showInFileManager(const QString& path)
{
    calls.append({QStringLiteral("showInFileManager"), {path}});
    return result;
}

QString RecordingDesktopServices::associatedProgram(const QString& path)
{
    calls.append({QStringLiteral("associatedProgram"), {path}});
    return program;
}

bool RecordingDesktopServices::printFile(const QString& path, const QString& printer)
{
    calls.append({QStringLiteral("printFile"), {path, printer}});
    return result;
}

QStringList RecordingDesktopServices::printerNames(QString* defaultPrinterName)
{
    calls.append({QStringLiteral("printerNames"), {}});
    if (defaultPrinterName) *defaultPrinterName = defaultPrinter;
    return printers;
}

bool RecordingDesktopServices::startProgram(const QString& programName, const QStringList& arguments)
{
    // The program name takes index 0, so its first argument is found at index 1.
    calls.append({QStringLiteral("startProgram"), QStringList{programName} + arguments});
    return result;
}

bool RecordingDesktopServices::openFileAtPage(const QString& path, int pageNumber)
{
    // Arguments are held as strings, so page 12 is recorded as "12".
    calls.append({QStringLiteral("openFileAtPage"), {path, QString::number(pageNumber)}});
    return result;
}

bool RecordingDesktopServices::openFileInWebBrowser(const QString& path)
{
    calls.append({QStringLiteral("openFileInWebBrowser"), {path}});
    return result;
}
