#include "shell/DocumentInfo.h"

#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "shell/ItemDisplayText.h"
#include "parsing/Lifecycle.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "trees/TreeImages.h"
#include "documents/uPrintList.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

namespace {

TOfflineNodeInfo* RecordOfRow(QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<TOfflineNodeInfo*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

TLeafInfo* LeafOfRow(QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<TLeafInfo*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

} // namespace

TDocumentInfo::TDocumentInfo(TMainWindowServices& services, QTreeWidget* lvOfflineList, QTreeWidget* lvPrintList,
                             QObject* parent)
    : QObject(parent), m_services(services), m_offline(lvOfflineList), m_print(lvPrintList)
{
    // The bookmarks listed are the application shown's: they are read again for the next one.
    connect(&m_services.Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        if (!m_offline) return;
        ClearRows();
        m_otherBookmarks = 0;
    });
}

QString TDocumentInfo::OfflineInfoFileName(const TOpenedApplication* Document)
{
    if (!Document || !Document->ApplicationInfo) return QString();
    const TBackboneType type = Document->BackboneInfoManager->BackboneType;
    if (type != btApplication && type != btSubmission) return QString();
    const QString sequence =
        type == btApplication || !Document->SubmissionInfo ? QString() : Document->SubmissionInfo->SequenceNumber;
    return GetOfflineInfoFileName(Document->ApplicationInfo->AppFolderName, sequence);
}

QString TDocumentInfo::OfflineInfoFileName() const { return OfflineInfoFileName(m_services.ShownDocument().get()); }

void TDocumentInfo::AddToOfflineList(PItemNodeInfo Item, QTreeView* Tree)
{
    if (!Item || (Item->NodeType != ntLeaf && Item->NodeType != ntSTFLeaf)) return;
    TLeafInfo* leaf = GetLeafInfoOfNode(Item);
    if (!leaf || leaf->operation == QLatin1String("delete")) return;
    const bool handoff = m_services.IsHandShakeProtocol();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    const QString location =
        handoff ? GetLeafLocation(leaf, {leaf->relativePath}, TLocationContext::Of(shown.get())) : leaf->url;

    auto record = std::make_unique<TOfflineNodeInfo>();
    record->SectionName = leaf->SectionValue;
    record->SequenceNumber = leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
    record->DocumentTitle = leaf->title;
    record->LocalFileName = location;
    record->FileSize = GetFileSizeText(leaf->OriginalURL, handoff, QStringLiteral("-1 Bytes"));
    record->DocImageIndex = TDmParse::GetImageIndex(location);
    record->LifecycleStatus = GetLifecycleStatusText(shown ? GetLeafLifecycleStatus(*shown, leaf) : lsCurrent);
    record->OriginalURL = leaf->OriginalURL;

    for (int i = 0; i < m_offline->topLevelItemCount(); ++i) {
        const TOfflineNodeInfo* r = RecordOfRow(m_offline->topLevelItem(i));
        if (r && r->SequenceNumber == record->SequenceNumber && r->SectionName == record->SectionName
            && r->DocumentTitle == record->DocumentTitle && r->OriginalURL == record->OriginalURL) {
            TalveraMessageDlg(
                LangText("msg.bookmark.exists") + QStringLiteral("\r\n[")
                    + PathAsShown(GetRelativePathFromURL(record->LocalFileName, TLocationContext::Of(shown.get())))
                    + QLatin1Char(']'),
                TalveraCaption(), mtInformation, {mbOK});
            return;
        }
    }
    const QString file = OfflineInfoFileName();
    if (file.isEmpty()) return;
    try {
        SaveOfflineNodeInfo(file, *record);
    } catch (const std::exception& e) {
        // The pane and the file stay in step: a bookmark that cannot be stored is not shown.
        const QString message = QString::fromUtf8(e.what());
        WriteLog(message);
        TalveraMessageDlg(message, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    AddOfflineListItem(record.release(), Tree);
}

namespace {
constexpr int kBookmarkTreeRole = Qt::UserRole + 2;
}

QTreeView* TDocumentInfo::BookmarkTree(const QTreeWidgetItem* Row)
{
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
    if (!m_services.IsHandShakeProtocol())
        row->setText(5, Node->FileSize == QLatin1String("-1 Bytes") ? QString() : Node->FileSize);
    row->setData(0, Qt::UserRole + 1, Node->DocImageIndex);
    row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Node)));
    if (Tree) row->setData(0, kBookmarkTreeRole, QVariant::fromValue(QPointer<QTreeView>(Tree)));
    m_offline->addTopLevelItem(row);
}

