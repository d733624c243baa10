/*
 * Walks the list before appending, so one entry with the same title or holding the sequence is
 * enough to refuse the item; an item without a submission is compared by title only.
 */
#include "foundation/ListRecords.h"

#include "foundation/SubmissionInfo.h"

#include <utility>

bool TReguActListItem::AddToReguList(std::unique_ptr<TReguActListItem> Item, TReguActList& AReguActList)
{
    if (!Item) return false;
    const QString sequence = Item->actSubmInfo ? Item->actSubmInfo->SequenceNumber : QString();
    for (const auto& entry : AReguActList) {
        if (entry->actTitle == Item->actTitle) return false;
        if (Item->actSubmInfo && entry->actSequenceList.contains(sequence)) return false;
    }
    AReguActList.push_back(std::move(Item));
    return true;
}
