#include "common/ProgramLog.h"
#include "pdfviewer/UMain.h"
#include "viewercommon/PdfView.h"

#include <QApplication>
#include <QStringList>

#include <cstdlib>
#include <exception>

namespace {

// Exceptions never cross the event loop: they are logged and the viewer carries on.
class ViewerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("PDF viewer: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            WriteLog(QStringLiteral("PDF viewer: unknown error"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    ViewerApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvanePDFViewer"));
    SetLogEnabledCheck([] { return true; });
    const QStringList arguments = QApplication::arguments();
    int rc = 0;
    {
        TPPDFViewer viewer(arguments.size() > 1 ? arguments.at(1) : QString());
        viewer.show();
        rc = QApplication::exec();
    }
    // A document still being read (closed just after it was asked for) ends its reading first;
    // one poppler cannot finish in time is left, and the program ends without tearing down the
    // libraries under it.
    if (!PdfView::waitForLoads(5000)) {
        WriteLog(QStringLiteral("PDF viewer: a document was still being read at exit"));
        std::_Exit(rc);
    }
    return rc;
}
