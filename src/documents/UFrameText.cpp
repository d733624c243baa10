#include "documents/UFrameText.h"

#include "documents/FrameSupport.h"
#include "common/DesktopServices.h"
#include "common/ProgramLog.h"
#include "common/Worker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The text goes into the view in pieces, one per turn of the event loop. A piece of many short
// lines costs far more than one of a few long ones (each line becomes a block of the view), so
// the size of the next piece follows how long the last one took, aiming at kPieceMillis.
constexpr qsizetype kFirstPieceChars = 32 * 1024;
constexpr qsizetype kMinPieceChars = 4 * 1024;
constexpr qsizetype kMaxPieceChars = 1024 * 1024;
constexpr qint64 kPieceMillis = 12;
// The worker reads the file in pieces of this size, checking between them whether it is still wanted.
constexpr qint64 kTextReadPiece = 1024 * 1024;

} // namespace

// A load in progress: its reader (a child of the frame, gone once it has delivered its text),
// and the identity the pieces of the text check before they go into the view.
struct TTextLoad {
    QPointer<TWorker> reader;
};

TFrameText::TFrameText(QWidget* AOwner, std::shared_ptr<const TOpenedApplication> Document)
    : QWidget(AOwner), Document(std::move(Document))
{
    setObjectName(QStringLiteral("FrameText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* note = new QWidget(this);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(6, 3, 6, 3);
    lblTextCut = new QLabel(note);
    lblTextCut->setObjectName(QStringLiteral("lblTextCut"));
    lblTextCut->setWordWrap(true);
    btnOpenOutside = new QPushButton(tr("Open in Desktop Program"), note);
    btnOpenOutside->setObjectName(QStringLiteral("btnOpenOutside"));
    noteLayout->addWidget(lblTextCut, 1);
    noteLayout->addWidget(btnOpenOutside);
    note->hide();
    layout->addWidget(note);
    connect(btnOpenOutside, &QPushButton::clicked, this, [this] {
        if (strCachedFileName.isEmpty()) return;
        if (!DesktopServices::instance()->openFile(strCachedFileName))
            ShowDocumentWarning(tr("No program of the desktop opens \"%1\".").arg(strCachedFileName));
    });

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    RichEdit1->setFont(font);
    layout->addWidget(RichEdit1);
}

TFrameText::~TFrameText()
{
    DropLoad();
    // A reader still going is stopped and waited for here, while the frame is whole, without
    // serving events (the tab that holds the frame is being taken apart): what it posted is
    // dropped.
    for (TWorker* reader : findChildren<TWorker*>(Qt::FindDirectChildrenOnly)) {
        reader->Abandon();
        delete reader;
    }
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

QString TFrameText::ShownText(const QByteArray& bytes, int maxLineChars, int* cutLines)
{
    QByteArray whole = bytes;
    // A UTF-8 character cut by the size limit is left out rather than read as Latin-1 text.
    if (!QStringConverter::encodingForData(whole)) {
        qsizetype end = whole.size();
        qsizetype start = end;
        while (start > 0 && start > end - 4 && (uchar(whole.at(start - 1)) & 0xC0) == 0x80) --start;
        if (start > 0 && uchar(whole.at(start - 1)) >= 0xC0) {
            const uchar lead = uchar(whole.at(start - 1));
            const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (end - (start - 1) < need) whole.truncate(start - 1);
        }
    }
    const QString text = DecodeText(whole);
    int cut = 0;
    QString shown;
    shown.reserve(text.size());
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        const qsizetype length = end - from;
        if (length > maxLineChars) {
            qsizetype keep = maxLineChars;
            if (text.at(from + keep - 1).isHighSurrogate()) --keep;
            shown += QStringView(text).mid(from, keep);
            shown += QChar(0x2026);
            ++cut;
        } else {
            shown += QStringView(text).mid(from, length);
        }
        if (end < text.size()) shown += QLatin1Char('\n');
        from = end + 1;
    }
    if (cutLines) *cutLines = cut;
    return shown;
}

bool TFrameText::OpenFile(const QString& AFileName, const QString& aRelativePath)
{
    DropLoad();
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), AFileName, aRelativePath, copy, m_downloaded)) return false;
    if (RefuseServerErrorPage(Document.get(), AFileName, copy, m_downloaded)) return false;
    QFile probe(copy.Path);
    if (!probe.open(QIODevice::ReadOnly)) {
        WriteLog(QStringLiteral("TFrameText.OpenFile(): ") + probe.errorString() + QStringLiteral(": ") + copy.Path);
        ShowCannotOpenWarning(AFileName);
        return false;
    }
    probe.close();
    strCachedFileName = copy.Path;
    RichEdit1->clear();
    lblTextCut->parentWidget()->hide();
    RichEdit1->setPlaceholderText(tr("Loading %1 ...").arg(QFileInfo(copy.Path).fileName()));

    auto load = std::make_shared<TTextLoad>();
    auto* reader = new TWorker(this);
    load->reader = reader;
    connect(reader, &TWorker::finished, reader, &QObject::deleteLater);
    m_load = load;
    const QString path = copy.Path;
    reader->Start([this, load, path](TWorker& w) {
        QFile file(path);
        bool ok = file.open(QIODevice::ReadOnly);
        QByteArray bytes;
        while (ok && bytes.size() <= kMaxTextBytes && !w.StopRequested()) {
            const QByteArray piece = file.read(std::min(kTextReadPiece, kMaxTextBytes + 1 - bytes.size()));
            if (piece.isEmpty()) break;
            bytes += piece;
        }
        if (w.StopRequested()) return;
        ok = ok && file.error() == QFileDevice::NoError;
        const bool cutFile = bytes.size() > kMaxTextBytes;
        if (cutFile) bytes.truncate(kMaxTextBytes);
        int cutLines = 0;
        const QString text = ok ? ShownText(bytes, kMaxLineChars, &cutLines) : QString();
        w.Post([this, load, text, ok, cutFile, cutLines] { ShowRead(load, text, ok, cutFile, cutLines); });
    });
    return true;
}

