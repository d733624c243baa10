/*
 * Sets up what the tree benchmarks measure on: first the application object, XML library and
 * folder, then a host widget whose tree is filled from an opened document. The hub, the host and
 * the display share that document, and the current view stays unfilled until FillCurrentView is
 * called.
 */
#include "BenchTocTree.h"

#include "BenchSupport.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>

#include <cstdio>

namespace bench {

// Returns `argc` so that the call fits into the initialiser of m_app, ahead of the application's
// constructor. A platform already set in the environment is kept.
int& WindowBench::ChooseOffscreen(int& argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

WindowBench::WindowBench(int& argc, char** argv) : m_app(ChooseOffscreen(argc), argv)
{
    xml::InitXmlLibrary();
    m_cli.addHelpOption();
    AddApplicationOptions(m_cli);
    // Ends the program itself on --help or an unknown option.
    m_cli.process(m_app);
    m_folder = ApplicationFolder(m_cli, m_tmp);
}

TocTree::TocTree(std::shared_ptr<TOpenedApplication> document, bool shown)
    : TTreeHost(&m_hub), m_document(document), m_tree(new TVirtualStringTree(this)),
      m_display(std::make_shared<TTocDisplay>(this, document))
{
    m_hub.Replace(document);
    m_tree->setObjectName("VSTeCTDTOC");
    // The display is in place before the nodes are added below.
    m_tree->SetDisplay(m_display);
    m_tree->resize(600, 900);
    if (shown) {
        resize(600, 900);
        show();
    } else {
        // The host stays hidden, so the tree does not appear on screen or paint.
        m_tree->show();
    }
    AddApplicationToTreeView(*m_document, m_tree, nullptr);
}

TocTree::~TocTree() = default;

TVirtualNode* TocTree::CurrentView() const
{
    TVirtualNode* current = FindCurrentViewNode(m_tree);
    if (!current) std::fprintf(stderr, "no current view\n");
    return current;
}

TVirtualNode* TocTree::FillCurrentView()
{
    TVirtualNode* current = CurrentView();
    if (!current) return nullptr;
    FillNodeOnFirstExpansion(*m_document, m_tree, current, m_display.get());
    QCoreApplication::processEvents();
    return current;
}

} // namespace bench
