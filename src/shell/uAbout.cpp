#include "shell/uAbout.h"

#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/DesktopServices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const char kRelease[] = "R5.3.3";
const char kUpdateServer[] = "https://updates.brinmoor.com";
} // namespace

TAboutBox::TAboutBox(bool handoff, QWidget* parent) : QDialog(parent), m_handoff(handoff)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Talvera Corvane"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    lbEdition = new QLabel(this);
    lbEdition->setObjectName(QStringLiteral("lbEdition"));
    QFont bold = lbEdition->font();
    bold.setBold(true);
    lbEdition->setFont(bold);
    texts->addWidget(lbEdition);
    lbCopyright = new QLabel(QStringLiteral("Copyright \u00A9 Brinmoor. All rights reserved."), this);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    texts->addWidget(lbCopyright);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    setFixedSize(sizeHint().expandedTo(QSize(420, 150)));
}

QString TAboutBox::EditionText(bool handoff)
{
    QString text =
        handoff ? QStringLiteral("Talvera Corvane Glimmer ") : QStringLiteral("Talvera Corvane Desktop Edition ");
    text += QString::fromLatin1(kRelease);
    text += QStringLiteral(" (") + LangText("str.build", "Build") + u' ' + GetAppBuildNumber() + u')';
    return text;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    lbEdition->setText(EditionText(m_handoff));
    QDialog::showEvent(event);
}

QString HelpIndexPage(const QString& lang) { return GetHelpDir(lang) + QStringLiteral("index.html"); }

bool OpenOnlineHelp(const QString& onlineHelpUrl, const QString& lang)
{
    DesktopServices* desktop = DesktopServices::instance();
    if (!onlineHelpUrl.trimmed().isEmpty() && DesktopServices::isAllowedWebAddress(onlineHelpUrl.trimmed()))
        return desktop->openWebAddress(onlineHelpUrl.trimmed());
    const QString page = HelpIndexPage(lang);
    return QFileInfo(page).isFile() && desktop->openFile(page);
}

QString UpdatesAddress(const QString& version)
{
    return QString::fromLatin1(kUpdateServer) + QStringLiteral("/updates/?ver=") + version;
}
