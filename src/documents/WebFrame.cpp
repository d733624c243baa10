#include "documents/WebFrame.h"

#include "common/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

// The web module's one entry. A program that links the web views in (the test programs do) has
// it; the programs do not, and load it from the module.
extern "C" const TWebParts* corvane_web_parts() __attribute__((weak));

namespace {

QString& modulePath()
{
    static QString path;
    return path;
}

} // namespace

void SetWebModulePath(const QString& path) { modulePath() = path; }

QString WebModulePath()
{
    if (!modulePath().isEmpty()) return modulePath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-web.so"));
}

const TWebParts* WebParts(QString* error)
{
    static const TWebParts* parts = nullptr;
    static QString failure;
    if (!parts && failure.isEmpty()) {
        if (corvane_web_parts) {
            parts = corvane_web_parts();
        } else {
            // Every symbol is resolved as the module loads, so that a module that does not fit the
            // program fails here, with a reason, rather than at its first call.
            QLibrary module(WebModulePath());
            module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
            using Entry = const TWebParts* (*)();
            if (const auto entry = reinterpret_cast<Entry>(module.resolve("corvane_web_parts")))
                parts = entry();
            else
                failure = module.errorString();
            // The module stays loaded for the program's run.
        }
        if (!parts && failure.isEmpty()) failure = QStringLiteral("The web module made no web views.");
        if (!parts) WriteLog(QStringLiteral("The web views cannot be loaded: ") + failure);
    }
    if (!parts && error) *error = failure;
    return parts;
}
