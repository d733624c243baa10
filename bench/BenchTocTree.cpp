#include "BenchTocTree.h"

#include "parsing/ParseModule.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>

#include <cstdio>

namespace bench {

TocTree::TocTree(TDmParse& parse, bool shown)
    : m_parse(parse), m_tree(new TVirtualStringTree(this)),
      m_display(std::make_shared<TTocDisplay>(this, &parse))
{
    m_tree->setObjectName("VSTeCTDTOC");
    m_tree->SetDisplay(m_display);
    m_tree->resize(600, 900);
    if (shown) {
        resize(600, 900);
        show();
    } else {
        m_tree->show();
    }
    AddApplicationToTreeView(parse, m_tree, nullptr);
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
    FillNodeOnFirstExpansion(m_parse, m_tree, current, m_display.get());
    QCoreApplication::processEvents();
    return current;
}

} // namespace bench
