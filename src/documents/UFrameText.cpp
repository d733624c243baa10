#include "documents/UFrameText.h"

#include "documents/FrameSupport.h"
#include "foundation/ProgramLog.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

TFrameText::TFrameText(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    RichEdit1->setFont(font);
    layout->addWidget(RichEdit1);
}

QString TFrameText::DecodeText(const QByteArray& bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

bool TFrameText::OpenFile(const QString& AFileName, const QString& aRelativePath)
{
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), AFileName, aRelativePath, copy, m_downloaded)) return false;
    if (RefuseServerErrorPage(Document.get(), AFileName, copy, m_downloaded)) return false;
    QFile file(copy.Path);
    if (!file.open(QIODevice::ReadOnly)) {
        WriteLog(QStringLiteral("TFrameText.OpenFile(): ") + file.errorString() + QStringLiteral(": ") + copy.Path);
        ShowCannotOpenWarning(AFileName);
        return false;
    }
    strCachedFileName = copy.Path;
    RichEdit1->clear();
    RichEdit1->setPlainText(DecodeText(file.readAll()));
    return true;
}

void TFrameText::ClearCachedFiles()
{
    RichEdit1->clear();
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}
