#include "shell/uSplash.h"

#include "foundation/LangModule.h"

#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QPixmap builtInPicture()
{
    QPixmap pm(480, 260);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x0b, 0x25, 0x3d));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 70, pm.width(), 50), Qt::AlignCenter, QStringLiteral("Talvera Corvane"));
    QFont sub = p.font();
    sub.setPointSize(11);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 125, pm.width(), 30), Qt::AlignCenter, QStringLiteral("eCTD viewer by Brinmoor"));
    return pm;
}

} // namespace

TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(builtInPicture());
    layout->addWidget(Image1);
    lbCopyright = new QLabel(QStringLiteral("Copyright \u00A9 Brinmoor. All rights reserved."), this);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    lbCopyright->setContentsMargins(8, 4, 8, 0);
    layout->addWidget(lbCopyright);
    lbPdfComponent = new QLabel(QStringLiteral("PDF rendering by the Poppler project"), this);
    lbPdfComponent->setObjectName(QStringLiteral("lbPdfComponent"));
    lbPdfComponent->setContentsMargins(8, 0, 8, 6);
    layout->addWidget(lbPdfComponent);
}

void TFrmSplash::showEvent(QShowEvent* event)
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    QWidget::showEvent(event);
}

bool TFrmSplash::LoadPictureFrom(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return false;
    QPixmap pm(fileName);
    if (pm.isNull()) return false;
    Image1->setPixmap(pm);
    adjustSize();
    return true;
}