void TDocumentInfo::ClearRows()
{
    for (int i = m_offline->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_offline->topLevelItem(i);
        delete RecordOfRow(row);
        row->setData(0, Qt::UserRole, QVariant());
    }
    m_offline->clear();
}

bool TDocumentInfo::BelongsToOpenApplication(const TOfflineNodeInfo& Bookmark) const
{
    // A server's documents are named by the open's own addresses.
    if (m_services.IsHandShakeProtocol()) return true;
    const QString path = paths::CleanPath(paths::ToDiskPath(Bookmark.LocalFileName));
    if (path.isEmpty()) return false;
    for (const QString& folder : OpenApplicationFolders(TLocationContext::Of(m_services.ShownDocument().get())))
        if (path.startsWith(paths::WithTrailingSlash(folder))) return true;
    return false;
}

void TDocumentInfo::ClearOfflineList()
{
    const QString file = OfflineInfoFileName();
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    if (m_otherBookmarks == 0) {
        if (!ClearOfflineInfoFile(file)) return;
    } else {
        // The file also holds the bookmarks of another application of that name: they stay.
        for (int i = 0; i < m_offline->topLevelItemCount(); ++i)
            if (const TOfflineNodeInfo* r = RecordOfRow(m_offline->topLevelItem(i))) RemoveOfflineNodeInfo(file, *r);
    }
    ClearRows();
}

void TDocumentInfo::LoadOfflineList()
{
    ClearRows();
    m_otherBookmarks = 0;
    const QString file = OfflineInfoFileName();
    if (file.isEmpty()) return;
    // The file is named after the application's name or number, which another application's
    // folder may share: only the bookmarks of this one's folders are shown.
    for (auto& record : LoadOfflineNodeInfos(file)) {
        if (BelongsToOpenApplication(*record))
            AddOfflineListItem(record.release());
        else
            ++m_otherBookmarks;
    }
}

void TDocumentInfo::AddToPrintList(PItemNodeInfo Item)
{
    // The program's print list window is made after the main window.
    if (!m_print && FrmPrintList) m_print = FrmPrintList->lvPrintList;
    if (!m_print || !Item || (Item->NodeType != ntLeaf && Item->NodeType != ntSTFLeaf)) return;
    TLeafInfo* leaf = GetLeafInfoOfNode(Item);
    if (!leaf) return;
    const bool handoff = m_services.IsHandShakeProtocol();
    // The location as the user reads it on this system ("/" between folders).
    const QString path = handoff ? leaf->OriginalURL : leaf->url;
    for (int i = 0; i < m_print->topLevelItemCount(); ++i) {
        // The same document, by its address or by the path the row shows.
        QTreeWidgetItem* row = m_print->topLevelItem(i);
        const TLeafInfo* listed = LeafOfRow(row);
        if (listed && (listed->OriginalURL.trimmed() == path.trimmed() || row->text(3).trimmed() == path.trimmed()))
            return;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(1, leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString());
    row->setText(2, leaf->title);
    if (handoff) {
        row->setText(3, GetLeafURL(leaf, TLocationContext::Of(m_services.ShownDocument().get())));
    } else {
        if (!QFileInfo(leaf->url).isFile()) {
            delete row;
            return;
        }
        row->setText(3, path);
        row->setText(4, GetFileSizeText(leaf->url, false, QString()));
    }
    row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(leaf)));
    row->setData(0, Qt::UserRole + 1, TDmParse::GetImageIndex(leaf->url));
    m_print->addTopLevelItem(row);
    // Local documents are counted when the print job is shown next.
    SetPrintPagesPending(!handoff);
}

// ---- Top information bar ----

