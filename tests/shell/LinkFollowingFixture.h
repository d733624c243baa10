// The main window, the generated application and the recording desktop layer shared by the
// link-following tests (tests/shell and tests/shell_web).

#pragma once

#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "web/UFrameWebBrowser.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "foundation/Timer.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/RecordingDesktopServices.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/HandoffServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "viewercommon/OnwFile.h"
#include "viewercommon/PdfView.h"
#include "viewercommon/ViewerMessages.h"
#include "PdfBuilder.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using ectdgen::BuildPdf;
using ectdgen::PdfDestination;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace linktest {

QByteArray Pdf(const QString& title, int pages, const QList<PdfLinkAnnotation>& links = {},
               const QList<PdfDestination>& destinations = {})
{
    PdfDocument doc;
    doc.title = title;
    doc.pages = pages;
    doc.links = links;
    doc.destinations = destinations;
    return BuildPdf(doc);
}

struct PlainFile {
    explicit PlainFile(const QString& path)
    {
        info.LongFileName = path;
        info.FileName = QFileInfo(path).fileName();
        item.NodeType = ntPhysicsFile;
        item.PhysicsFileInfo = &info;
    }
    TPhysicsFileInfo info;
    TItemNodeInfo item;
};

// The desktop recorded; a program it is asked to start is started for real when `startForReal`
// is set (the viewer program of the close test).
class Desktop : public RecordingDesktopServices {
public:
    bool startForReal = false;
    std::vector<std::unique_ptr<QProcess>> started;

    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        RecordingDesktopServices::startProgram(program, arguments);
        if (!startForReal) return result;
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        const bool ok = process->waitForStarted(10000);
        started.push_back(std::move(process));
        return ok;
    }
    QList<Call> named(const QString& name) const
    {
        QList<Call> out;
        for (const Call& c : calls)
            if (c.name == name) out << c;
        return out;
    }
};

class LinkFollowingTest : public testsupport::MainWindowFixture {
protected:
    Desktop desktop;
    QStringList boxes;
    std::function<int(const QString&)> answer = [](const QString&) { return int(mrOk); };

    LinkFollowingTest() { confirmWarnings = false; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteFile(app.path() + "/system/UserSettings.xml",
                              ReadFile(testsupport::SourceDir() + "/system/UserSettings.xml")));
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return answer(msg);
        });
        desktop.program = "org.gnome.Evince.desktop";
    }
    std::unique_ptr<TFrmMain> window() { return startWindow(); }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = data.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // A stand-in for the viewer program in the program folder (never run unless asked to).
    QString installViewer()
    {
        const QString path = app.filePath("CorvanePDFViewer");
        EXPECT_TRUE(WriteFile(path, "viewer"));
        return path;
    }
    static QString cannotOpen(const QString& name)
    {
        return FormatDocumentText(DocumentText("msg.mainunit.file.cannot.open", "The file '%s' cannot be opened."),
                                  name);
    }
    static TFramePDF* pdfFrame(TFrmMain& w, int tab)
    {
        TOpenFile* doc = w.Documents().GetDocObjOfTab(tab);
        return doc && doc->TabSheet ? doc->TabSheet->findChild<TFramePDF*>() : nullptr;
    }
    static TFrameWebBrowser* webFrame(TFrmMain& w, int tab)
    {
        TOpenFile* doc = w.Documents().GetDocObjOfTab(tab);
        return doc && doc->TabSheet ? doc->TabSheet->findChild<TFrameWebBrowser*>() : nullptr;
    }
    QStringList onwFiles() const { return QDir(GetConfigFileDir()).entryList({"*.onw"}, QDir::Files); }
};

// The hand-off file's keys as written (section "OINW").
QMap<QString, QString> OnwKeys(const QString& fileName)
{
    const TOnwFile onw(fileName);
    QMap<QString, QString> keys;
    for (const char* key :
         {"callbackurl", "paramlist", "isHandshake", "cachedpath", "relativepath", "ectdNum", "jumptopdfpageindex"})
        keys[key] = onw.ReadString("OINW", key, QStringLiteral("<missing>"));
    return keys;
}

} // namespace linktest
