// Opening large and hostile documents in their frames: for each case the time until the
// document is shown (or refused) and the longest gap between two beats of a 10 ms timer on the
// main thread meanwhile (the window's responsiveness). One figure per line.
//
// Cases: a PDF header followed by hundreds of megabytes of zeros (a sparse file), a PDF padded
// with zeros, a 30 MB text of one line, a CSV of 2,000,000 lines and a 4 GB sparse text.

#include "documents/UFramePDF.h"
#include "documents/UFrameText.h"
#include "common/widgets/UTalveraMessageBox.h"

#include "BenchSupport.h"
#include "PdfBuilder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

bool WriteSparse(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Starts the opening with `start`, serves the event loop until `busy` answers false, and prints
// the time and the longest gap between beats.
void measure(const char* name, const std::function<void()>& start, const std::function<bool()>& busy)
{
    const bench::ServedTime served = bench::TimeServed(start, busy);
    std::printf("%-36s %8.2f s\n", name, served.seconds);
    std::printf("%-36s %8.0f ms\n", (QByteArray(name) + " longest gap").constData(), double(served.longestGapMs));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMessageDlgPresenter(
        [](const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&) { return int(mrOk); });
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;

    ectdgen::PdfDocument doc;
    doc.title = QStringLiteral("Padded");
    doc.pages = 3;
    const QString hollow = dir.filePath("hollow.pdf");
    const QString padded = dir.filePath("padded.pdf");
    const QString line = dir.filePath("line.txt");
    const QString csv = dir.filePath("rows.csv");
    const QString huge = dir.filePath("huge.txt");
    QByteArray rows = "id,name,value\n";
    for (int i = 1; i < 2000000; ++i) rows += "row" + QByteArray::number(i) + ",name,12345\n";
    if (!WriteSparse(hollow, "%PDF-1.4\n", 512ll << 20) || !WriteSparse(padded, ectdgen::BuildPdf(doc), 512ll << 20)
        || !WriteBytes(line, QByteArray(30 << 20, 'x')) || !WriteBytes(csv, rows)
        || !WriteSparse(huge, "start\n", 4ll << 30))
        return 1;
    rows.clear();

    struct PdfCase {
        const char* name;
        QString path;
    };
    for (const PdfCase& c : {PdfCase{"pdf header + 512 MB zeros", hollow}, PdfCase{"pdf + 512 MB zeros", padded}}) {
        TFramePDF frame;
        frame.resize(800, 600);
        frame.show();
        measure(
            c.name, [&] { frame.BeginOpenPDF(c.path, QString()); }, [&] { return frame.IsOpening(); });
    }
    struct TextCase {
        const char* name;
        QString path;
    };
    for (const TextCase& c : {TextCase{"text 30 MB one line", line}, TextCase{"csv 2,000,000 lines", csv},
                              TextCase{"text 4 GB sparse", huge}}) {
        TFrameText frame;
        frame.resize(800, 600);
        frame.show();
        measure(
            c.name, [&] { frame.OpenFile(c.path, QString()); }, [&] { return frame.IsLoading(); });
    }
    SetMessageDlgPresenter({});
    return 0;
}
