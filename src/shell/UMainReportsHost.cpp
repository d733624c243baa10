// The report commands of the main window: wires the Report menu's lists, the tracking table and
// the tab menu's "PDF Links..." to the reports controller, and serves it as its host (the pages of
// the navigation pane, the study list of the study commands).

#include "shell/UMain.h"
#include "shell/UMainParts.h"
#include "shell/StudyCommands.h"

#include "documents/DocumentTabs.h"
#include "documents/UFramePDF.h"
#include "common/Paths.h"
#include "parsing/ParseModule.h"
#include "reports/ReportsController.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "viewercommon/PdfView.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>

class TMainReportsHost : public QObject, public TReportsHost {
public:
    explicit TMainReportsHost(const TMainWindowParts& Window) : m_window(Window) { }

    QString AppDisplayInfo() const override { return m_window.Navigation.State().AppDisplayInfo; }

    TVirtualStringTree* Tree(TTreeKind Which) const override { return m_window.Navigation.Tree(Which); }

    void ShowSequencePage() override { m_window.Navigation.ShowPage(TNavigationPane::pgSequences); }

    bool ShowStudyPage() override
    {
        TNavigationPane& nav = m_window.Navigation;
        if (!nav.IsPageVisible(TNavigationPane::pgStudies)) return false;
        nav.ShowPage(TNavigationPane::pgStudies);
        // The study outline is built from the current view when first needed.
        TVirtualStringTree* toc = nav.TocTree();
        TVirtualStringTree* tree = nav.StudyOutlineTree();
        TVirtualNode* current = FindCurrentViewNode(toc);
        const std::shared_ptr<TOpenedApplication> shown = m_window.Services.ShownDocument();
        if (tree->TopLevelCount() == 0 && shown && current) {
            TVirtualNode* root = AddKindNode(tree, nullptr, ntApplication);
            BuildStudyTree(nav.State(), *shown, toc, tree, current, nullptr, root);
        }
        return true;
    }

    // The study commands show the page first; the list comes with their timer.
    bool RequestStudyList() override
    {
        TStudyCommands* commands = m_window.StudyCommands;
        if (!commands) return false;
        commands->DisplayStudyList();
        return true;
    }

private:
    const TMainWindowParts m_window;
};

void TFrmMain::CreateReportsControl()
{
    auto* host = new TMainReportsHost(Parts());
    ReportsControl = new TReportsController(*this, *host, this);
    host->setParent(ReportsControl);
    ReportsControl->setObjectName(QStringLiteral("ReportsController"));
    // Until the activity view is built here, opening an activity shows the activity page.
    connect(ReportsControl, &TReportsController::activityViewRequested, this, [this](TSubmissionInfo*) {
        if (m_nav->IsPageVisible(TNavigationPane::pgActivities)) m_nav->ShowPage(TNavigationPane::pgActivities);
    });
    connect(m_documents, &TDocumentTabs::pdfLinksRequested, this, [this](TFramePDF* frame, PItemNodeInfo record) {
        QPointer<TFramePDF> shown(frame);
        const auto goToPage = [shown](int page) {
            if (shown && shown->FoxitPDFSDK1 && page >= 0) shown->FoxitPDFSDK1->goToPage(page);
        };
        const auto followLink = [this, shown](const PdfLink& link) {
            if (!shown) return false;
            bool cancel = false;
            m_documents->onFoxitHyperLink(shown, link, cancel);
            if (IsHandShakeProtocol()) return true;
            // The window stays open when the target is not there to be opened.
            const QString target = link.targetPath.isEmpty() ? link.fileName : link.targetPath;
            return QFileInfo(paths::ResolveCaseInsensitive(paths::ToDiskPath(target))).isFile();
        };
        QString date;
        QString title;
        const TLeafInfo* leaf = record ? record->LeafInfo : nullptr;
        if (leaf) {
            title = leaf->title;
            if (leaf->SubmInfo)
                date = leaf->SubmInfo->SequenceNumber + QStringLiteral(" (")
                    + getFormattedSubmissionDate(leaf->SubmInfo->SubmissionDate) + QLatin1Char(')');
        }
        const QString file =
            frame->CurrentFileName().isEmpty() ? frame->strCachedLocalFileName : frame->CurrentFileName();
        ReportsControl->ShowPDFLinks(file, record, date, title, goToPage, followLink);
    });
}
