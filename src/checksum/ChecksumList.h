#pragma once
// The checksum work list: the leaves to check in order, and the two backbone items of each
// sequence concerned, which the list makes and owns until it is cleared. The model's leaves are
// only pointed at.

#include "foundation/LeafInfo.h"
#include "foundation/SubmissionInfo.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <vector>

class TOpenedApplication;

class TChecksumWorkList {
public:
    TChecksumWorkList() = default;
    TChecksumWorkList(const TChecksumWorkList&) = delete;
    TChecksumWorkList& operator=(const TChecksumWorkList&) = delete;

    const QList<TLeafInfo*>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }

    // The application the listed leaves belong to (their locations are named by it); kept while
    // they are listed.
    const std::shared_ptr<const TOpenedApplication>& Document() const { return m_document; }

    // Empties the list and frees the backbone items it made; from now on it lists leaves of
    // `Document` (none: of no application).
    void Clear(std::shared_ptr<const TOpenedApplication> Document = nullptr);

    // Adds the sequence's "Index Backbone file" and "Regional Backbone file" items, each unless
    // an entry with the same url is listed.
    void AddBackboneChecksumItems(TSubmissionInfo* SubmInfo);
    // Adds the leaf's sequence's backbone items, then the leaf (marked cviLeafFile) unless an
    // entry with the same non-empty ID, sequence and location comes from another container file.
    // A leaf added again from the same container file is listed again.
    void AddLeafToVerifyList(TLeafInfo* Leaf);

private:
    static QString leafKey(const QString& id, const QString& sequence, const QString& location);
    QList<TLeafInfo*> m_items;
    // Indexes over m_items, so that listing a whole application stays linear.
    QSet<QString> m_urls;
    // ID, sequence and url of each listed leaf -> the container files it was listed from.
    QHash<QString, QSet<QString>> m_leafContainers;
    const TSubmissionInfo* m_lastSequence = nullptr;
    std::vector<std::unique_ptr<TLeafInfo>> m_backboneItems;
    std::shared_ptr<const TOpenedApplication> m_document;
};
