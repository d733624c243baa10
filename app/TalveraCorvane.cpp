#include "common/ProgramLog.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "shell/Program.h"
#include "viewercommon/PdfView.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // The web views load on first use, after the application object exists: the web engine needs
    // the contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CorvaneApplication app(argc, argv);
    const int rc = RunTalveraCorvane(app);
    // A document still being read when the window closed ends its reading first; one poppler
    // cannot finish in time is left, and the program ends without tearing down the libraries
    // under it.
    if (!PdfView::waitForLoads(5000)) {
        WriteLog(QStringLiteral("A document was still being read at exit"));
        std::_Exit(rc);
    }
    return rc;
}
