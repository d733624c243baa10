/*
 * Turns checksum results into display text, and fills caller-supplied lists with sequence numbers
 * or submission types, read from one SubmissionInfo or from the application's submission list
 * depending on the backbone type.
 */
#include "parsing/ModelHelpers.h"

#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"

QString GetVerifyStatusText(TChecksumVerifyStatus Status)
{
    const char* key = nullptr;
    switch (Status) {
    case cvsUnverified:
        key = "msg.mainunit.verify.status.notverified";
        break;
    case cvsEmptyUrl:
        key = "msg.mainunit.verify.status.emptyurl";
        break;
    case cvsFileNotFound:
        key = "msg.mainunit.verify.status.filenotfound";
        break;
    case cvsVerifiedSucc:
        key = "msg.mainunit.verify.status.successful";
        break;
    case cvsVerifiedFailed:
        key = "msg.mainunit.verify.status.failed";
        break;
    }
    // A value without a case leaves key null, and the empty string is returned without asking
    // LangText.
    return key ? LangText(key) : QString();
}

namespace {

bool singleSequence(const TOpenedApplication& Doc) { return Doc.BackboneInfoManager->BackboneType != btApplication; }

} // namespace

void FillSequenceNumberList(const TOpenedApplication& Doc, QStringList& List)
{
    List.clear();
    if (singleSequence(Doc)) {
        // A null SubmissionInfo leaves the list empty, since the old entries are already cleared.
        if (Doc.SubmissionInfo) List.append(Doc.SubmissionInfo->SequenceNumber);
        return;
    }
    for (const TSubmissionInfo* s : Doc.ApplicationInfo->GetSubmissionList()) List.append(s->SequenceNumber);
}

void FillSubmissionTypeList(const TOpenedApplication& Doc, QStringList& List)
{
    List.clear();
    if (singleSequence(Doc)) {
        if (Doc.SubmissionInfo) List.append(Doc.SubmissionInfo->SubmissionType);
        return;
    }
    // The first spelling met is the one kept: "Original", "ORIGINAL", "Variation" gives
    // "Original", "Variation".
    for (const TSubmissionInfo* s : Doc.ApplicationInfo->GetSubmissionList())
        if (!List.contains(s->SubmissionType, Qt::CaseInsensitive)) List.append(s->SubmissionType);
}
