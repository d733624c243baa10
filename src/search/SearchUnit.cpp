#include "search/SearchUnit.h"

#include <QTabWidget>
#include <QVBoxLayout>

TfrmSearch* frmSearch = nullptr;

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
}
