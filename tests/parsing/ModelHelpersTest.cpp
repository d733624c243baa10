/*
 * Checks the list-filling helpers and the verify status lookup against data built inside each
 * test. The first test hangs three submissions on one document and switches BackboneType between
 * calls to change what the helpers gather. The second loads a small language file and reads texts
 * through the global DmLang pointer.
 */
#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ModelHelpers, SequenceAndTypeListsFollowTheOpenFolder)
{
    QTemporaryDir empty;
    testsupport::ScopedEnv app("CORVANE_APP_DIR", empty.path());
    TestParse parse;
    auto* a = ModelStore().New<TSubmissionInfo>();
    a->SequenceNumber = "0001";
    a->SubmissionType = "Amendment";
    auto* b = ModelStore().New<TSubmissionInfo>();
    b->SequenceNumber = "0000";
    b->SubmissionType = "amendment";
    auto* c = ModelStore().New<TSubmissionInfo>();
    c->SequenceNumber = "0002";
    c->SubmissionType = "Original";
    for (auto* s : {a, b, c}) parse.ApplicationInfo->AddToSubmissionList(s);
    parse.SubmissionInfo = c;

    // The leftover entry shows that a fill replaces what the list held. The same list is reused
    // for all four calls.
    QStringList list{"stale"};
    // The whole submission list counts here, in the order it was added: "0001" stays ahead of
    // "0000". Of "Amendment" and "amendment" the first spelling is kept.
    parse.BackboneInfoManager->BackboneType = btApplication;
    FillSequenceNumberList(parse.Document(), list);
    EXPECT_EQ(list, (QStringList{"0001", "0000", "0002"}));
    FillSubmissionTypeList(parse.Document(), list);
    EXPECT_EQ(list, (QStringList{"Amendment", "Original"})) << "each type once, ignoring case";

    // Now only the current SubmissionInfo, c, counts.
    parse.BackboneInfoManager->BackboneType = btSubmission;
    FillSequenceNumberList(parse.Document(), list);
    EXPECT_EQ(list, QStringList{"0002"});
    FillSubmissionTypeList(parse.Document(), list);
    EXPECT_EQ(list, QStringList{"Original"});
}

TEST(ModelHelpers, VerifyStatusTexts)
{
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("l.xml"), R"(<l><category name="common">
<s name="msg.mainunit.verify.status.successful">Verified</s><s name="msg.mainunit.verify.status.emptyurl">No location</s>
</category></l>)");
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("l.xml"));
    // DmLang points at a local object, so it is reset before the test returns.
    DmLang = &lang;
    EXPECT_EQ(GetVerifyStatusText(cvsVerifiedSucc), "Verified");
    EXPECT_EQ(GetVerifyStatusText(cvsEmptyUrl), "No location");
    EXPECT_EQ(GetVerifyStatusText(cvsFileNotFound), "") << "a key without a text";
    EXPECT_EQ(GetVerifyStatusText(TChecksumVerifyStatus(99)), "");
    DmLang = nullptr;
}
