/*
 * Puts tree items into the bookmarks list and the print list, and fills the top information bar
 * for the item shown. A bookmark row carries the bare address of its record, so the records are
 * freed through ClearRows and not by removing a row. Adding bookmarks filters and compares on the
 * calling side, reads sizes and writes the file on a worker, and makes rows after the write has
 * succeeded. LoadOfflineList counts the file's entries that belong elsewhere, and ClearOfflineList
 * relies on that count. The bar is chosen by node type first and by region second, with EU and
 * Swiss upper lines filled by their own methods.
 */
#include "shell/DocumentInfo.h"

#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "foundation/widgets/WorkerWait.h"
#include "common/Worker.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "shell/ItemDisplayText.h"
#include "parsing/Lifecycle.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "trees/TreeImages.h"
#include "documents/uPrintList.h"
#include "parsing/DisplayFormatting.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

namespace {

// The address is kept as a number in the row's data. A row whose data was reset by ClearRows gives
// an empty variant, which reads as 0 and so as null; callers test for that.
TOfflineNodeInfo* RecordOfRow(QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<TOfflineNodeInfo*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

} // namespace

TDocumentInfo::TDocumentInfo(TMainWindowServices& services, QWidget* parentWidget, QObject* parent)
    : QObject(parent), m_services(services)
{
    CreateBookmarksList(parentWidget);
    CreateTopBar(parentWidget);
    // The bookmarks listed are the application shown's: they are read again for the next one.
    connect(&m_services.Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        ClearRows();
        m_otherBookmarks = 0;
    });
}

void TDocumentInfo::CreateBookmarksList(QWidget* parentWidget)
{
    // The first column has no heading and no text: it carries the row's data roles.
    // AddOfflineListItem writes its texts to columns 1 to 5, so a change in the order of these
    // headings has to be made there too.
    m_offline = NewNamedListView(parentWidget, "lvOfflineList",
                                 {QString(), QStringLiteral("Sequence"), QStringLiteral("Title"),
                                  QStringLiteral("Lifecycle Status"), QStringLiteral("File Location"),
                                  QStringLiteral("File Size")});
}

QString TDocumentInfo::OfflineInfoFileName(const TOpenedApplication* Document)
{
    if (!Document || !Document->ApplicationInfo) return QString();
    const TBackboneType type = Document->BackboneInfoManager->BackboneType;
    if (type != btApplication && type != btSubmission) return QString();
    // A whole application passes an empty sequence number. So does a single sequence without
    // SubmissionInfo, which then gets the same file name as its whole application.
    const QString sequence =
        type == btApplication || !Document->SubmissionInfo ? QString() : Document->SubmissionInfo->SequenceNumber;
    return GetOfflineInfoFileName(Document->ApplicationInfo->AppFolderName, sequence);
}

QString TDocumentInfo::OfflineInfoFileName() const { return OfflineInfoFileName(m_services.ShownDocument().get()); }

void TDocumentInfo::AddToOfflineList(PItemNodeInfo Item, QTreeView* Tree) { AddToOfflineList(QList{Item}, Tree); }

namespace {

// What tells two bookmarks apart.
QString bookmarkKey(const TOfflineNodeInfo& r)
{
    // The separator keeps the field borders in the key: sequence "1" with section "23" differs
    // from "12" with "3". Status, size and local file name are left out, so a bookmark whose
    // lifecycle status has changed since still counts as the same one.
    return r.SequenceNumber + QChar(0x1f) + r.SectionName + QChar(0x1f) + r.DocumentTitle + QChar(0x1f) + r.OriginalURL;
}

} // namespace

