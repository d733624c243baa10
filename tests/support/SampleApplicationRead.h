#pragma once
// The sample US application (or another one) written to a folder of its own and read, made the
// document shown, with a window that hosts trees over it as the main window does and the display
// they show it with: what the tests of a controller over the trees start from.

#include "parsing/ParseModule.h"
#include "foundation/DocumentHub.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace testsupport {

// What the navigation pane does on an expansion in the table of contents: a lazy node filled, then
// the filter pass over what came (over the whole view for the current view).
inline void FillAndFilterOnExpansion(TVirtualStringTree& tree, TTreeHost& host, TOpenedApplication& document,
                                     TTocDisplay* display)
{
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [&tree, &host, &document, display](TVirtualNode* n) {
        const bool current = n->Data.NodeType == ntCurrent;
        const bool filled = FillNodeOnFirstExpansion(document, &tree, n, display);
        if (filled || host.GlobalFilter.Filtered) {
            if (current)
                DoAllFilters(host, &tree, 0, false);
            else
                DoAllFilters(host, &tree, n, 0);
        }
    });
}

// A window that is the trees' host, as the main window is.
class TreeHostWindow : public QWidget, public TTreeHost {
public:
    explicit TreeHostWindow(TDocumentHub* Hub = nullptr) : TTreeHost(Hub) { }
};

class SampleApplicationRead {
protected:
    ScopedEnv appDir{"CORVANE_APP_DIR", SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    // The application shown: the one read, once the trees' state is set as at an open.
    TDocumentHub hub;
    TreeHostWindow window{&hub};
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&window, parse.Shared());

    // Writes the sample application and reads it; false when it could not be written.
    bool ReadSampleApplication() { return ReadApplication(ectdgen::SampleUsApplication()); }
    // The same for `app`, with the public DTDs in its sequences when `withDtds`.
    bool ReadApplication(const ectdgen::ApplicationDescription& app, bool withDtds = false)
    {
        ectdgen::WriteOptions options;
        if (withDtds) options.dtdDir = DtdDir();
        if (!ectdgen::WriteApplication(app, dir.path(), options).ok) return false;
        parse.ReadApplicationFolder(dir.path());
        return true;
    }
    // The trees' state as the window sets it at an open: every submission type shown.
    void SetTreesStateOfAnOpen()
    {
        hub.Replace(parse.Shared());
        window.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
    }
    // The application read is shown no more.
    void ForgetSampleApplication() { hub.Replace(nullptr); }
};

} // namespace testsupport
