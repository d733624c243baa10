// The study page takes the saved control positions of its language as it is filled.

#include "documents/UFrameStudyInfo.h"
#include "foundation/StudyTagging.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Redirects the application directories to a temporary folder holding an English positions file,
// fills a study page from a study record, and checks that the label took its saved rectangle and
// the number field its text.
TEST(StudyFrame, TheStudyPageTakesItsSavedControlPositions)
{
    QTemporaryDir dir;
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", dir.path()};
    testsupport::ScopedEnv appData{"APPDATA", dir.path()};
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("positions/en/FrameStudy.xml"),
                                       "<?xml version=\"1.0\"?>\n<positions>\n<controls>\n"
                                       "<lbStudyID height=\"21\" left=\"11\" top=\"31\" width=\"201\"/>\n"
                                       "</controls>\n</positions>\n"));
    TFrameStudy frame;
    TSTFLeafInfo study;
    study.STFStudyID = QStringLiteral("S-1");
    FillStudyInfo(&frame, &study);
    // The file names height, left, top and width, while QRect takes left, top, width and height,
    // hence 11, 31, 201, 21.
    EXPECT_EQ(frame.lbStudyID->geometry(), QRect(11, 31, 201, 21));
    EXPECT_EQ(frame.LblStudyNumber->toPlainText(), "S-1");
}