void TDocumentInfo::AddToOfflineList(const QList<PItemNodeInfo>& Items, QTreeView* Tree)
{
    const bool handoff = m_services.IsHandShakeProtocol();
    // Held for the whole call: it keeps the application alive during the wait, and the comparison
    // with it at the end shows whether another one has been opened meanwhile.
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    const TLocationContext locations = TLocationContext::Of(shown.get());
    // The bookmarks listed, for the duplicates (found through this index, not row by row).
    QSet<QString> listed;
    // The index is built from the rows and not from the file, so entries that LoadOfflineList left
    // out as another folder's do not count as duplicates.
    for (int i = 0; i < m_offline->topLevelItemCount(); ++i)
        if (const TOfflineNodeInfo* r = RecordOfRow(m_offline->topLevelItem(i))) listed.insert(bookmarkKey(*r));

    std::vector<std::unique_ptr<TOfflineNodeInfo>> records;
    QStringList already;
    for (PItemNodeInfo item : Items) {
        if (!item || (item->NodeType != ntLeaf && item->NodeType != ntSTFLeaf)) continue;
        TLeafInfo* leaf = GetLeafInfoOfNode(item);
        // An item without leaf data and a leaf that deletes a document are passed over without a
        // notice.
        if (!leaf || leaf->operation == QLatin1String("delete")) continue;
        auto record = std::make_unique<TOfflineNodeInfo>();
        record->SectionName = leaf->SectionValue;
        record->SequenceNumber = leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
        record->DocumentTitle = leaf->title;
        // In hand-off mode the location is worked out from the leaf's relative path; otherwise the
        // leaf's own url is taken. It has to be set before the next line, which picks the image
        // from it.
        record->LocalFileName = handoff ? GetLeafLocation(leaf, {leaf->RelativePath()}, locations) : leaf->url;
        record->DocImageIndex = GetImageIndex(record->LocalFileName);
        // With no application shown there is nothing to work the status out from, and the leaf
        // counts as current.
        record->LifecycleStatus =
            GetLifecycleStatusText(shown ? GetLeafLifecycleStatus(*shown, leaf) : std::uint8_t(lsCurrent));
        record->OriginalURL = leaf->OriginalURL();
        const QString key = bookmarkKey(*record);
        if (listed.contains(key)) {
            already << PathAsShown(GetRelativePathFromURL(record->LocalFileName, locations));
            continue;
        }
        // The new key joins the index at once, so that two items of the same command with equal
        // keys give one record and one entry in the notice.
        listed.insert(key);
        records.push_back(std::move(record));
    }
    if (!already.isEmpty()) {
        // One notice for the command, naming the first of them.
        QString names = QStringLiteral("[") + already.mid(0, 10).join(QStringLiteral("]\r\n[")) + QLatin1Char(']');
        // Ten names at most are written out. With 12 duplicates the notice shows the first ten and
        // then "... (12)": the number is the total, not the rest.
        if (already.size() > 10) names += QStringLiteral("\r\n... (%1)").arg(already.size());
        TalveraMessageDlg(LangText("msg.bookmark.exists") + QStringLiteral("\r\n") + names, TalveraCaption(),
                          mtInformation, {mbOK});
    }
    // Checked after the notice, so the user is told of duplicates even when nothing is left to
    // add. Without a bookmarks file no rows are made either, since they could not be stored.
    const QString file = OfflineInfoFileName();
    if (records.empty() || file.isEmpty()) return;

    // The sizes are read and the file written on a worker while the window waits; a Cancel
    // before the file is written adds nothing, so the pane and the file stay in step.
    std::vector<QString> sources;
    sources.reserve(records.size());
    for (const auto& r : records) sources.push_back(r->OriginalURL);
    // One slot per record is made beforehand, so the worker writes by index and the vector does
    // not grow under it.
    std::vector<QString> sizes(records.size());
    QString error;
    TWorker worker;
    TWorkerWait wait(m_services.LoadingWindow(), QStringLiteral("bookmarks"));
    // The worker uses this method's locals by reference, so Run has to hold this method here until
    // the worker is done with them.
    const bool saved = wait.Run(worker, [&](TWorker& w, const TWorkerWait::Progress& progress) {
        const std::size_t total = records.size();
        for (std::size_t i = 0; i < total; ++i) {
            // Asked before each document, so a Cancel takes effect once the size being read is
            // finished.
            if (w.StopRequested()) return;
            sizes[i] = GetFileSizeText(sources[i], handoff, QStringLiteral("-1 Bytes"));
            // The total is one more than the documents because writing the file is the last step.
            // Four documents report 1 of 5 up to 4 of 5, and the progress does not look complete
            // while the file is still unwritten.
            progress(qint64(i + 1), qint64(total) + 1);
        }
        // The last point at which a Cancel leaves the file untouched; from here on the save runs
        // through.
        if (w.StopRequested()) return;
        // The save gets borrowed pointers. The records stay owned by `records`, so the early
        // returns below free them.
        std::vector<const TOfflineNodeInfo*> infos;
        for (std::size_t i = 0; i < total; ++i) {
            records[i]->FileSize = sizes[i];
            infos.push_back(records[i].get());
        }
        // A failure is caught inside the worker and handed over as text, so that the message is
        // shown by the calling code after the wait has ended.
        try {
            SaveOfflineNodeInfos(file, infos);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    // This tells a cancelled run from a finished one. A write that failed comes back as a finished
    // run with `error` filled, and is handled next.
    if (!saved) {
        WriteLog(QStringLiteral("Adding %1 bookmarks was cancelled; none was added.").arg(records.size()));
        return;
    }
    if (!error.isEmpty()) {
        // The pane and the file stay in step: bookmarks that cannot be stored are not shown.
        WriteLog(error);
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    // Another application shown meanwhile: the bookmarks are in its predecessor's file only.
    if (m_services.ShownDocument() != shown) return;
    // Painting is held back while the rows are added, so a large section does not redraw the list
    // row by row.
    m_offline->setUpdatesEnabled(false);
    // Ownership passes from `records` to the row here; from now on ClearRows is what frees the
    // record.
    for (auto& record : records) AddOfflineListItem(record.release(), Tree);
    m_offline->setUpdatesEnabled(true);
}

namespace {
// Column 0 of a row uses three roles: Qt::UserRole for the record's address, the next one for the
// image index, and this one for the tree. A further role has to start above it.
constexpr int kBookmarkTreeRole = Qt::UserRole + 2;
}

QTreeView* TDocumentInfo::BookmarkTree(const QTreeWidgetItem* Row)
{
    // The variant holds a QPointer, which Qt sets to null when the tree is destroyed, so a
    // bookmark that outlives its tree gives null and no stale address. A row without the role
    // gives a default QPointer, also null.
    return Row ? Row->data(0, kBookmarkTreeRole).value<QPointer<QTreeView>>().data() : nullptr;
}

void TDocumentInfo::AddOfflineListItem(TOfflineNodeInfo* Node, QTreeView* Tree)
{
    if (!Node) return;
    auto* row = new QTreeWidgetItem;
    row->setText(1, Node->SequenceNumber);
    row->setText(2, Node->DocumentTitle);
    row->setText(3, Node->LifecycleStatus);
    row->setText(4, Node->LocalFileName);
    // "-1 Bytes" is the text AddToOfflineList asks for when a size cannot be told. The record and
    // the file keep it, while the column shows nothing. In hand-off mode the column stays empty
    // whatever the record holds.
    if (!m_services.IsHandShakeProtocol())
        row->setText(5, Node->FileSize == QLatin1String("-1 Bytes") ? QString() : Node->FileSize);
    row->setData(0, Qt::UserRole + 1, Node->DocImageIndex);
    // The tree widget knows this value as a plain number and does not free what it points to. Code
    // that deletes a single row has to delete its record as well.
    row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Node)));
    if (Tree) row->setData(0, kBookmarkTreeRole, QVariant::fromValue(QPointer<QTreeView>(Tree)));
    m_offline->addTopLevelItem(row);
}

void TDocumentInfo::ClearRows()
{
    for (int i = m_offline->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_offline->topLevelItem(i);
        delete RecordOfRow(row);
        // The address is dropped right after the delete, because clear() below can send selection
        // signals; a handler that reads the row then finds null and not a freed record.
        row->setData(0, Qt::UserRole, QVariant());
    }
    m_offline->clear();
}

bool TDocumentInfo::BelongsToOpenApplication(const TOfflineNodeInfo& Bookmark) const
{
    // A server's documents are named by the open's own addresses.
    if (m_services.IsHandShakeProtocol()) return true;
    // Brought to a clean disk path first, so that the comparison with the folders below is one of
    // plain beginnings. A bookmark without a path belongs to no folder.
    const QString path = paths::CleanPath(paths::ToDiskPath(Bookmark.LocalFileName));
    if (path.isEmpty()) return false;
    // The slash ends the folder's name: "/data/app1/" does not match "/data/app10/m1.pdf", which
    // "/data/app1" alone would.
    for (const QString& folder : OpenApplicationFolders(TLocationContext::Of(m_services.ShownDocument().get())))
        if (path.startsWith(paths::WithTrailingSlash(folder))) return true;
    return false;
}

void TDocumentInfo::ClearOfflineList()
{
    const QString file = OfflineInfoFileName();
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    // Zero means that loading found no entry of another folder, so the file can be cleared as a
    // whole. If that fails the rows stay, and the pane still shows what the file holds.
    if (m_otherBookmarks == 0) {
        if (!ClearOfflineInfoFile(file)) return;
    } else {
        // The file also holds the bookmarks of another application of that name: they stay.
        for (int i = 0; i < m_offline->topLevelItemCount(); ++i)
            if (const TOfflineNodeInfo* r = RecordOfRow(m_offline->topLevelItem(i))) RemoveOfflineNodeInfo(file, *r);
    }
    // The rows go last, because the loop above reads their records to find the entries to remove.
    ClearRows();
}

void TDocumentInfo::LoadOfflineList()
{
    // The rows and the count are reset before the file name is looked at, so an application
    // without a bookmarks file ends with an empty list and not with the rows of the one before.
    ClearRows();
    m_otherBookmarks = 0;
    const QString file = OfflineInfoFileName();
    if (file.isEmpty()) return;
    // The file is named after the application's name or number, which another application's
    // folder may share: only the bookmarks of this one's folders are shown.
    for (auto& record : LoadOfflineNodeInfos(file)) {
        // With five entries in the file of which three lie in this application's folders, three
        // rows appear and the count becomes 2. The records not shown are not released, so they are
        // freed with the loaded list.
        if (BelongsToOpenApplication(*record))
            AddOfflineListItem(record.release());
        else
            ++m_otherBookmarks;
    }
}

void TDocumentInfo::AddToPrintList(const QList<PItemNodeInfo>& Items)
{
    // The program's print list window is made after the main window.
    if (!FrmPrintList || Items.isEmpty()) return;
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    const bool handoff = m_services.IsHandShakeProtocol();
    const TLocationContext locations = TLocationContext::Of(shown.get());
    std::vector<TPrintCandidate> candidates;
    candidates.reserve(std::size_t(Items.size()));
    for (PItemNodeInfo item : Items) {
        if (!item || (item->NodeType != ntLeaf && item->NodeType != ntSTFLeaf)) continue;
        // Unlike the bookmarks, a leaf with the "delete" operation is not filtered out here.
        if (TLeafInfo* leaf = GetLeafInfoOfNode(item)) candidates.push_back(PrintCandidateOf(leaf, handoff, locations));
    }
    if (candidates.empty()) return;
    // The candidates are moved into the call and must not be used after it; the counts for the log
    // come from the result.
    const TPrintAddResult added = FrmPrintList->AddDocuments(std::move(candidates), shown);
    WriteLog(QStringLiteral("Add To Print Job: %1 added, %2 listed already, %3 missing on disk%4")
                 .arg(added.Added)
                 .arg(added.AlreadyListed)
                 .arg(added.Missing)
                 .arg(added.Cancelled ? QStringLiteral(", cancelled") : QString()));
}

// ---- Top information bar ----

namespace {

// A null colour removes the label's style sheet altogether, so the label goes back to the colour
// it inherits.
void SetColour(QLabel* label, const char* colour)
{
    if (label) label->setStyleSheet(colour ? QStringLiteral("color: %1;").arg(QLatin1String(colour)) : QString());
}

void SetShown(QWidget* w, bool shown)
{
    if (w) w->setVisible(shown);
}

} // namespace

void TDocumentInfo::ShowTopLineFilePath(const QString& Path, bool Orphaned)
{
    // The lower label stands for the whole bar: CreateTopBar makes the widgets together, so once
    // this one exists the status picture below is used without a test.
    if (!m_bar.LblTop03) return;
    SetShown(m_bar.LblTop01, false);
    SetShown(m_bar.LblTop02, false);
    SetShown(m_bar.LblTop04, false);
    SetShown(m_bar.CbCountryList, false);
    SetShown(m_bar.LblTop03, true);
    SetShown(m_bar.rzmbTools, true);
    // For an orphaned file the notice takes the place of the path, which is not shown.
    if (Orphaned) {
        m_bar.imgStatus->setPixmap(QPixmap(GetDocsDir() + QStringLiteral("images/exclamation.png")));
        m_bar.imgStatus->show();
        SetColour(m_bar.LblTop03, "red");
        m_bar.LblTop03->setText(LangText("str.orphaned.file"));
        return;
    }
    // The picture and the colour may be left from the item shown before, such as a deleted leaf,
    // and have to be undone for a plain path.
    m_bar.imgStatus->clear();
    m_bar.imgStatus->hide();
    SetColour(m_bar.LblTop03, nullptr);
    if (m_services.IsHandShakeProtocol()) {
        const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
        const TLocationContext locations = TLocationContext::Of(shown.get());
        // GetLeafURL works on a leaf, so a temporary one is given the path both as url and as
        // relative path, just to have the address made in the same way as for real leaves.
        TLeafInfo temp;
        temp.url = Path;
        temp.SetRelativePath(GetRelativePathFromURL(Path, locations));
        // Wrapping stays on after this call; ShowDocumentTopLine turns it off again before it
        // fills the bar for an item.
        m_bar.LblTop03->setWordWrap(true);
        m_bar.LblTop03->setText(GetLeafURL(&temp, locations));
    } else {
        m_bar.LblTop03->setText(Path);
    }
}

// The cases are tried in a fixed order: items that are no documents, items with a NotLeafInfo
// text, physics files, study leaves, and last ordinary leaves by the region of their sequence.
// Each case returns by itself, and the widgets' visibility for the remaining regions is set in one
// place at the end.
void TDocumentInfo::ShowDocumentTopLine(PItemNodeInfo Item)
{
    if (!Item || !m_bar.LblTop03) return;
    const TNodeType type = Item->NodeType;
    if (type != ntLeaf && type != ntPhysicsFile && type != ntSTFLeaf) {
        for (QWidget* w :
             {static_cast<QWidget*>(m_bar.CbCountryList), static_cast<QWidget*>(m_bar.LblTop01),
              static_cast<QWidget*>(m_bar.LblTop02), static_cast<QWidget*>(m_bar.LblTop03),
              static_cast<QWidget*>(m_bar.LblTop04), m_bar.rzmbTools, static_cast<QWidget*>(m_bar.imgStatus)})
            SetShown(w, false);
        return;
    }
    SetColour(m_bar.LblTop03, nullptr);
    m_bar.LblTop03->setWordWrap(false);
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    // Tested before the node type, so a study leaf or physics file that carries this text is shown
    // by its path too.
    if (!Item->Texts().NotLeafInfo.isEmpty()) {
        const TBackboneType backbone = shown ? shown->BackboneInfoManager->BackboneType : btNone;
        const bool nees = backbone == btNeeSApp || backbone == btNeeSSubm;
        // The path is shown plainly when it ends with "index.xml" or when the backbone is one of
        // the two NeeS types. With btApplication, "m1/extra.pdf" gives the orphaned notice, and so
        // it does with no application shown.
        ShowTopLineFilePath(Item->Texts().NotLeafInfo,
                            !(Item->Texts().NotLeafInfo.endsWith(QLatin1String("index.xml")) || nees));
        return;
    }
    if (type == ntPhysicsFile) {
        if (Item->PhysicsFileInfo) ShowTopLineFilePath(Item->PhysicsFileInfo->LongFileName, false);
        return;
    }
    if (type == ntSTFLeaf) {
        ShowStudyTopLine(Item);
        return;
    }
    TLeafInfo* leaf = Item->LeafInfo;
    // Without these there is nothing to write. The texts of the item before stay in the bar,
    // though its colour and wrapping have been reset above.
    if (!leaf || !leaf->SubmInfo || !shown) return;
    const TSubmissionInfo* s = leaf->SubmInfo;
    const TDmParse& catalog = m_services.Catalog();

    // Leaf line.
    const std::uint8_t status = GetLeafLifecycleStatus(*shown, leaf);
    // The status just worked out is also stored in the leaf, so showing a document refreshes that
    // field.
    leaf->Status = status;
    SetColour(m_bar.LblTop03, leaf->referSameFile ? "fuchsia" : nullptr);
    const bool gone = status == lsReplaced || status == lsDeleted;
    if (gone) {
        m_bar.imgStatus->setPixmap(TreeImage(status).pixmap(16, 16));
        m_bar.imgStatus->show();
        // Set after the fuchsia of `referSameFile`, so a replaced or deleted leaf is red even when
        // both apply.
        SetColour(m_bar.LblTop03, "red");
    } else {
        m_bar.imgStatus->clear();
        m_bar.imgStatus->hide();
    }
    QString lower = LangText("msg.mainunit.upper.title") + QStringLiteral(": ") + leaf->title;
    const QString region = s->Region;
    const QString date = LangText("ectd.subm.date", "Submission Date") + QStringLiteral(": ")
        + getFormattedSubmissionDate(s->SubmissionDate);
    QString upperLeft, upperRight;
    bool withUpperLine = true;
    bool hideDate = false;
    if (region == QLatin1String("us") || region == QLatin1String("za") || region == QLatin1String("gc")
        || region == QLatin1String("au") || region == QLatin1String("th")) {
        const QString version = shown->ApplicationInfo ? shown->ApplicationInfo->RegionDtdVersion : QString();
        const QString appType = catalog.UserSettings
            ? GetApplicationTypeDisp(*catalog.UserSettings, region, version, s->ApplicationType)
            : s->ApplicationType;
        // Number "123456", sequence "0001" and the type texts "A" and "B" give "123456-0001 A, B".
        upperLeft = s->ApplicationNumber + QLatin1Char('-') + s->SequenceNumber + QLatin1Char(' ') + appType
            + QStringLiteral(", ") + getFormatedSubmissionType(*shown, s->SubmissionType, region);
        upperRight = date;
        bool isNumber = false;
        const double v = version.toDouble(&isNumber);
        // Within this group the date can show for "us" alone, and there it depends on the version:
        // "3.2" shows it, "3.3" hides it. A version that is empty or not a number leaves it shown,
        // because `isNumber` is false.
        hideDate = region != QLatin1String("us") || (isNumber && v >= 3.3);
    } else if (region == QLatin1String("ca")) {
        upperLeft = s->SubmissionIdentifier + QStringLiteral(" - ") + s->SequenceNumber + QLatin1Char(' ')
            + getFormatedSubmissionType(*shown, s->SubmissionType, region);
        upperRight = date;
    } else if (region == QLatin1String("tw")) {
        // Without the Taiwanese record both upper texts stay empty. The labels are still shown,
        // but blank, so they do not keep the previous item's values.
        if (const TTWSubmission* tw = s->TWSubmInfo) {
            upperLeft = tw->ApplicationNum + QLatin1Char('-') + tw->SequenceNum + QLatin1Char(' ')
                + tw->ApplicationType.toUpper() + QLatin1Char(' ') + tw->SubmType;
            upperRight = LangText("ectd.subm.date", "Submission Date") + QStringLiteral(": ")
                + getFormattedSubmissionDate(tw->SubmDate);
        }
    } else if (region == QLatin1String("jp")) {
        if (s->JPHeader) upperLeft = s->JPHeader->DocID;
        upperRight = LangText("ectd.subm.date.jp", "Submission Date") + QStringLiteral(": ")
            + getFormattedSubmissionDate(s->SubmissionDate);
    } else if (region == QLatin1String("eu")) {
        // The envelope records fill the upper line; the lower line is the title alone.
        ShowEuTopLine(s, leaf);
        // This branch returns before the shared ending, which would hide the country list that
        // ShowEuTopLine may just have opened.
        m_bar.LblTop03->setText(leaf->title);
        SetShown(m_bar.LblTop03, true);
        return;
    } else {
        withUpperLine = false;
        if (region == QLatin1String("ch") && !s->CHEnvelopeList.empty() && s->CHEnvelopeList.front()) {
            // SetupToplineInfoCH does not touch the country list, so one left open by an EU leaf
            // has to be hidden here.
            SetShown(m_bar.CbCountryList, false);
            SetupToplineInfoCH(s->CHEnvelopeList.front());
            m_bar.LblTop03->setText(lower);
            return;
        }
    }
    if (m_bar.CbCountryList) m_bar.CbCountryList->hide();
    m_bar.LblTop01->setText(upperLeft);
    m_bar.LblTop02->setText(upperRight);
    m_bar.LblTop03->setText(lower);
    SetShown(m_bar.LblTop01, withUpperLine);
    SetShown(m_bar.LblTop02, withUpperLine && !hideDate);
    SetShown(m_bar.LblTop03, true);
    SetShown(m_bar.LblTop04, false);
    SetShown(m_bar.rzmbTools, true);
}

void TDocumentInfo::ShowStudyTopLine(PItemNodeInfo Item)
{
    const TSTFLeafInfo* study = Item->STFLeafInfo;
    if (!study) return;
    const int docIndex = Item->STFDocContentIndex;
    // The indexes come from the item and are checked against the lists before use. Up to this
    // point no text of the bar has been changed, so a bad index leaves the previous lines
    // standing.
    if (docIndex < 0 || docIndex >= int(study->STFDocContentList.size())) return;
    const TSTFDocContent* content = study->STFDocContentList[std::size_t(docIndex)];
    if (!content) return;

    const QString upper = LangText("str.study", "Study") + QStringLiteral(": <") + study->STFStudyID
        + QStringLiteral("> ") + study->STFTitle;
    // The category text is the fallback for a document without a usable file tag. A tag whose
    // InfoType equals that text shows its name alone; another one, say type "us" and name
    // "synopsis", gives "[us] synopsis".
    QString prefix = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);
    const int tagIndex = Item->STFFileTagIndex;
    if (tagIndex >= 0 && tagIndex < int(content->STFFileTagList.size())) {
        if (const TSTFFileTag* tag = content->STFFileTagList[std::size_t(tagIndex)])
            prefix = tag->InfoType == QLatin1String(TSTFLeafInfo::StandInCategoryText)
                ? tag->Name
                : QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
    }
    TLeafInfo* linked = content->LinkLeafInfo;
    QString title = content->title;
    // A blank title in the study file is replaced by that of the linked leaf, if there is one.
    if (title.trimmed().isEmpty() && linked) title = linked->title;
    if (!content->STFPropertyList.empty()) {
        // Just the first property is looked at. With InfoType "us" and Value "101" it adds " ([us]
        // site-identifier: 101)" to the title.
        const TSTFProperty* site = content->STFPropertyList.front();
        if (site && site->Name == QLatin1String("site-identifier"))
            title += QStringLiteral(" ([") + site->InfoType + QStringLiteral("] ") + site->Name + QStringLiteral(": ")
                + site->Value + QLatin1Char(')');
    }

    SetShown(m_bar.CbCountryList, false);
    SetShown(m_bar.LblTop01, true);
    SetShown(m_bar.LblTop02, false);
    SetShown(m_bar.LblTop03, true);
    SetShown(m_bar.LblTop04, false);
    SetShown(m_bar.rzmbTools, true);
    SetColour(m_bar.LblTop03, nullptr);
    // Reset first, because the lifecycle test below sets colour and picture for replaced and
    // deleted documents and leaves them alone for the rest.
    m_bar.imgStatus->clear();
    m_bar.imgStatus->hide();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (linked && shown) {
        const std::uint8_t status = GetLeafLifecycleStatus(*shown, linked);
        linked->Status = status;
        if (status == lsReplaced || status == lsDeleted) {
            SetColour(m_bar.LblTop03, "red");
            m_bar.imgStatus->setPixmap(TreeImage(status).pixmap(16, 16));
            m_bar.imgStatus->show();
        }
    }
    if (m_bar.LblTop01) m_bar.LblTop01->setText(upper);
    m_bar.LblTop03->setText(prefix + QStringLiteral(": ") + title);
}
