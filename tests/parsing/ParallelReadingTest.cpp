// Reading an application with worker threads gives exactly what reading it on the calling thread
// gives: the model with every field of every sequence, section and leaf (the sequence each leaf
// belongs to included), the warnings, the log, the lifecycle statuses and the merged documents,
// also when the backbones are merged while they are read instead of from the files afterwards.

#include "support/TestParse.h"
#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace parallel_reading_test {

namespace {

// Flattens one leaf into a single line, so that two opens can be compared as plain text and a
// mismatch shows the differing field. A leaf field left out here is not compared by the test.
QString describeLeaf(const TLeafInfo* l)
{
    // The order is free as long as both sides use it. The owning sequence is written as number,
    // "@" and regional file name, or "-" when SubmInfo is null, so a leaf attached to the wrong
    // sequence shows up. Status comes last and has to be set before the call.
    const QStringList fields{l->ID,
                             l->checksum(),
                             l->checksum_type(),
                             l->operation,
                             l->xlink_href,
                             l->xlink_type(),
                             l->xlink_role(),
                             l->xlink_show(),
                             l->xlink_actuate(),
                             l->title,
                             l->modified_file,
                             l->url,
                             l->containerFile,
                             l->elementName(),
                             l->application_version(),
                             l->Extras().version,
                             l->font_library(),
                             l->keywords(),
                             l->xmlns_xlink(),
                             l->xml_lang(),
                             l->SectionNodeName,
                             l->SectionValue,
                             l->Extras().SectionSpecificCountry,
                             l->OwnerFileName,
                             l->parentSecProperties(),
                             l->RelativePath(),
                             l->OriginalURL(),
                             l->SubmInfo
                                 ? l->SubmInfo->SequenceNumber + QLatin1Char('@') + l->SubmInfo->RegionXmlFileName
                                 : QStringLiteral("-"),
                             QString::number(l->Status)};
    return fields.join(QLatin1Char('|'));
}

// Gives a section's names, flags and number of child entries, then each property as name=display
// name=value in list order. Of the children only the count is written, so a difference inside them
// does not show here.
QString describeSection(const TSectionInfo* s)
{
    QString text = s->TagName + QLatin1Char('|') + s->FriendlyName + QLatin1Char('|') + s->CompositeName
        + QStringLiteral("|%1%2|%3").arg(s->EmptySection).arg(s->HasEmptySection).arg(s->ChildECTDsList.size());
    for (const TPropertyValueObject* p : s->PropertyValueObjectList)
        text += QLatin1Char('|') + p->PropertyName + QLatin1Char('=') + p->DisplayName + QLatin1Char('=') + p->Value;
    return text;
}

// Everything an open gives, as text; the statuses are worked out on the way.
QStringList describeOpen(TestParse& parse)
{
    // The list starts with the broken submission entries, so a warning that is missing, extra or
    // out of order shifts or changes the lines after it.
    QStringList out = parse.Document().BrokenSubmissionsInfoList;
    const TApplicationInfo* a = parse.ApplicationInfo;
    out << QStringLiteral("app|%1|%2|%3|%4|%5%6%7|%8")
               .arg(a->Region, a->RegionDtdVersion, a->Caption, a->AppFolderName)
               .arg(a->ContainsUS33Sequence)
               .arg(a->IsMixedDtd)
               .arg(a->ContainSTF)
               .arg(a->MaxSeqNum);
    // SubmissionInfo may be null after an open; an empty text then stands in for its number.
    out << QStringLiteral("manager|%1|%2|%3")
               .arg(parse.BackboneInfoManager->BackboneEncoding)
               .arg(parse.BackboneInfoManager->isCroatia)
               .arg(parse.SubmissionInfo ? parse.SubmissionInfo->SequenceNumber : QString());
    // The index is invalidated before the loop so that the statuses are worked out for this model,
    // and again after it so that openWith goes on to the merge without the index used here.
    InvalidateLifecycleIndex(parse.Document());
    for (TSubmissionInfo* s : a->GetSubmissionList()) {
        // Passing all nine strings in one arg call fills the markers in a single pass, so a
        // description that contains "%2" is not expanded again. The two counts are formatted
        // separately and appended.
        out << QStringLiteral("sequence|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                    .arg(s->SequenceNumber, s->Region, s->M1DTDVersion, s->DTDVersion, s->ApplicationNumber,
                         s->SubmissionType, s->SubmissionDate, s->RegionXmlCheckSum, s->SequenceDescription)
                + QStringLiteral("|%1|%2").arg(s->EnvelopeList.size()).arg(s->SectionsList.size());
        // Nodes are written in list order, so their order is compared as well. A node may have a
        // section, a leaf, both or neither.
        for (TItemNodeInfo* r : s->ItemNodeInfoList) {
            QString line = QStringLiteral("  %1").arg(r->NodeType);
            if (r->SectionInfo) line += QLatin1Char(' ') + describeSection(r->SectionInfo);
            if (r->LeafInfo) {
                // The status is stored in the leaf first because describeLeaf prints the stored
                // value.
                r->LeafInfo->Status = GetLeafLifecycleStatus(parse.Document(), r->LeafInfo);
                line += QLatin1Char(' ') + describeLeaf(r->LeafInfo);
            }
            out << line;
        }
    }
    InvalidateLifecycleIndex(parse.Document());
    return out;
}

// What one open leaves behind for comparison. It holds only texts and bytes, so it stays valid
// after the TestParse it came from is gone.
struct Opened {
    QStringList model;
    QByteArray backbone;
    QByteArray regional;
    QStringList log;
};

// Opens the folder with a fresh TestParse and returns everything comparable about the result. Only
// the thread count, the warnings switch and the time of merging differ between calls; everything
// else is fixed, so a difference in the result comes from one of these.
Opened openWith(const QString& folder, int threads, bool validate, bool mergeWhileReading = true)
{
    // Declared outside the inner block, so the capture also covers lines logged while the
    // TestParse is created and destroyed.
    testsupport::LogCapture capture;
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    Opened o;
    {
        TestParse parse;
        // All options and the backbone type are set before FillBackboneInfoList, which does the
        // reading.
        parse.ReadOptions().ReadingThreadCount = threads;
        parse.ReadOptions().ShowWarningInfo = validate;
        parse.ReadOptions().MergeBackbonesWhileReading = mergeWhileReading;
        parse.ReadOptions().ThinLeavesWhileReading = false; // the documents are compared whole
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
        o.model = describeOpen(parse);
        const TMergedView view = BuildMergedView(parse.Document());
        o.backbone = view.Backbone.toBytes(false);
        o.regional = view.Regional.toBytes(false);
    }
    // Without the time stamps.
    for (const QString& line : capture.lines()) o.log << line.section(QStringLiteral(" - "), 1);
    return o;
}

// One generated application. The name becomes part of the test name, so it must be unique and made
// of letters, digits and underscores.
struct ParallelCase {
    const char* name;
    const char* region;
    const char* version;
    ectdgen::FaultOptions faults;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ParallelCase& c, std::ostream* os) { *os << c.name; }

class ParallelReading : public ::testing::TestWithParam<ParallelCase> { };

} // namespace

