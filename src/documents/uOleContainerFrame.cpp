/*
 * Shows a document that the tab does not render itself: the frame displays the file's icon and
 * name and hands the file to the desktop to open. OpenFile obtains a copy, checks its content
 * against its extension, records its path in strCachedFileName, and only then launches it through
 * ShowInProgram, which the button also calls. ClearCachedFiles empties the display and removes the
 * copy if m_downloaded is set.
 */
#include "documents/uOleContainerFrame.h"

#include "documents/FrameSupport.h"
#include "common/FileKinds.h"
#include "common/ProgramLog.h"
#include "common/DesktopServices.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Inside this constructor `Document` names the parameter, already moved from, so the body must use
// this->Document if it ever needs the application.
TOleContainerFrame::TOleContainerFrame(QWidget* AOwner, std::shared_ptr<const TOpenedApplication> Document)
    : QWidget(AOwner), Document(std::move(Document))
{
    setObjectName(QStringLiteral("OleContainerFrame"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without this a child widget lets its parent's background show through, and the white set
    // above would not be painted.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    OleContainer1 = new QLabel(this);
    OleContainer1->setObjectName(QStringLiteral("OleContainer1"));
    OleContainer1->setAlignment(Qt::AlignCenter);
    layout->addWidget(OleContainer1);
    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setAlignment(Qt::AlignCenter);
    lblFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFileName);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btnOpenInProgram = new QPushButton(DocumentText("str.open.in.program", "Open in its program"), this);
    btnOpenInProgram->setObjectName(QStringLiteral("btnOpenInProgram"));
    btnOpenInProgram->setEnabled(false);
    row->addWidget(btnOpenInProgram);
    row->addStretch(1);
    layout->addLayout(row);
    // Spare height is split 1:2 with the stretch at the top, so 300 spare pixels put 100 above the
    // icon and 200 below the button.
    layout->addStretch(2);
    connect(btnOpenInProgram, &QPushButton::clicked, this, [this] { ShowInProgram(); });
}

bool TOleContainerFrame::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    // The copy must exist.
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), aFileName, aRelativePath, copy, m_downloaded)) return false;

    // It must hold what its name says.
    if (!ContentMatchesExtension(GetFileType(copy.Path), copy.Path, copy.FromServer)) {
        ShowCannotOpenWarning(aFileName);
        // Only a copy that came from the server is deleted; a mismatched local file stays on disk.
        if (copy.FromServer) RemoveCachedDocument(Document.get(), copy.Path);
        // Keeps a later ClearCachedFiles from removing the rejected copy again.
        m_downloaded = false;
        return false;
    }

    // The file's icon and name.
    strCachedFileName = copy.Path;
    const QFileInfo info(copy.Path);
    OleContainer1->setPixmap(QFileIconProvider().icon(info).pixmap(64, 64));
    lblFileName->setText(info.fileName());
    lblFileName->setToolTip(aFileName);

    // A program must be there for it.
    const QString lower = copy.Path.toLower();
    if (DesktopServices::instance()->associatedProgram(copy.Path).isEmpty()) {
        // The lower-cased path only picks the message: "Report.XLSX" gets the spreadsheet text.
        if (lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx")))
            ShowDocumentWarning(DocumentText("msg.mainunit.file.open.xlsx",
                                             "No spreadsheet program is installed to open this document."));
        else if (lower.endsWith(QLatin1String(".doc")) || lower.endsWith(QLatin1String(".docx")))
            ShowDocumentWarning(
                DocumentText("msg.mainunit.file.open.docx", "No word processor is installed to open this document."));
        else
            ShowDocumentWarning(
                DocumentText("msg.mainunit.file.open.xpt", "No program is installed to open this kind of file."));
        // The path, icon and name stay set although the result is false, so ClearCachedFiles can
        // still remove a downloaded copy.
        return false;
    }

    // The document is shown by its program.
    btnOpenInProgram->setEnabled(true);
    // The button is enabled before this first attempt, so after a failure the user can try again.
    if (!ShowInProgram()) {
        WriteLog(QStringLiteral("TOleContainerFrame.OpenFile(): the desktop did not open ") + copy.Path);
        return false;
    }
    return true;
}

bool TOleContainerFrame::ShowInProgram()
{
    if (strCachedFileName.isEmpty()) return false;
    return DesktopServices::instance()->openFile(strCachedFileName);
}

void TOleContainerFrame::ClearCachedFiles()
{
    OleContainer1->clear();
    lblFileName->clear();
    btnOpenInProgram->setEnabled(false);
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}
