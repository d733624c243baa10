#include "shell/DocumentInfo.h"

#include "foundation/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "foundation/ProgramLog.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "documents/uPrintList.h"

#include <QFileInfo>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

namespace {

TOfflineNodeInfo* RecordOf(QTreeWidgetItem* row)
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
{ }

QString TDocumentInfo::OfflineInfoFileName()
{
    if (!DmParse || !DmParse->ApplicationInfo) return QString();
    const TBackboneType type = DmParse->BackboneInfoManager->BackboneType;
    if (type != btApplication && type != btSubmission) return QString();
    const QString sequence =
        type == btApplication || !DmParse->SubmissionInfo ? QString() : DmParse->SubmissionInfo->SequenceNumber;
    return GetOfflineInfoFileName(DmParse->ApplicationInfo->AppFolderName, sequence);
}

void TDocumentInfo::AddToOfflineList(PItemNodeInfo Item)
{
    if (!Item || (Item->NodeType != ntLeaf && Item->NodeType != ntSTFLeaf)) return;
    TLeafInfo* leaf = GetLeafInfoOfNode(Item);
    if (!leaf || leaf->operation == QLatin1String("delete")) return;
    const bool handoff = m_services.IsHandShakeProtocol();
    const QString location = handoff ? GetLeafLocation(leaf, {leaf->relativePath}) : leaf->url;

    auto record = std::make_unique<TOfflineNodeInfo>();
    record->BelongTovstTree = Item->BelongTovstTree;
    record->SectionName = leaf->SectionValue;
    record->SequenceNumber = leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
    record->DocumentTitle = leaf->title;
    record->LocalFileName = location;
    record->FileSize = GetFileSizeText(leaf->OriginalURL, handoff, QStringLiteral("-1 Bytes"));
    record->DocImageIndex = TDmParse::GetImageIndex(location);
    record->LifecycleStatus = GetLifecycleStatusText(GetLeafLifecycleStatus(leaf));
    record->OriginalURL = leaf->OriginalURL;

    for (int i = 0; i < m_offline->topLevelItemCount(); ++i) {
        const TOfflineNodeInfo* r = RecordOf(m_offline->topLevelItem(i));
        if (r && r->SequenceNumber == record->SequenceNumber && r->SectionName == record->SectionName
            && r->DocumentTitle == record->DocumentTitle && r->OriginalURL == record->OriginalURL) {
            TalveraMessageDlg(LangText("msg.bookmark.exists") + QStringLiteral("\r\n[")
                                  + GetRelativePathFromURL(record->LocalFileName) + QLatin1Char(']'),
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
    AddOfflineListItem(record.release());
}

void TDocumentInfo::AddOfflineListItem(TOfflineNodeInfo* Node)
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
    m_offline->addTopLevelItem(row);
}

void TDocumentInfo::ClearRows()
{
    for (int i = m_offline->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_offline->topLevelItem(i);
        delete RecordOf(row);
        row->setData(0, Qt::UserRole, QVariant());
    }
    m_offline->clear();
}

void TDocumentInfo::ClearOfflineList()
{
    const QString file = OfflineInfoFileName();
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    if (!ClearOfflineInfoFile(file)) return;
    ClearRows();
}

void TDocumentInfo::LoadOfflineList()
{
    ClearRows();
    const QString file = OfflineInfoFileName();
    if (file.isEmpty()) return;
    for (auto& record : LoadOfflineNodeInfos(file)) AddOfflineListItem(record.release());
}

void TDocumentInfo::AddToPrintList(PItemNodeInfo Item)
{
    // The program's print list window is made after the main window.
    if (!m_print && FrmPrintList) m_print = FrmPrintList->lvPrintList;
    if (!m_print || !Item || (Item->NodeType != ntLeaf && Item->NodeType != ntSTFLeaf)) return;
    TLeafInfo* leaf = GetLeafInfoOfNode(Item);
    if (!leaf) return;
    const bool handoff = m_services.IsHandShakeProtocol();
    QString path = handoff ? leaf->OriginalURL : leaf->url;
    if (!handoff) path.replace(QLatin1Char('/'), QLatin1Char('\\'));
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
        row->setText(3, GetLeafURL(leaf));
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
}