void TFrameText::ShowRead(const std::shared_ptr<TTextLoad>& load, const QString& text, bool ok, bool cutFile,
                          int cutLines)
{
    if (load != m_load) return;
    RichEdit1->setPlaceholderText(QString());
    if (!ok) {
        DropLoad();
        WriteLog(QStringLiteral("TFrameText.OpenFile(): cannot read ") + strCachedFileName);
        lblTextCut->setText(tr("The file \"%1\" cannot be read.").arg(strCachedFileName));
        lblTextCut->parentWidget()->show();
        emit textLoaded(false);
        return;
    }
    QStringList notes;
    if (cutFile)
        notes << tr("Only the first %1 MB of this file of %2 MB are shown.")
                     .arg(kMaxTextBytes / (1024 * 1024))
                     .arg(QString::number(double(QFileInfo(strCachedFileName).size()) / (1024 * 1024), 'f', 1));
    if (cutLines > 0)
        notes << tr("%n line(s) longer than %1 characters are cut (marked \"%2\").", nullptr, cutLines)
                     .arg(kMaxLineChars)
                     .arg(QChar(0x2026));
    if (!notes.isEmpty()) {
        lblTextCut->setText(notes.join(QLatin1Char(' ')));
        lblTextCut->parentWidget()->show();
    }
    AppendChunk(load, text, 0);
}

void TFrameText::AppendChunk(const std::shared_ptr<TTextLoad>& load, const QString& text, qsizetype from)
{
    if (load != m_load) return;
    if (from == 0) m_pieceChars = kFirstPieceChars;
    QElapsedTimer took;
    took.start();
    qsizetype end = std::min(text.size(), from + m_pieceChars);
    // A piece ends after a line break when one is near, and never inside a surrogate pair.
    if (end < text.size()) {
        const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (lineEnd > from)
            end = lineEnd + 1;
        else if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(from, end - from));
    // At most twice the size, or down to the share that fits the aim.
    const qint64 spent = std::max<qint64>(1, took.elapsed());
    m_pieceChars = std::clamp<qsizetype>(std::min(m_pieceChars * 2, m_pieceChars * kPieceMillis / spent),
                                         kMinPieceChars, kMaxPieceChars);
    if (from == 0) {
        RichEdit1->moveCursor(QTextCursor::Start);
        RichEdit1->verticalScrollBar()->setValue(0);
    }
    if (end >= text.size()) {
        DropLoad();
        emit textLoaded(true);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, load, text, end] { AppendChunk(load, text, end); }, Qt::QueuedConnection);
}

void TFrameText::DropLoad()
{
    if (!m_load) return;
    if (m_load->reader) m_load->reader->RequestStop();
    m_load.reset();
}

void TFrameText::ClearCachedFiles()
{
    DropLoad();
    RichEdit1->clear();
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}