namespace {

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
    if (!m_bar.LblTop03) return;
    SetShown(m_bar.LblTop01, false);
    SetShown(m_bar.LblTop02, false);
    SetShown(m_bar.LblTop04, false);
    SetShown(m_bar.CbCountryList, false);
    SetShown(m_bar.LblTop03, true);
    SetShown(m_bar.rzmbTools, true);
    if (Orphaned) {
        m_bar.imgStatus->setPixmap(QPixmap(GetDocsDir() + QStringLiteral("images/exclamation.png")));
        m_bar.imgStatus->show();
        SetColour(m_bar.LblTop03, "red");
        m_bar.LblTop03->setText(LangText("str.orphaned.file"));
        return;
    }
    m_bar.imgStatus->clear();
    m_bar.imgStatus->hide();
    SetColour(m_bar.LblTop03, nullptr);
    if (m_services.IsHandShakeProtocol()) {
        const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
        const TLocationContext locations = TLocationContext::Of(shown.get());
        TLeafInfo temp;
        temp.url = Path;
        temp.relativePath = GetRelativePathFromURL(Path, locations);
        m_bar.LblTop03->setWordWrap(true);
        m_bar.LblTop03->setText(GetLeafURL(&temp, locations));
    } else {
        m_bar.LblTop03->setText(Path);
    }
}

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
    if (!Item->Texts().NotLeafInfo.isEmpty()) {
        const TBackboneType backbone = shown ? shown->BackboneInfoManager->BackboneType : btNone;
        const bool nees = backbone == btNeeSApp || backbone == btNeeSSubm;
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
    if (!leaf || !leaf->SubmInfo || !shown) return;
    const TSubmissionInfo* s = leaf->SubmInfo;
    const TDmParse& catalog = m_services.Catalog();

    // Leaf line.
    const std::uint8_t status = GetLeafLifecycleStatus(*shown, leaf);
    leaf->Status = status;
    SetColour(m_bar.LblTop03, leaf->referSameFile ? "fuchsia" : nullptr);
    const bool gone = status == lsReplaced || status == lsDeleted;
    if (gone) {
        m_bar.imgStatus->setPixmap(TreeImage(status).pixmap(16, 16));
        m_bar.imgStatus->show();
        SetColour(m_bar.LblTop03, "red");
    } else {
        m_bar.imgStatus->clear();
        m_bar.imgStatus->hide();
    }
    QString lower = LangText("msg.mainunit.upper.title") + QStringLiteral(": ") + leaf->title;
    const QString region = s->Region;
    const QString date = LangText("ectd.subm.date", "Submission Date") + QStringLiteral(": ")
        + TDmParse::getFormattedSubmissionDate(s->SubmissionDate);
    QString upperLeft, upperRight;
    bool withUpperLine = true;
    bool hideDate = false;
    if (region == QLatin1String("us") || region == QLatin1String("za") || region == QLatin1String("gc")
        || region == QLatin1String("au") || region == QLatin1String("th")) {
        const QString version = shown->ApplicationInfo ? shown->ApplicationInfo->RegionDtdVersion : QString();
        const QString appType = catalog.UserSettings
            ? GetApplicationTypeDisp(*catalog.UserSettings, region, version, s->ApplicationType)
            : s->ApplicationType;
        upperLeft = s->ApplicationNumber + QLatin1Char('-') + s->SequenceNumber + QLatin1Char(' ') + appType
            + QStringLiteral(", ") + getFormatedSubmissionType(*shown, s->SubmissionType, region);
        upperRight = date;
        bool isNumber = false;
        const double v = version.toDouble(&isNumber);
        hideDate = region != QLatin1String("us") || (isNumber && v >= 3.3);
    } else if (region == QLatin1String("ca")) {
        upperLeft = s->SubmissionIdentifier + QStringLiteral(" - ") + s->SequenceNumber + QLatin1Char(' ')
            + getFormatedSubmissionType(*shown, s->SubmissionType, region);
        upperRight = date;
    } else if (region == QLatin1String("tw")) {
        if (const TTWSubmission* tw = s->TWSubmInfo) {
            upperLeft = tw->ApplicationNum + QLatin1Char('-') + tw->SequenceNum + QLatin1Char(' ')
                + tw->ApplicationType.toUpper() + QLatin1Char(' ') + tw->SubmType;
            upperRight = LangText("ectd.subm.date", "Submission Date") + QStringLiteral(": ")
                + TDmParse::getFormattedSubmissionDate(tw->SubmDate);
        }
    } else if (region == QLatin1String("jp")) {
        if (s->JPHeader) upperLeft = s->JPHeader->DocID;
        upperRight = LangText("ectd.subm.date.jp", "Submission Date") + QStringLiteral(": ")
            + TDmParse::getFormattedSubmissionDate(s->SubmissionDate);
    } else if (region == QLatin1String("eu")) {
        // The envelope records fill the upper line; the lower line is the title alone.
        ShowEuTopLine(s, leaf);
        m_bar.LblTop03->setText(leaf->title);
        SetShown(m_bar.LblTop03, true);
        return;
    } else {
        withUpperLine = false;
        if (region == QLatin1String("ch") && !s->CHEnvelopeList.empty() && s->CHEnvelopeList.front()) {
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
    if (docIndex < 0 || docIndex >= int(study->STFDocContentList.size())) return;
    const TSTFDocContent* content = study->STFDocContentList[std::size_t(docIndex)];
    if (!content) return;

    const QString upper = LangText("str.study", "Study") + QStringLiteral(": <") + study->STFStudyID
        + QStringLiteral("> ") + study->STFTitle;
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
    if (title.trimmed().isEmpty() && linked) title = linked->title;
    if (!content->STFPropertyList.empty()) {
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
