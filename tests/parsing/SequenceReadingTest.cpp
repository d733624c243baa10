#include "support/TestParse.h"
#include "common/ProgramLog.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"
#include "parsing/ReadingHelpers.h"

#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace sequence_reading_test {

namespace {

// A parser object over the program's own system folder.
struct Reader {
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    Reader() { }

    void open(const QString& folder, TBackboneType type = btApplication)
    {
        parse.Document().BrokenSubmissionsInfoList.clear();
        parse.BackboneInfoManager->BackboneType = type;
        parse.FillBackboneInfoList(folder);
    }
    int leafCount() const
    {
        int n = 0;
        for (const TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (const auto* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntLeaf) ++n;
        return n;
    }
};

ectdgen::WriteResult generate(const ectdgen::ApplicationDescription& app, const QString& folder,
                              const ectdgen::FaultOptions& faults = {})
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    options.faults = faults;
    return ectdgen::WriteApplication(app, folder, options);
}

struct RegionCase {
    const char* region;
    const char* version;
    const char* m1Dtd; // expected M1DTDVersion ("" when the region states none)
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class RegionReadTest : public ::testing::TestWithParam<RegionCase> { };

} // namespace

TEST_P(RegionReadTest, GeneratedApplicationReadsWithRegionVersionsAndLeaves)
{
    const RegionCase& c = GetParam();
    QTemporaryDir dir;
    const auto app = ectdgen::SmallApplication(c.region, c.version);
    const auto written = generate(app, dir.path());
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    Reader r;
    r.open(dir.path());
    const auto& list = r.parse.ApplicationInfo->GetSubmissionList();
    ASSERT_EQ(int(list.size()), app.sequences.size());
    EXPECT_EQ(r.parse.ApplicationInfo->Region, c.region);
    EXPECT_EQ(r.parse.ApplicationInfo->RegionDtdVersion, c.m1Dtd);
    EXPECT_FALSE(r.parse.ApplicationInfo->IsMixedDtd);
    // Newest first.
    EXPECT_EQ(list.front()->SequenceNumber, app.sequences.last().number);
    EXPECT_EQ(list.back()->SequenceNumber, app.sequences.first().number);
    // Every written document leaf is read once, the forms of a US admin block included.
    EXPECT_EQ(r.leafCount(), written.leaves.size());
    EXPECT_FALSE(r.parse.ApplicationInfo->Caption.isEmpty());
    for (const TSubmissionInfo* s : list) {
        EXPECT_EQ(s->Region, c.region);
        EXPECT_FALSE(s->RegionXmlFileName.isEmpty());
        EXPECT_FALSE(s->SectionsList.empty()) << s->SequenceNumber.toStdString();
    }
    EXPECT_TRUE(r.parse.Document().BrokenSubmissionsInfoList.isEmpty())
        << r.parse.Document().BrokenSubmissionsInfoList.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionReadTest,
                         ::testing::Values(RegionCase{"us", "3.3", "3.3"}, RegionCase{"us", "2.01", "2.01"},
                                           RegionCase{"eu", "2.0", "2.0"}, RegionCase{"eu", "3.0.1", "3.0.1"},
                                           RegionCase{"eu", "3.0.4", "3.0.4"}, RegionCase{"ca", "2.2", "2.2"},
                                           RegionCase{"jp", "1.0", "1.0"}, RegionCase{"au", "3.1", "3.1"},
                                           RegionCase{"ch", "1.5", "1.5"}, RegionCase{"gc", "1.1", "1.1"},
                                           RegionCase{"za", "2.1", "2.1"}, RegionCase{"th", "1.0", "1.0"},
                                           RegionCase{"tw", "1.0", "1.0"}));

TEST(SequenceReading, UsSampleEnvelopeValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(generate(ectdgen::SampleUsApplication(), dir.path()).ok);
    Reader r;
    r.open(dir.path());
    const auto& list = r.parse.ApplicationInfo->GetSubmissionList();
    ASSERT_EQ(list.size(), 4u);
    const TSubmissionInfo* first = list.back();
    EXPECT_EQ(first->SequenceNumber, "0000");
    EXPECT_FALSE(first->ApplicationNumber.isEmpty());
    EXPECT_EQ(r.parse.ApplicationInfo->Caption, first->ApplicationNumber);
    ASSERT_NE(first->USAdmin, nullptr);
    EXPECT_FALSE(first->SubmissionType.isEmpty());
    EXPECT_TRUE(r.parse.ApplicationInfo->ContainsUS33Sequence);
    EXPECT_EQ(r.parse.ApplicationInfo->MaxSeqNum, "0003");
}

TEST(SequenceReading, SingleSequenceFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(generate(ectdgen::SampleUsApplication(), dir.filePath("123456")).ok);
    Reader r;
    r.open(dir.filePath("123456/0001"), btSubmission);
    ASSERT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 1);
    EXPECT_EQ(r.parse.ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber, "0001");
    EXPECT_EQ(r.parse.ApplicationInfo->PhysicalFolderName, "123456");
    EXPECT_EQ(r.parse.BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_EQ(r.parse.BackboneInfoManager->SingleBackboneInfo->seqFolderName, "0001/");
}

TEST(SequenceReading, BadInputGivesWarningsAndTheOtherSequencesStillOpen)
{
    QTemporaryDir dir;
    auto app = ectdgen::SmallApplication("us", "3.3");
    app.sequences.append(ectdgen::SequenceDescription{"0002", "", "", "", "", {}, {}});
    app.sequences.append(ectdgen::SequenceDescription{"0003", "", "", "", "", {}, {}});
    ectdgen::FaultOptions faults;
    faults.brokenIndexSequence = "0001";
    faults.missingRegionalSequence = "0002";
    faults.duplicateOfSequence = "0003";
    const auto written = generate(app, dir.path(), faults);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    QDir().mkpath(dir.filePath("not-a-sequence"));

    Reader r;
    r.open(dir.path());
    QStringList numbers;
    for (const TSubmissionInfo* s : r.parse.ApplicationInfo->GetSubmissionList()) numbers << s->SequenceNumber;
    EXPECT_EQ(numbers, (QStringList{"0003", "0002", "0000"})) << numbers.join(",").toStdString();
    const QString warnings = r.parse.Document().BrokenSubmissionsInfoList.join("\n");
    EXPECT_TRUE(warnings.contains("0001/index.xml")) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("not-a-sequence")) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("same number")) << "the duplicate is reported, not dropped silently";
    // Every message is followed by an empty line.
    for (int i = 1; i < r.parse.Document().BrokenSubmissionsInfoList.size(); i += 2)
        EXPECT_TRUE(r.parse.Document().BrokenSubmissionsInfoList[i].isEmpty());
    // A sequence without its regional file is read with an empty regional root of its region.
    const TSubmissionInfo* noRegional = r.parse.ApplicationInfo->GetSubmissionBySequenceNum("0002");
    ASSERT_NE(noRegional, nullptr);
    EXPECT_EQ(noRegional->Region, "us");
    EXPECT_TRUE(noRegional->RegionXmlFileName.endsWith("m1/us/us-regional.xml"));
}

