/*
 * Builds the ordered list of entries that a checksum run goes over. Each leaf given to
 * AddLeafToVerifyList first brings in the index and regional backbone items of its sequence, then
 * is appended itself unless it was already listed from another container file. Clear has to come
 * first for a new application, because locations are worked out against the m_document it sets.
 */
#include "checksum/ChecksumList.h"

#include "foundation/BackboneInfo.h"
#include "parsing/DocumentLocation.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString firstLineOf(const QString& fileName)
{
    // An unreadable or empty file gives an empty string; trimming drops the line end that readLine
    // keeps.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readLine()).trimmed();
}

} // namespace

void TChecksumWorkList::Clear(std::shared_ptr<const TOpenedApplication> Document)
{
    // m_items holds raw pointers to the backbone items that m_backboneItems owns, so both have to
    // be emptied together.
    m_items.clear();
    m_urls.clear();
    m_leafContainers.clear();
    m_lastSequence = nullptr;
    m_backboneItems.clear();
    m_document = std::move(Document);
}

QString TChecksumWorkList::leafKey(const QString& id, const QString& sequence, const QString& location)
{
    // The zero character keeps the parts apart: ID "a1" with sequence "2" and ID "a" with sequence
    // "12" would otherwise give the same key.
    return id + QChar(0) + sequence + QChar(0) + location;
}

void TChecksumWorkList::AddBackboneChecksumItems(TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return;
    auto make = [this, SubmInfo](const QString& title, const QString& url) {
        auto item = std::make_unique<TLeafInfo>();
        item->ChecksumVerifyItem = cviBackboneFile;
        item->SetChecksumType(QStringLiteral("md5"));
        item->SubmInfo = SubmInfo;
        item->title = title;
        item->url = url;
        const QString relative = GetLeafRelativePath(item.get());
        item->SetRelativePath(relative);
        item->url = GetLeafURL(item.get(), TLocationContext::Of(m_document.get()));
        // Held as set: the relative path is not the new url's own.
        item->SetRelativePath(relative);
        return item;
    };

    auto index = make(QStringLiteral("Index Backbone file"),
                      SubmInfo->BackboneInfo ? SubmInfo->BackboneInfo->BackboneUrl : QString());
    if (index->url.trimmed().isEmpty()) {
        index->ChecksumVerifyStatus = cvsEmptyUrl;
    } else {
        QString md5File = index->url;
        md5File.replace(QLatin1String("index.xml"), QLatin1String("index-md5.txt"));
        if (QFileInfo(md5File).isFile())
            index->SetChecksum(firstLineOf(md5File));
        else
            index->ChecksumVerifyStatus = cvsVerifiedFailed;
    }

    auto regional = make(QStringLiteral("Regional Backbone file"), SubmInfo->RegionXmlFileName);
    if (regional->url.trimmed().isEmpty())
        regional->ChecksumVerifyStatus = cvsEmptyUrl;
    else if (QFileInfo(regional->url).isFile())
        regional->SetChecksum(SubmInfo->RegionXmlCheckSum);
    else
        regional->ChecksumVerifyStatus = cvsFileNotFound;

    for (auto* item : {&index, &regional}) {
        if (m_urls.contains((*item)->url)) continue;
        m_urls.insert((*item)->url);
        // The raw pointer is taken before the move; the item keeps its address when the vector
        // owns it or grows. An item left out here is freed when the method returns.
        m_items.append(item->get());
        m_backboneItems.push_back(std::move(*item));
    }
}

void TChecksumWorkList::AddLeafToVerifyList(TLeafInfo* Leaf)
{
    if (!Leaf) return;
    // A sequence's backbone items are looked for only once per sequence in a row.
    if (Leaf->SubmInfo != m_lastSequence) {
        // For leaves of sequences A, A, B, A this runs three times; the third time A's urls are
        // found in m_urls and nothing is listed twice.
        AddBackboneChecksumItems(Leaf->SubmInfo);
        m_lastSequence = Leaf->SubmInfo;
    }
    const QString sequence = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    // A leaf without an ID cannot be matched, so it is listed on each call.
    if (!Leaf->ID.isEmpty()) {
        // Listed already when the same document came from another container file; the same
        // leaf met again in its own container file is listed each time.
        const auto found = m_leafContainers.constFind(
            leafKey(Leaf->ID, sequence, GetLeafURL(Leaf, TLocationContext::Of(m_document.get()))));
        if (found != m_leafContainers.cend()) {
            for (const QString& container : *found)
                if (container != Leaf->containerFile) return;
        }
        m_leafContainers[leafKey(Leaf->ID, sequence, Leaf->url)].insert(Leaf->containerFile);
    }
    Leaf->ChecksumVerifyItem = cviLeafFile;
    m_items.append(Leaf);
}
