#include "documents/uPrintList.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TFrmPrintList* FrmPrintList = nullptr;

TFrmPrintList::TFrmPrintList(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmPrintList"));
    setWindowTitle(QStringLiteral("Print List"));
    auto* layout = new QVBoxLayout(this);
    lvPrintList = new QTreeWidget(this);
    lvPrintList->setObjectName(QStringLiteral("lvPrintList"));
    lvPrintList->setHeaderLabels({QString(), QStringLiteral("Sequence"), QStringLiteral("Document Title"),
                                  QStringLiteral("File Location"), QStringLiteral("File Size"),
                                  QStringLiteral("Pages")});
    layout->addWidget(lvPrintList);
}
