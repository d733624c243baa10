// The table of contents as the window holds it after an open, for the benchmarks that work on
// the tree: the tree inside a host standing for the window, its display, the application's
// nodes added. Kept apart from BenchSupport so that the open benchmark links no widgets.
#pragma once

#include <QWidget>

#include "trees/TreeHost.h"

#include <memory>

class TOpenedApplication;
class TTocDisplay;
class TVirtualNode;
class TVirtualStringTree;

namespace bench {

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
    std::shared_ptr<TOpenedApplication> m_document;
    TVirtualStringTree* m_tree; // a child of this window
    std::shared_ptr<TTocDisplay> m_display;
};

} // namespace bench