TEST(SequenceReading, NetworkDtdIsNeverFetched)
{
    // The backbone names its DTD by an http address; the check must use the local copy and
    // never try the address (the test has no route to anything but loopback).
    QTemporaryDir dir;
    auto app = ectdgen::SmallApplication("us", "3.3");
    ectdgen::FaultOptions faults;
    faults.httpDtdSequence = "0000";
    ASSERT_TRUE(generate(app, dir.path(), faults).ok);
    Reader r;
    ScopedEnv noProxy("http_proxy", "http://127.0.0.1:9");
    r.open(dir.path());
    EXPECT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 2);
    EXPECT_TRUE(r.parse.Document().BrokenSubmissionsInfoList.isEmpty())
        << r.parse.Document().BrokenSubmissionsInfoList.join("|").toStdString();
    EXPECT_EQ(r.parse.ChooseLocalDtd(dir.filePath("0000/index.xml"), "http://estri.ich.org/eCTD/ich-ectd-3-2.dtd"),
              dir.filePath("0000/util/dtd/ich-ectd-3-2.dtd"));
}

// The DTD check works wherever the application lies, also in folders whose names a URI must
// escape (libxml2 names DTD files by URI).
class InvalidDocument : public ::testing::TestWithParam<const char*> { };

TEST_P(InvalidDocument, GivesADtdWarning)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDir dir(folder);
    auto app = ectdgen::SmallApplication("us", "3.3");
    ASSERT_TRUE(generate(app, dir.path()).ok);
    // An element the DTD does not allow.
    QFile f(dir.filePath("0000/index.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    bytes.replace("</ectd:ectd>", "<not-allowed/></ectd:ectd>");
    testsupport::WriteFile(dir.filePath("0000/index.xml"), bytes);
    const QByteArray before = testsupport::ReadFile(dir.filePath("0000/index.xml"));

    Reader r;
    r.open(dir.path());
    EXPECT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 2) << "the sequence is still read";
    const QString warnings = r.parse.Document().BrokenSubmissionsInfoList.join("\n");
    EXPECT_TRUE(warnings.contains("not-allowed")) << warnings.toStdString();
    // The message names the line of the element it concerns: the one the DTD does not allow, or
    // the root whose content it breaks.
    const QRegularExpressionMatch line = QRegularExpression(R"(\(line (\d+)\))").match(warnings);
    ASSERT_TRUE(line.hasMatch()) << warnings.toStdString();
    const QList<QByteArray> lines = before.split('\n');
    const int number = line.captured(1).toInt();
    ASSERT_TRUE(number >= 1 && number <= lines.size()) << number;
    const QByteArray named = lines[number - 1];
    EXPECT_TRUE(named.contains("<not-allowed/>") || named.contains("<ectd:ectd")) << named.toStdString();
    EXPECT_EQ(testsupport::ReadFile(dir.filePath("0000/index.xml")), before) << "the submission is never changed";

    // Switched off, nothing is validated.
    Reader quiet;
    quiet.parse.ReadOptions().ShowWarningInfo = false;
    quiet.open(dir.path());
    EXPECT_TRUE(quiet.parse.Document().BrokenSubmissionsInfoList.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Folders, InvalidDocument,
                         ::testing::Values("app", "Talvera Corvane by Brinmoor", "a%20b #1", "Übersicht ä"));

TEST(SequenceReading, SmallServices)
{
    EXPECT_EQ(GetSubmissionDate("2026-03-04"), QDate(2026, 3, 4));
    EXPECT_FALSE(GetSubmissionDate("").isValid());
    EXPECT_FALSE(GetSubmissionDate("2026-13-40").isValid());
    EXPECT_EQ(RegionOfRootElement("hcsc_ectd"), "ca");
    EXPECT_EQ(RegionOfRootElement("something"), "us");

    Reader r;
    struct Case {
        const char* path;
        const char* region;
        const char* root;
    };
    const Case cases[] = {
        {"/a/0000/m1/jp/jp-regional-index.xml", "jp", "universal"},
        {"/a/0000/m1/jp/jp-regional.xml", "", ""},
        {"/a/0000/M1/US/us-regional.xml", "", ""},
        {"C:\\a\\0000\\m1\\eu\\eu-regional.xml", "eu", "eu:eu-backbone"},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        QString region;
        const xml::Node root = r.parse.CreateRegionalRootByFileName(c.path, region, doc);
        EXPECT_EQ(region, c.region) << c.path;
        EXPECT_EQ(root.name(), c.root) << c.path;
    }
}

TEST(SequenceReading, LogicalOrderMergesRepeatedSectionsWhenConfigured)
{
    const QString body = "m3-quality/m3-2-body-of-data/";
    ectdgen::ApplicationDescription app;
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    for (const char* substance : {"alpha", "beta"}) {
        ectdgen::LeafDescription leaf;
        leaf.id = QString("limits-") + substance;
        leaf.title = QString("Tests and limits ") + substance;
        leaf.section = body + "m3-2-s-drug-substance[substance=" + substance
            + ";manufacturer=Example]/m3-2-s-4-control-of-drug-substance/m3-2-s-4-1-specification";
        s0.leaves << leaf;
    }
    app.sequences = {s0};
    QTemporaryDir dir;
    ASSERT_TRUE(generate(app, dir.path()).ok);

    auto substanceSections = [](const TestParse& parse) {
        QList<const TSectionInfo*> found;
        for (const TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (const auto* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntSection && rec->SectionInfo->TagName == "m3-2-s-drug-substance")
                    found << rec->SectionInfo;
        return found;
    };
    {
        Reader r;
        r.open(dir.path());
        EXPECT_EQ(substanceSections(r.parse).size(), 2) << "as written: one section per substance";
    }
    {
        Reader r;
        r.parse.ReadOptions().ShowSectionInLogical = true;
        r.open(dir.path());
        ASSERT_EQ(substanceSections(r.parse).size(), 1) << "in logical order: one section for both";
        EXPECT_EQ(r.leafCount(), 2);
        // Each leaf carries the substance of its former section.
        QStringList attributes;
        for (const TSubmissionInfo* s : r.parse.ApplicationInfo->GetSubmissionList())
            for (const auto* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntLeaf) attributes << rec->LeafInfo->parentSecProperties();
        attributes.sort();
        ASSERT_EQ(attributes.size(), 2);
        EXPECT_TRUE(attributes[0].contains("alpha")) << attributes[0].toStdString();
        EXPECT_TRUE(attributes[1].contains("beta")) << attributes[1].toStdString();
    }
}

} // namespace sequence_reading_test
