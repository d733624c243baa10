#include "parsing/ModelHelpers.h"

#include "foundation/LangModule.h"
#include "parsing/ParseModule.h"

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
    return key ? LangText(key) : QString();
}

namespace {

bool singleSequence() { return DmParse->BackboneInfoManager->BackboneType != btApplication; }

} // namespace

void FillSequenceNumberList(QStringList& List)
{
    List.clear();
    if (!DmParse) return;
    if (singleSequence()) {
        if (DmParse->SubmissionInfo) List.append(DmParse->SubmissionInfo->SequenceNumber);
        return;
    }
    for (const TSubmissionInfo* s : DmParse->ApplicationInfo->GetSubmissionList()) List.append(s->SequenceNumber);
}

void FillSubmissionTypeList(QStringList& List)
{
    List.clear();
    if (!DmParse) return;
    if (singleSequence()) {
        if (DmParse->SubmissionInfo) List.append(DmParse->SubmissionInfo->SubmissionType);
        return;
    }
    for (const TSubmissionInfo* s : DmParse->ApplicationInfo->GetSubmissionList())
        if (!List.contains(s->SubmissionType, Qt::CaseInsensitive)) List.append(s->SubmissionType);
}
