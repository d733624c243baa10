#pragma once
// The review server's key of a tree item (a sequence, a section, a document, a NeeS folder or
// file, a study file, a study category or a study document), built from the item's record and
// the open application. One builder serves the trees' indications, the review windows and the
// main window's commands.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/StudyTagging.h"
#include "review/AnnotatedObject.h"

#include <QString>

#include <memory>

class TOpenedApplication;

// The hand-off values and the open application the keys are made of.
struct TReviewKeyContext {
    QString TesselECTDPath;
    QString TesselECTDNum;
    QString TesselEctdSeqNum;
    QString EctdNum; // NeeS keys
    QString EctdSeqNum; // NeeS sequence keys
    QString Region;
    TBackboneType BackboneType = btNone;
    // The sequence number of the single open sequence (empty when none is open alone).
    QString SingleSequenceNumber;

    static TReviewKeyContext FromDocument(const TOpenedApplication& Document);
};

// The key of an item, from the model records it refers to: a record with a NotLeafInfo text is
// keyed as the whole application; a section listed in no other section is a "Module"; a leaf
// takes the key of the section it is listed in; a study composite, its categories and its
// documents take the sequence and section of the study tagging file. Null when the kind needs a
// model object the record lacks (a study document without its document entry among them).
std::unique_ptr<TAnnotatedObject> GetAnnotatedObject(const TReviewKeyContext& Ctx, const TItemNodeInfo& Item);

// GetAnnotatedObject with the application `Document`; null without one.
std::unique_ptr<TAnnotatedObject> GetReviewItemKey(const TOpenedApplication* Document, const TItemNodeInfo* item);

// The document entry a study document's record stands for; null when it has none.
const TSTFDocContent* ReviewStudyDocEntry(const TItemNodeInfo& item);

// Whether the item is a document (a leaf, a NeeS file, a study document).
bool IsReviewDocumentItem(const TItemNodeInfo* item);

// The text of a study category node: the category's name, "[" + its kind + "] " + name for a
// kind other than "Study Documents", "Study Documents" without a category.
QString ReviewStudyTagText(const TItemNodeInfo& item);
