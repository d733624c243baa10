/*
 * Gathers the files whose checksums are to be verified: leaves handed in by the caller, and
 * records made here for the index and regional backbone files of their submissions. m_items lists
 * both kinds as plain pointers; m_backboneItems owns the backbone records only, so a leaf must
 * outlive its place in the list. Adding a leaf adds its submission's backbone files first, and
 * repeated additions are filtered out.
 */
#include "search/ChecksumList.h"

#include "parsing/DocumentLocation.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString firstLineOf(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readLine()).trimmed();
}

} // namespace

void TChecksumWorkList::Clear()
{
    // The plain pointers go before the records that some of them point to are freed.
    m_items.clear();
    m_backboneItems.clear();
}

bool TChecksumWorkList::hasUrl(const QString& url) const
{
    for (const TLeafInfo* item : m_items)
        if (item && item->url == url) return true;
    return false;
}

void TChecksumWorkList::AddBackboneChecksumItems(TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return;
    auto make = [SubmInfo](const QString& title, const QString& url) {
        auto item = std::make_unique<TLeafInfo>();
        item->ChecksumVerifyItem = cviBackboneFile;
        item->checksum_type = QStringLiteral("md5");
        item->SubmInfo = SubmInfo;
        item->title = title;
        item->url = url;
        item->relativePath = GetLeafRelativePath(item.get());
        item->url = GetLeafURL(item.get());
        return item;
    };

    auto index = make(QStringLiteral("Index Backbone file"),
                      SubmInfo->BackboneInfo ? SubmInfo->BackboneInfo->BackboneUrl : QString());
    if (index->url.trimmed().isEmpty()) {
        index->ChecksumVerifyStatus = cvsEmptyUrl;
    } else {
        QString md5File = index->url;
        md5File.replace(QLatin1String("index.xml"), QLatin1String("index-md5.txt"));
        // For an index at 0001/index.xml the expected checksum is the first line of
        // 0001/index-md5.txt; without that file the item is marked as failed at once.
        if (QFileInfo(md5File).isFile())
            index->checksum = firstLineOf(md5File);
        else
            index->ChecksumVerifyStatus = cvsVerifiedFailed;
    }

    auto regional = make(QStringLiteral("Regional Backbone file"), SubmInfo->RegionXmlFileName);
    if (regional->url.trimmed().isEmpty())
        regional->ChecksumVerifyStatus = cvsEmptyUrl;
    else if (QFileInfo(regional->url).isFile())
        regional->checksum = SubmInfo->RegionXmlCheckSum;
    else
        regional->ChecksumVerifyStatus = cvsFileNotFound;

    for (auto* item : {&index, &regional}) {
        if (hasUrl((*item)->url)) continue;
        // The raw pointer stays valid after the move below, because moving a unique_ptr leaves the
        // record where it is.
        m_items.append(item->get());
        m_backboneItems.push_back(std::move(*item));
    }
}

void TChecksumWorkList::AddLeafToVerifyList(TLeafInfo* Leaf)
{
    if (!Leaf) return;
    AddBackboneChecksumItems(Leaf->SubmInfo);
    const QString location = GetLeafURL(Leaf);
    const QString sequence = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    for (const TLeafInfo* item : m_items) {
        if (item == Leaf) return;
        // Leaves count as the same only when ID, sequence and location all agree, so ID a1 in
        // sequences 0001 and 0002 gives two entries. A leaf without an ID is matched by address
        // alone.
        if (!item || item->ChecksumVerifyItem != cviLeafFile || Leaf->ID.isEmpty() || item->ID != Leaf->ID) continue;
        const QString itemSequence = item->SubmInfo ? item->SubmInfo->SequenceNumber : QString();
        if (itemSequence == sequence && GetLeafURL(item) == location) return;
    }
    Leaf->ChecksumVerifyItem = cviLeafFile;
    m_items.append(Leaf);
}