// Generates one application on disk, then opens it repeatedly and compares each result with a
// single-threaded reference. For each value of validate there is one reference and five variants
// (three thread counts merged while reading, two merged afterwards), so a case makes 12 opens.
TEST_P(ParallelReading, WorkerThreadsGiveWhatTheCallingThreadGives)
{
    const ParallelCase& c = GetParam();
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    options.faults = c.faults;
    const auto app = ectdgen::LargeApplication(12, 600, c.region, c.version);
    const auto written = ectdgen::WriteApplication(app, dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    // Each setting gets its own reference, since ShowWarningInfo may change the warnings and the
    // log.
    for (const bool validate : {true, false}) {
        // The reference: one sequence after the other, the current view merged from the files.
        const Opened serial = openWith(dir.path(), 1, validate, false);
        // Without these two checks an open that read nothing would match another that read
        // nothing, and the test would pass.
        ASSERT_GT(serial.model.size(), 500) << "the open read the leaves";
        ASSERT_FALSE(serial.backbone.isEmpty());
        // Then with the backbones merged as they are read, on the calling thread and on workers;
        // and merged from the files loaded on workers, as an activity's are.
        for (const bool mergeWhileReading : {true, false}) {
            for (const int threads : {1, 2, 4}) {
                if (!mergeWhileReading && threads == 1) continue; // the reference
                SCOPED_TRACE(std::to_string(threads) + (mergeWhileReading ? " threads" : " threads, merged after"));
                const Opened parallel = openWith(dir.path(), threads, validate, mergeWhileReading);
                // The sizes must agree before the loop, which indexes both lists by the same i.
                // The loop stops at the first differing line, as one shift would make the rest
                // differ too.
                ASSERT_EQ(parallel.model.size(), serial.model.size());
                for (qsizetype i = 0; i < serial.model.size(); ++i)
                    ASSERT_EQ(parallel.model[i], serial.model[i]) << "line " << i;
                EXPECT_EQ(parallel.log, serial.log);
                // Comparing inside EXPECT_TRUE keeps a failure from printing both whole documents.
                EXPECT_TRUE(parallel.backbone == serial.backbone);
                EXPECT_TRUE(parallel.regional == serial.regional);
            }
        }
    }
}

// Empty braces leave the fault options at their defaults. In us33_faults the five strings are
// matched to the options by position, so reordering those fields would change which fault each
// number goes to.
INSTANTIATE_TEST_SUITE_P(
    Applications, ParallelReading,
    ::testing::Values(ParallelCase{"us33", "us", "3.3", {}},
                      ParallelCase{"us33_faults",
                                   "us",
                                   "3.3",
                                   {QStringLiteral("0003"), QStringLiteral("0005"), QStringLiteral("0007"),
                                    QStringLiteral("0008"), QStringLiteral("0002")}},
                      ParallelCase{"eu20", "eu", "2.0", {}}, ParallelCase{"eu301", "eu", "3.0.1", {}},
                      ParallelCase{"jp", "jp", "1.0", {}}, ParallelCase{"ca", "ca", "2.2", {}}),
    [](const ::testing::TestParamInfo<ParallelCase>& info) { return std::string(info.param.name); });

} // namespace parallel_reading_test
