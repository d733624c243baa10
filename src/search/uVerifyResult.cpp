#include "search/uVerifyResult.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmVerifyResult* FrmVerifyResult = nullptr;

TFrmVerifyResult::TFrmVerifyResult(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmVerifyResult"));
    setWindowTitle(QStringLiteral("Checksum Verification Report"));
    auto* layout = new QVBoxLayout(this);
    LblInfo = new QLabel(this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    LblInfo->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->hide();
    lvHistory = new QTreeWidget(this);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->setHeaderLabels({QString(), QString(), QStringLiteral("Sequence"), QStringLiteral("Leaf ID"),
                                QStringLiteral("Operation"), QStringLiteral("Title")});
    layout->addWidget(LblInfo);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lvHistory);
    layout->addWidget(BtnCancel);
}

void TFrmVerifyResult::ClearAllEditValues() {}
