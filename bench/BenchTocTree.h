// The table of contents as the window holds it after an open, for the benchmarks that work on
// the tree: the tree inside a host standing for the window, its display, the application's
// nodes added. Kept apart from BenchSupport so that the open benchmark links no widgets.
#pragma once

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QWidget>

#include "foundation/widgets/CorvaneApplication.h"
#include "trees/TreeHost.h"

#include <memory>

class TOpenedApplication;
class TTocDisplay;
class TVirtualNode;
class TVirtualStringTree;

namespace bench {

// The start of a benchmark that shows windows: the offscreen platform unless another is asked
// for, the program's application object and XML library, the application options and the folder
// they name (generated when needed). Lives as long as the benchmark.
class WindowBench {
public:
    WindowBench(int& argc, char** argv);
    // The application folder to measure; empty after printing why there is none.
    const QString& Folder() const { return m_folder; }

private:
    // Runs before the application object exists, as the platform must be chosen before it.
    static int& ChooseOffscreen(int& argc);

    CorvaneApplication m_app;
    QCommandLineParser m_cli;
    QTemporaryDir m_tmp;
    QString m_folder;
};

class TocTree : public QWidget, public TTreeHost {
public:
    // Adds the application of `document` to a new tree. `shown`: the window is shown (on the
    // platform the benchmarks run on, offscreen), so that the tree paints.
    TocTree(std::shared_ptr<TOpenedApplication> document, bool shown);
    ~TocTree() override;

    TVirtualStringTree* Tree() const { return m_tree; }
    TTocDisplay* Display() const { return m_display.get(); }
    // The current view's node; null after printing that the application has none.
    TVirtualNode* CurrentView() const;
    // Fills the current view's node as its first expansion does and lets the window catch up;
    // null after printing that the application has no current view.
    TVirtualNode* FillCurrentView();

private:
    // The application the tree shows, as the window's hub holds it.
    TDocumentHub m_hub;
    std::shared_ptr<TOpenedApplication> m_document;
    TVirtualStringTree* m_tree; // a child of this window
    std::shared_ptr<TTocDisplay> m_display;
};

} // namespace bench
