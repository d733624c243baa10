/*
 * Answers the report commands by collecting rows from the shown application and presenting them in
 * modal windows. A command usually checks that there is something to report, runs its collector
 * through RunReportCollection, hands the rows to a window on the stack and calls showModal; a
 * cancelled collection ends the command without a window. The tracking table skips the collection
 * step and gets the document itself. The document is held by shared pointer until the window
 * closes. Signals from the windows lead back to the host's trees or out to the caller's callbacks.
 */
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "reports/ReportsController.h"

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "reports/ReportCollect.h"
#include "reports/UPDFLinks.h"
#include "reports/UPromotionalMaterialReport.h"
#include "reports/UReguActivtityList.h"
#include "reports/USectionAttrList.h"
#include "reports/UStudyList.h"
#include "reports/uSubmissionMatrix.h"
#include "common/DesktopServices.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <vector>

namespace {

// An hourglass for the time a command collects.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore; the destructor provides
    // it on the early return after a cancel as well.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

TReportsController::TReportsController(TMainWindowServices& Services, TReportsHost& Host, QWidget* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_parent(Parent)
{
    // Blocks until the window closes. A replacement must also be done with the window before it
    // returns, because callers pass windows that live on their stack.
    ShowModal = [](QDialog& window) { window.exec(); };
    CreateCommands();
}

void TReportsController::CreateCommands()
{
    TCommandRegistry& commands = m_services.Commands();
    // Registers one action and connects its trigger to the given slot, with the controller as
    // receiver, so the connection ends with the controller.
    const auto command = [this, &commands](const char* id, const char* name, const QString& caption,
                                           void (TReportsController::*click)()) {
        connect(commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption), &QAction::triggered,
                this, click);
    };
    command("View.TrackingTable", "TrackingTable1", QStringLiteral("&Tracking Table"),
            &TReportsController::SubmissionMatrix1Click);
    command("Report.Studies", "Studies1", QStringLiteral("&Studies..."), &TReportsController::DisplayStudyList1Click);
    command("Report.RegulatoryActivities", "RegulatoryActivities1", QStringLiteral("&Regulatory Activities..."),
            &TReportsController::DisplayRegulatoryActivityList1Click);
    command("Report.SectionAttributes", "SectionAttributes1", QStringLiteral("Section &Attributes..."),
            &TReportsController::ListofSectionAttributes1Click);
    command("Report.PromotionalMaterials", "PromotionalMaterials1", QStringLiteral("&Promotional Materials..."),
            &TReportsController::mmPromotionalMaterialClick);
    command("TreeMenu.PromotionalMaterials", "PromotionalMaterials2", QStringLiteral("&Promotional Materials"),
            &TReportsController::mmPromotionalMaterialClick);
}

void TReportsController::showModal(QDialog& window)
{
    // The window shows records of the application shown (it keeps that application while it is
    // up): another one replacing it closes the window, whose rows would lead into trees that
    // show the other one by then.
    const QMetaObject::Connection closing =
        connect(&m_services.Hub(), &TDocumentHub::aboutToReplace, &window, &QDialog::reject);
    if (ShowModal) ShowModal(window);
    disconnect(closing);
}

std::shared_ptr<TOpenedApplication> TReportsController::shownDocument() const { return m_services.ShownDocument(); }

bool TReportsController::hasTocNodes() const
{
    const TVirtualStringTree* toc = m_host.Tree(tkToc);
    // A missing tree counts as an empty one, so a caller that passes this check may use the table
    // of contents tree without a null test.
    return toc && toc->TopLevelCount() > 0;
}

void TReportsController::SubmissionMatrix1Click()
{
    // Held while the report is collected and its window is up.
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    if (!document || !document->BackboneInfoManager || !document->ApplicationInfo) return;
    if (document->BackboneInfoManager->BackboneType != btApplication) {
        TalveraMessageDlg(ReportText("msg.mainunit.subm.matrix.only.in.app",
                                     QStringLiteral("The tracking table is available for applications only.")),
                          TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    const QString region = document->ApplicationInfo->Region;
    // The comparison is exact and in lower case; "ch" passes as well as "eu".
    if (region != QLatin1String("eu") && region != QLatin1String("ch")) {
        TalveraMessageDlg(ReportText("msg.mainunit.subm.matrix.only.in.eu",
                                     QStringLiteral("The tracking table is available for EU applications only.")),
                          TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    TFrmSubmissionMatrix window(*document, m_parent);
    window.setWindowTitle(document->ApplicationInfo->DrugNames);
    showModal(window);
}

void TReportsController::ListofSectionAttributes1Click()
{
    // Held while the report is collected and its window is up.
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    if (!hasTocNodes() || !document) return;
    // Plain pointers: the vector owns no section, so the records must outlast the window.
    std::vector<TSectionInfo*> sections;
    {
        // The inner scope ends the hourglass before the report window opens.
        WaitCursor wait;
        const TOpenedApplication& parse = *document;
        // The job fills sections by reference on the worker. That works because this call returns
        // only once the worker has finished or failed to start, and nothing here reads the list
        // before then.
        if (!RunReportCollection(m_parent, QStringLiteral("Collecting the sections..."),
                                 [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
                                     sections = CollectAttributedSections(parse, &stop, progress);
                                 }))
            return;
    }
    TFrmSectionAttr window(m_parent);
    window.DisplayInfo = m_host.AppDisplayInfo();
    window.Region = document->ApplicationInfo ? document->ApplicationInfo->Region : QString();
    window.ASectionList = std::move(sections);
    // The window only names a record; the sequence page is brought up before its node is looked
    // for. A null record passes on a null section, which LocateSectionNode answers with false.
    connect(&window, &TFrmSectionAttr::sectionLocateRequested, this, [this](const TItemNodeInfo* record) {
        m_host.ShowSequencePage();
        LocateSectionNode(m_host.Tree(tkSequences), record ? record->SectionInfo : nullptr);
    });
    showModal(window);
}

// Works in two passes: first through the nodes the tree already has, then, if none fits, by
// expanding its way down from the sequence node. False means nothing was focused, though branches
// opened on the way stay open.
bool TReportsController::LocateSectionNode(TVirtualStringTree* Tree, const TSectionInfo* Section)
{
    if (!Tree || !Section) return false;
    // The views read their sections on their own: a section is matched by its sequence, tag name
    // and name as well as by identity.
    auto same = [Section](const TSectionInfo* s) {
        if (s == Section) return true;
        // The relative path has to agree too, and both records need a SubmInfo; without one only
        // identity counts.
        return s && s->TagName == Section->TagName && s->CompositeName == Section->CompositeName && s->SubmInfo
            && Section->SubmInfo && s->SubmInfo->SequenceNumber == Section->SubmInfo->SequenceNumber
            && s->RelativePath == Section->RelativePath;
    };
    auto sectionNodeIn = [&]() -> TVirtualNode* {
        for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
            const PItemNodeInfo r = TVirtualStringTree::GetNodeData(n);
            if (r && r->NodeType == ntSection && same(r->SectionInfo)) return n;
        }
        return nullptr;
    };
    TVirtualNode* found = sectionNodeIn();
    if (!found) {
        // Nodes are filled when first expanded: open the way from the section's sequence down.
        std::vector<const TSectionInfo*> chain;
        // Inserting at the front reverses the walk from child to parent: the outermost section
        // comes first and Section itself last.
        for (const TSectionInfo* s = Section; s; s = s->parentSectionInfo) chain.insert(chain.begin(), s);
        TVirtualNode* at = nullptr;
        // The starting point is the sequence node. If Section has no SubmInfo none can match, so
        // at stays null and the search fails.
        for (TVirtualNode* n = Tree->GetFirst(); n && !at; n = TVirtualStringTree::GetNext(n)) {
            const PItemNodeInfo r = TVirtualStringTree::GetNodeData(n);
            if (r && r->NodeType == ntSubmission && r->SubmInfo && Section->SubmInfo
                && r->SubmInfo->SequenceNumber == Section->SubmInfo->SequenceNumber)
                at = n;
        }
        // Each round goes one level down. For a chain of A, B and C, the sequence node is opened
        // to find A, A to find B, and B to find C; C itself is not opened. A missing level sets at
        // to null and ends the loop.
        for (const TSectionInfo* s : chain) {
            if (!at) break;
            Tree->SetExpanded(at, true);
            TVirtualNode* next = nullptr;
            for (TVirtualNode* c = at->FirstChild(); c && !next; c = c->NextSibling()) {
                const PItemNodeInfo r = TVirtualStringTree::GetNodeData(c);
                // Tag and name suffice here, as the search already stands below the right sequence
                // and parent.
                if (r && r->SectionInfo
                    && (r->SectionInfo == s
                        || (r->SectionInfo->TagName == s->TagName
                            && r->SectionInfo->CompositeName == s->CompositeName)))
                    next = c;
            }
            at = next;
        }
        found = at;
    }
    if (!found) return false;
    // Opens the ancestors up to, but not including, the root node, so that the found node has a
    // row when ViewIndexOf is asked for one.
    for (TVirtualNode* p = found->Parent; p && p != Tree->RootNode(); p = p->Parent) Tree->SetExpanded(p, true);
    Tree->FlashNode(found);
    Tree->SetFocusedNode(found);
    Tree->scrollTo(Tree->ViewIndexOf(found));
    Tree->StartFlashTimer();
    return true;
}

void TReportsController::DisplayStudyList1Click()
{
    if (!hasTocNodes() || !shownDocument()) return;
    // The command ends here when the host answers true. Otherwise the study page has to come up
    // before the list is collected; if it does not, no report appears.
    if (m_host.RequestStudyList()) return;
    if (!m_host.ShowStudyPage()) return;
    ShowStudyList();
}

// Repeats the checks of the menu command, so it can also be called on its own.
void TReportsController::ShowStudyList()
{
    // Held while the report is collected and its window is up.
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    if (!hasTocNodes() || !document) return;
    TStudyList studies;
    {
        WaitCursor wait;
        const QString region = document->ApplicationInfo ? document->ApplicationInfo->Region : QString();
        TVirtualStringTree* tree = m_host.Tree(tkStudyOutline);
        if (!RunReportCollection(m_parent, QStringLiteral("Collecting the studies..."),
                                 [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
                                     studies = CollectStudies(tree, region, &stop, progress);
                                 }))
            return;
    }
    TFrmStudyList window(m_parent);
    window.DisplayCaption = m_host.AppDisplayInfo();
    window.ApplicationCaption = document->ApplicationInfo ? document->ApplicationInfo->Caption : QString();
    window.StudyList = std::move(studies);
    // Inside this lambda studies is the tree, asked for anew at each request, not the list
    // collected above. The node pointers date from the collection, so the tree's nodes must stay
    // in place while the window is up.
    connect(&window, &TFrmStudyList::studyLocateRequested, this, [this](TStudyListItem* item) {
        TVirtualStringTree* studies = m_host.Tree(tkStudyOutline);
        if (!studies || !item || !item->studyNode) return;
        m_host.ShowStudyPage();
        studies->FlashNode(item->studyNode);
        for (TVirtualNode* p = item->studyNode->Parent; p && p != studies->RootNode(); p = p->Parent)
            studies->SetExpanded(p, true);
        studies->SetFocusedNode(item->studyNode);
        studies->scrollTo(studies->ViewIndexOf(item->studyNode));
        studies->StartFlashTimer();
    });
    showModal(window);
}

void TReportsController::DisplayRegulatoryActivityList1Click()
{
    // Held while the report is collected and its window is up.
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    if (!hasTocNodes() || !document) return;
    TReguActList activities;
    {
        WaitCursor wait;
        const TOpenedApplication& parse = *document;
        if (!RunReportCollection(m_parent, QStringLiteral("Collecting the regulatory activities..."),
                                 [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
                                     activities = CollectRegulatoryActivities(parse, &stop, progress);
                                 }))
            return;
    }
    // The window is built on the document as well as the rows; document is declared earlier and so
    // outlives it.
    TFrmReguActivityList window(*document, m_parent);
    window.DisplayCaption = m_host.AppDisplayInfo();
    window.AReguActList = std::move(activities);
    connect(&window, &TFrmReguActivityList::activityViewRequested, this, &TReportsController::activityViewRequested);
    showModal(window);
}

void TReportsController::mmPromotionalMaterialClick()
{
    if (!hasTocNodes()) return;
    QList<TPromotionalMaterialRecord> records;
    TVirtualStringTree* tree = m_host.Tree(tkToc);
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    // May be null, as only the table of contents was checked; the collector therefore gets a
    // pointer and not a reference.
    const TOpenedApplication* parse = document.get();
    // The job ignores its progress argument, so the progress window keeps its busy display.
    if (!RunReportCollection(m_parent, QStringLiteral("Collecting the promotional materials..."),
                             [&](const std::atomic<bool>& stop, const TReportProgress&) {
                                 records = CollectPromotionalMaterials(tree, &stop, parse);
                             }))
        return;
    TFrmPromotionalMaterailRpt window(m_parent);
    window.ApplicationInfo = m_host.AppDisplayInfo();
    window.PMSectionList = records;
    showModal(window);
}

// Reads the links of one file and shows them, leaving navigation to the two callbacks. Either may
// be empty: a page request is then ignored, and following a link answers false.
void TReportsController::ShowPDFLinks(const QString& FileName, const TItemNodeInfo* Item, const QString& SubmissionDate,
                                      const QString& LeafTitle, std::function<void(int PageIndex)> GoToPage,
                                      std::function<bool(const PdfLink& Link)> FollowLink)
{
    Q_UNUSED(Item);
    if (FileName.isEmpty()) return;
    QList<TPDFLinkInfo> links;
    QString error;
    bool read = false;
    // Two outcomes are kept apart: a cancel returns here in silence, while a failed read leaves
    // read false and shows the error below.
    if (!RunReportCollection(m_parent, QStringLiteral("Reading the links..."),
                             [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
                                 read = ReadPDFLinks(FileName, links, &error, &stop, progress);
                             }))
        return;
    if (!read) {
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    TFrmPDFLinks window([FollowLink](const TPDFLinkInfo& link) { return FollowLink ? FollowLink(link.Link) : false; },
                        m_parent);
    window.ApplicationInfo = m_host.AppDisplayInfo();
    window.SubmissionDate = SubmissionDate;
    window.LeafTitle = LeafTitle;
    window.LeafUrl = FileName;
    window.LinksList = links;
    window.HandShakeProtocol = m_services.IsHandShakeProtocol();
    const std::shared_ptr<TOpenedApplication> document = shownDocument();
    // Links can be listed without a shown application; these window fields then keep their initial
    // values.
    if (document && document->BackboneInfoManager) {
        window.BackboneType = document->BackboneInfoManager->BackboneType;
        window.EctdNum = document->BackboneInfoManager->EctdNum;
    }
    if (document && document->ApplicationInfo)
        window.PhysicalFolderName = document->ApplicationInfo->PhysicalFolderName;
    connect(&window, &TFrmPDFLinks::pageRequested, this, [GoToPage](int page) {
        if (GoToPage) GoToPage(page);
    });
    connect(&window, &TFrmPDFLinks::webAddressRequested, this,
            [](const QString& address) { DesktopServices::instance()->openWebAddress(address); });
    showModal(window);
}
