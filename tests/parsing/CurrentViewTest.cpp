#include "support/TestParse.h"
#include "parsing/CurrentView.h"
#include "parsing/ParseModule.h"
#include "parsing/SequenceMerge.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace current_view_test {

namespace {

int countLeaves(const xml::Document& doc, bool* allHaveContainer)
{
    if (doc.isNull()) return 0;
    int n = 0;
    for (const xml::Node& leaf : doc.documentElement().selectNodes("//leaf")) {
        ++n;
        if (!leaf.hasAttribute("container_file")) *allHaveContainer = false;
    }
    return n;
}

struct Opened {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    explicit Opened(const QString& folder, bool thinLeaves = true, bool regionalsWhileReading = true)
    {
        parse.ReadOptions().ShowWarningInfo = false;
        parse.ReadOptions().ThinLeavesWhileReading = thinLeaves;
        parse.ReadOptions().MergeRegionalsWhileReading = regionalsWhileReading;
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
    }
};

// Compares the leaves of a document merged with thinned leaves allowed with those of the same
// document merged from whole leaves, one by one: what the merge and the nesting read is on the
// element or, given up, in the record it carries, as the whole leaf has it; a thinned leaf (one
// without its title) carries its record and has given up what its record holds.
struct ThinnedLeaves {
    int own = 0; // leaves but those naming a regional file, which have no record of their own
    int thinned = 0;
    int withoutReference = 0;
};
ThinnedLeaves expectLeavesAsWhole(const xml::Document& thin, const xml::Document& whole)
{
    ThinnedLeaves counted;
    const QList<xml::Node> leaves = thin.documentElement().selectNodes("//leaf");
    const QList<xml::Node> wholeLeaves = whole.documentElement().selectNodes("//leaf");
    EXPECT_EQ(leaves.size(), wholeLeaves.size());
    if (leaves.size() != wholeLeaves.size()) return counted;
    for (qsizetype i = 0; i < leaves.size(); ++i) {
        const xml::Node& leaf = leaves[i];
        const TLeafInfo* record = ThinnedLeafRecord(leaf);
        const std::pair<const char*, QString> read[] = {
            {"ID", record ? record->ID : QString()},
            {"operation", record ? record->operation : QString()},
            {"container_file", record ? record->containerFile : QString()},
            {"modified-file", record && !leaf.hasAttribute("modified-leaf") ? record->modified_file : QString()},
            {"xlink:href", record ? record->xlink_href : QString()},
        };
        for (const auto& [name, fromRecord] : read)
            EXPECT_EQ(leaf.hasAttribute(name) ? leaf.attribute(name) : fromRecord, wholeLeaves[i].attribute(name))
                << name << " " << leaf.toString().toStdString();
        // The leaf naming the regional file has no record of its own: it stays whole.
        if (leaf.attribute("xlink:href").endsWith("-regional.xml")) {
            EXPECT_TRUE(leaf.hasAttribute("checksum") && leaf.firstChildElement("title"));
            continue;
        }
        ++counted.own;
        if (leaf.firstChildElement("title")) continue;
        ++counted.thinned;
        EXPECT_NE(record, nullptr) << leaf.toString().toStdString();
        if (record) {
            EXPECT_EQ(record->title, wholeLeaves[i].firstChildElement("title").text());
        }
        // What the records hold goes.
        EXPECT_FALSE(leaf.hasAttribute("checksum") || leaf.hasAttribute("checksum-type")
                     || leaf.hasAttribute("xlink:type"))
            << leaf.toString().toStdString();
        // The reference too, once the region is known to be another than Japan's (after the
        // first sequence).
        if (!leaf.hasAttribute("xlink:href")) ++counted.withoutReference;
    }
    return counted;
}

} // namespace

TEST(CurrentView, EveryLeafOfEverySequenceStandsInTheMergedDocumentsWithItsFile)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    Opened o(dir.path());
    ASSERT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 4);
    const TMergedView view = BuildMergedView(o.parse.Document());
    bool containers = true;
    int backboneLeaves = 0, regionalLeaves = 0;
    for (const auto& leaf : written.leaves) {
        if (leaf.container.endsWith("index.xml"))
            ++backboneLeaves;
        else if (!leaf.section.startsWith("form"))
            ++regionalLeaves;
    }
    // Leaves never match: each sequence's leaves all arrive, deletes included. Module 1 of the
    // backbone (the leaf naming the regional file) is replaced whole by the newest sequence's.
    EXPECT_EQ(countLeaves(view.Backbone, &containers), backboneLeaves + 1);
    EXPECT_GE(countLeaves(view.Regional, &containers), regionalLeaves);
    EXPECT_TRUE(containers) << "every merged leaf names the file it came from";
    // The regional administrative block never reaches the merged view.
    EXPECT_TRUE(view.Regional.documentElement().selectNodes("admin").isEmpty());
    // The shared sequence list keeps its order (newest first).
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber, "0003");
}

TEST(CurrentView, OldestSequenceWithoutRegionalFileAndSingleSequences)
{
    QTemporaryDir dir;
    auto app = ectdgen::SmallApplication("eu", "2.0");
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    options.faults.missingRegionalSequence = "0000";
    ASSERT_TRUE(ectdgen::WriteApplication(app, dir.path(), options).ok);
    {
        Opened o(dir.path());
        const TMergedView view = BuildMergedView(o.parse.Document());
        ASSERT_FALSE(view.Regional.isNull()) << "the first regional file found starts the merged document";
        EXPECT_EQ(view.Regional.documentElement().name(), "eu:eu-backbone");
    }
    {
        QTemporaryDir single;
        auto one = ectdgen::SmallApplication("us", "3.3");
        one.sequences.removeLast();
        ASSERT_TRUE(ectdgen::WriteApplication(one, single.path(), options).ok);
        Opened o(single.path());
        const TMergedView view = BuildMergedView(o.parse.Document());
        bool containers = true;
        EXPECT_GT(countLeaves(view.Backbone, &containers), 0);
        EXPECT_TRUE(containers) << "a single sequence is still prepared by the merge";
    }
}

namespace {

// The merged documents of an open of `folder`, as bytes: backbone, then regional.
std::pair<QByteArray, QByteArray> mergedBytes(const QString& folder, bool mergeWhileReading, bool logicalOrder = false,
                                              bool regionalsWhileReading = true)
{
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    parse.ReadOptions().ShowWarningInfo = false;
    parse.ReadOptions().ShowSectionInLogical = logicalOrder;
    parse.ReadOptions().MergeBackbonesWhileReading = mergeWhileReading;
    parse.ReadOptions().MergeRegionalsWhileReading = regionalsWhileReading;
    parse.ReadOptions().ThinLeavesWhileReading = false; // compared whole
    parse.BackboneInfoManager->BackboneType = btApplication;
    parse.FillBackboneInfoList(folder);
    const TMergedView view = BuildMergedView(parse.Document());
    return {view.Backbone.toBytes(false), view.Regional.toBytes(false)};
}

std::vector<TSubmissionInfo*> oldestFirst(const TApplicationInfo& app)
{
    std::vector<TSubmissionInfo*> list = app.GetSubmissionList();
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

// An application of a single sequence too: its view takes the backbone the reading kept rather
// than parse the file again on the window's thread.
TEST(CurrentView, BackbonesMergedWhileReadingGiveTheDocumentsMergedFromTheFiles)
{
    struct Case {
        const char* region;
        const char* version;
        int sequences;
    };
    for (const auto& [region, version, sequences] :
         {Case{"us", "3.3", 6}, Case{"eu", "3.0.1", 6}, Case{"jp", "1.0", 6}, Case{"us", "3.3", 1}}) {
        SCOPED_TRACE(std::string(region) + " " + std::to_string(sequences));
        QTemporaryDir dir;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(
            ectdgen::WriteApplication(ectdgen::LargeApplication(sequences, 240, region, version), dir.path(), options)
                .ok);
        const auto fromFiles = mergedBytes(dir.path(), false);
        ASSERT_FALSE(fromFiles.first.isEmpty()) << region;
        {
            // The view takes the merge made while reading (it does not merge from the files).
            Opened o(dir.path(), false);
            std::shared_ptr<TBackboneMergeAhead> ahead = o.parse.Document().TakeBackboneMergeAhead();
            ASSERT_TRUE(ahead) << region;
            const TSequenceMerger merger(o.parse.Catalog(), *o.parse.ApplicationInfo);
            TBackboneMergeAhead::MergedRegional regional;
            EXPECT_TRUE(
                ahead->TakeBackbone(oldestFirst(*o.parse.ApplicationInfo), merger, false, nullptr, nullptr, &regional)
                    .toBytes(false)
                == fromFiles.first)
                << region;
            // So are the regional files, but a Japanese application's (the view merges those).
            EXPECT_EQ(regional.merged, std::string(region) != "jp") << region;
            if (regional.merged) {
                EXPECT_TRUE(regional.document.toBytes(false) == fromFiles.second) << region;
                EXPECT_EQ(regional.thinned.has_value(), sequences > 1) << "whole leaves: nothing thinned";
                EXPECT_FALSE(regional.thinned.value_or(false));
            }
        }
        const auto whileReading = mergedBytes(dir.path(), true);
        EXPECT_TRUE(whileReading.first == fromFiles.first) << region;
        EXPECT_TRUE(whileReading.second == fromFiles.second) << region;
        // The logical order regroups each backbone as it is read: the view merges from the files.
        EXPECT_TRUE(mergedBytes(dir.path(), true, true) == mergedBytes(dir.path(), false, true)) << region;
    }
}

TEST(CurrentView, MergeWhileReadingIsTakenOnlyForTheSameSequencesMergedTheSameWay)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options).ok);
    const QByteArray expected = mergedBytes(dir.path(), false).first;

    const QByteArray expectedRegional = mergedBytes(dir.path(), false).second;

    enum Change { None, Reversed, OneLess, OtherRegion, OtherFolder };
    for (const Change change : {None, Reversed, OneLess, OtherRegion, OtherFolder}) {
        Opened o(dir.path(), false);
        std::shared_ptr<TBackboneMergeAhead> ahead = o.parse.Document().TakeBackboneMergeAhead();
        ASSERT_TRUE(ahead) << "an application of several sequences is merged while read";
        EXPECT_FALSE(o.parse.Document().TakeBackboneMergeAhead()) << "handed over once";
        std::vector<TSubmissionInfo*> sequences = oldestFirst(*o.parse.ApplicationInfo);
        ASSERT_EQ(sequences.size(), 4u);
        if (change == Reversed) std::reverse(sequences.begin(), sequences.end());
        if (change == OneLess) sequences.pop_back();
        // The section order of another region's titles places sections otherwise.
        const QString region = o.parse.ApplicationInfo->Region;
        if (change == OtherRegion) o.parse.ApplicationInfo->Region = QStringLiteral("eu");
        // The US forms shown are those of the application the folder is named after: the
        // backbones merge alike, the regional files do not.
        const QString folder = o.parse.ApplicationInfo->AppFolderName;
        if (change == OtherFolder) o.parse.ApplicationInfo->AppFolderName = QStringLiteral("999999");
        const TSequenceMerger merger(o.parse.Catalog(), *o.parse.ApplicationInfo);
        o.parse.ApplicationInfo->Region = region;
        o.parse.ApplicationInfo->AppFolderName = folder;
        TBackboneMergeAhead::MergedRegional regional;
        const xml::Document taken = ahead->TakeBackbone(sequences, merger, false, nullptr, nullptr, &regional);
        if (change == None || change == OtherFolder) {
            EXPECT_TRUE(taken.toBytes(false) == expected) << int(change);
        } else {
            EXPECT_TRUE(taken.isNull()) << int(change);
        }
        EXPECT_EQ(regional.merged, change == None) << int(change);
        EXPECT_TRUE(regional.merged ? regional.document.toBytes(false) == expectedRegional : regional.document.isNull())
            << int(change);
        EXPECT_TRUE(ahead->TakeBackbone(oldestFirst(*o.parse.ApplicationInfo), merger, false).isNull()) << "once";
    }
}

TEST(CurrentView, MergeWhileReadingEndsAtASequenceOutOfOrder)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options).ok);
    Opened o(dir.path());
    const std::vector<TSubmissionInfo*> sequences = oldestFirst(*o.parse.ApplicationInfo);
    auto backboneOf = [](const TSubmissionInfo* s) {
        auto doc = std::make_unique<xml::Document>();
        EXPECT_TRUE(doc->load(s->BackboneInfo->BackboneUrl));
        return doc;
    };
    TBackboneMergeAhead ahead(o.parse.Catalog(), *o.parse.ApplicationInfo, false);
    ahead.Add(sequences[0], backboneOf(sequences[0]));
    ahead.Add(sequences[2], backboneOf(sequences[2]));
    EXPECT_FALSE(ahead.Dropped());
    ahead.Add(sequences[1], backboneOf(sequences[1]));
    EXPECT_TRUE(ahead.Dropped()) << "an older sequence after a newer one";
    const TSequenceMerger merger(o.parse.Catalog(), *o.parse.ApplicationInfo);
    EXPECT_TRUE(ahead.TakeBackbone(sequences, merger, false).isNull());

    TBackboneMergeAhead missing(o.parse.Catalog(), *o.parse.ApplicationInfo, false);
    missing.Add(sequences[0], backboneOf(sequences[0]));
    missing.Add(sequences[1], nullptr);
    EXPECT_TRUE(missing.Dropped()) << "a sequence without its backbone";
}

// Thinned while read, the merged backbone is only taken where thinned leaves are allowed (the
// view); everything else (an export, the compiled table of contents) merges whole leaves from
// the files.
TEST(CurrentView, ThinnedBackboneIsTakenOnlyWhereThinnedLeavesAreAllowed)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options).ok);
    const auto whole = mergedBytes(dir.path(), false);
    {
        Opened o(dir.path());
        const TMergedView view = BuildMergedView(o.parse.Document());
        EXPECT_FALSE(view.ThinLeaves());
        EXPECT_TRUE(view.Backbone.toBytes(false) == whole.first) << "merged from the files";
    }
    Opened o(dir.path());
    const TMergedView view = BuildMergedView(o.parse.Document(), *o.parse.ApplicationInfo, true);
    ASSERT_TRUE(view.ThinLeaves());
    const QList<xml::Node> leaves = view.Backbone.documentElement().selectNodes("//leaf");
    ASSERT_GT(leaves.size(), 10);
    int carryingRecord = 0;
    for (const xml::Node& leaf : leaves)
        if (ThinnedLeafRecord(leaf)) ++carryingRecord;
    xml::Document wholeBackbone, wholeRegional;
    ASSERT_TRUE(wholeBackbone.loadFromBytes(whole.first));
    ASSERT_TRUE(wholeRegional.loadFromBytes(whole.second));
    const ThinnedLeaves backbone = expectLeavesAsWhole(view.Backbone, wholeBackbone);
    EXPECT_GT(backbone.thinned, 10);
    EXPECT_EQ(backbone.thinned, backbone.own) << "every leaf with a record of its own";
    EXPECT_GT(backbone.withoutReference, 5);
    EXPECT_EQ(carryingRecord, backbone.thinned);
    // The regional files merged after the first are thinned as the backbones are.
    const ThinnedLeaves regional = expectLeavesAsWhole(view.Regional, wholeRegional);
    EXPECT_GT(regional.thinned, 0);
    EXPECT_EQ(regional.withoutReference, regional.thinned);
}

// Read and thinned as the view's merge takes it, a backbone whose leaves give one ID twice keeps
// both whole, each naming its file as the whole merge has it.
TEST(CurrentView, LeavesOfAnIdGivenTwiceStayWholeInTheThinnedView)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options).ok);
    // The first sequence's second leaf given the ID of its first.
    QFile backbone(dir.path() + "/0000/index.xml");
    ASSERT_TRUE(backbone.open(QIODevice::ReadOnly));
    QByteArray text = backbone.readAll();
    backbone.close();
    const QRegularExpression idPattern(QStringLiteral("<leaf [^>]*ID=\"([^\"]+)\""));
    QRegularExpressionMatchIterator ids = idPattern.globalMatch(QString::fromUtf8(text));
    ASSERT_TRUE(ids.hasNext());
    const QString firstId = ids.next().captured(1);
    ASSERT_TRUE(ids.hasNext());
    const QString secondId = ids.next().captured(1);
    text.replace(QByteArray("ID=\"") + secondId.toUtf8() + '"', QByteArray("ID=\"") + firstId.toUtf8() + '"');
    ASSERT_TRUE(backbone.open(QIODevice::WriteOnly | QIODevice::Truncate));
    backbone.write(text);
    backbone.close();

    const auto whole = mergedBytes(dir.path(), false);
    xml::Document wholeBackbone;
    ASSERT_TRUE(wholeBackbone.loadFromBytes(whole.first));
    Opened o(dir.path());
    const TMergedView view = BuildMergedView(o.parse.Document(), *o.parse.ApplicationInfo, true);
    ASSERT_TRUE(view.ThinLeaves());
    const ThinnedLeaves backbones = expectLeavesAsWhole(view.Backbone, wholeBackbone);
    EXPECT_GT(backbones.thinned, 10);
    int twice = 0;
    for (const xml::Node& leaf : view.Backbone.documentElement().selectNodes("//leaf"))
        if (!ThinnedLeafRecord(leaf) && leaf.attribute("ID") == firstId) {
            ++twice;
            EXPECT_TRUE(leaf.attribute("container_file").endsWith("0000/index.xml")) << leaf.toString().toStdString();
            EXPECT_TRUE(leaf.firstChildElement("title")) << "whole";
        }
    // As many as the whole merge keeps (a later sequence may have replaced one).
    const QList<xml::Node> wholeTwice =
        wholeBackbone.documentElement().selectNodes(QStringLiteral("//leaf[@ID='%1']").arg(firstId));
    EXPECT_GE(twice, 1);
    EXPECT_EQ(twice, wholeTwice.size());
}

// A leaf gives up only what its one record holds with the same value, and only the attributes
// the records list apart; only the document's own leaves, each ID given once, are thinned.
// The regional files merged while reading make the view the regional files merged by the view
// make, with the same leaves thinned; a sequence whose file is missing is passed over as the view
// passes it, and one whose file the reading could not load leaves the regional merge to the view.
// Either way the view is the same.
TEST(CurrentView, RegionalFilesMergedWhileReadingGiveTheViewsMerge)
{
    enum Fault { NoFault, MissingFirst, MissingLater, BrokenLater, TwoForms };
    for (const Fault fault : {NoFault, MissingFirst, MissingLater, BrokenLater, TwoForms}) {
        SCOPED_TRACE(int(fault));
        QTemporaryDir dir;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        if (fault == MissingFirst) options.faults.missingRegionalSequence = "0000";
        if (fault == MissingLater) options.faults.missingRegionalSequence = "0002";
        const auto written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options);
        ASSERT_TRUE(written.ok);
        if (fault == BrokenLater) {
            const QString regional = dir.path() + "/0002/m1/us/us-regional.xml";
            ASSERT_TRUE(QFileInfo(regional).isFile());
            ASSERT_TRUE(testsupport::WriteFile(regional, "<fda-regional:fda-regional><admin>"));
        }
        if (fault == TwoForms) {
            // A second form after the first: the view shows the first, whatever the reading
            // does with the forms it reads.
            QFile file;
            QString text;
            for (const char* sequence : {"0000", "0001", "0002", "0003"}) {
                file.setFileName(dir.path() + "/" + sequence + "/m1/us/us-regional.xml");
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                text = QString::fromUtf8(file.readAll());
                file.close();
                if (text.contains("<form form-type=")) break;
            }
            const qsizetype from = text.indexOf("<form form-type=");
            const qsizetype to = text.indexOf("</form>", from);
            ASSERT_TRUE(from > 0 && to > from);
            QString second = text.mid(from, to + 7 - from);
            second.replace(QRegularExpression("form-type=\"[^\"]*\""), "form-type=\"fdaft1\"");
            second.replace(" ID=\"", " ID=\"second-");
            text.insert(to + 7, second);
            ASSERT_TRUE(testsupport::WriteFile(file.fileName(), text.toUtf8()));
        }
        // Whether the regional files were merged while reading, and the view built from what
        // the reading merged.
        auto view = [&](bool regionalsWhileReading) {
            bool merged = false;
            {
                Opened o(dir.path(), true, regionalsWhileReading);
                std::shared_ptr<TBackboneMergeAhead> ahead = o.parse.Document().TakeBackboneMergeAhead();
                EXPECT_TRUE(ahead);
                const TSequenceMerger merger(o.parse.Catalog(), *o.parse.ApplicationInfo);
                TBackboneMergeAhead::MergedRegional regional;
                std::shared_ptr<const TReadLeafIndex> records;
                std::vector<std::pair<const TSubmissionInfo*, QString>> files;
                const bool taken = ahead
                    && !ahead
                            ->TakeBackbone(oldestFirst(*o.parse.ApplicationInfo), merger, true, &files, &records,
                                           &regional)
                            .isNull();
                // Without the oldest regional file the regional version is not known from the
                // first sequence on: nothing merged while reading is taken.
                EXPECT_EQ(taken, fault != MissingFirst);
                merged = regional.merged;
            }
            auto opened = std::make_unique<Opened>(dir.path(), true, regionalsWhileReading);
            TMergedView built = BuildMergedView(opened->parse.Document(), *opened->parse.ApplicationInfo, true);
            return std::make_tuple(merged, std::move(built), std::move(opened));
        };
        const auto [mergedAhead, ahead, openedAhead] = view(true);
        const auto [mergedByView, own, openedOwn] = view(false);
        EXPECT_EQ(mergedAhead, fault == NoFault || fault == MissingLater || fault == TwoForms);
        if (fault == TwoForms) {
            EXPECT_EQ(ahead.Regional.documentElement().selectNodes("//m1-1-forms/form[@form-type='fdaft1']").size(), 0)
                << "the first form of the file is the one shown";
        }
        EXPECT_FALSE(mergedByView) << "switched off";
        ASSERT_TRUE(ahead.ThinLeaves() && own.ThinLeaves());
        ASSERT_FALSE(ahead.Regional.isNull());
        EXPECT_TRUE(ahead.Regional.toBytes(false) == own.Regional.toBytes(false));
        EXPECT_TRUE(ahead.Backbone.toBytes(false) == own.Backbone.toBytes(false));
        // The same leaves carry their records, each the record of the same leaf.
        const QList<xml::Node> leaves = ahead.Regional.documentElement().selectNodes("//leaf");
        const QList<xml::Node> ownLeaves = own.Regional.documentElement().selectNodes("//leaf");
        ASSERT_EQ(leaves.size(), ownLeaves.size());
        int thinned = 0;
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            const TLeafInfo* record = ThinnedLeafRecord(leaves[i]);
            const TLeafInfo* ownRecord = ThinnedLeafRecord(ownLeaves[i]);
            ASSERT_EQ(record != nullptr, ownRecord != nullptr) << i;
            if (!record) continue;
            ++thinned;
            EXPECT_EQ(record->ID, ownRecord->ID);
            EXPECT_EQ(record->containerFile, ownRecord->containerFile);
        }
        EXPECT_GT(thinned, 0);
    }
}

TEST(CurrentView, ThinnedLeavesGiveUpOnlyWhatTheirRecordHolds)
{
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(
        QByteArray("<ectd xmlns:xlink=\"http://www.w3c.org/1999/xlink\"><m2>"
                   "<leaf ID=\"a\" container_file=\"/s/index.xml\" checksum=\"c1\" checksum-type=\"md5\" "
                   "xlink:type=\"simple\" application-version=\"PDF 1.4\" operation=\"new\" "
                   "xlink:href=\"a.pdf\">\n  <title>A</title>\n</leaf>"
                   "<leaf ID=\"b\" container_file=\"/s/index.xml\" checksum=\"other\" checksum-type=\"md5\">"
                   "<title>B</title></leaf>"
                   "<leaf ID=\"twice\" container_file=\"/s/index.xml\" checksum=\"c3\"><title>T</title></leaf>"
                   "<leaf ID=\"twice\" container_file=\"/s/index.xml\" checksum=\"c3\"><title>T</title></leaf>"
                   "<leaf ID=\"none\" container_file=\"/s/index.xml\" checksum=\"c4\"><title>N</title></leaf>"
                   "<leaf ID=\"dup\" container_file=\"/s/index.xml\" checksum=\"c5\"><title>D</title></leaf>"
                   "<leaf ID=\"dup\" container_file=\"/s/index.xml\" checksum=\"c6\"><title>E</title></leaf>"
                   "<leaf ID=\"elsewhere\" container_file=\"/t/index.xml\" checksum=\"c7\"><title>X</title></leaf>"
                   "</m2></ectd>"),
        nullptr, QStringLiteral("/s/index.xml")));
    TLeafInfo a, b, twice1, twice2, dup, elsewhere;
    a.ID = "a";
    a.SetChecksum("c1");
    a.SetChecksumType("md5");
    a.SetXlinkType("simple");
    a.SetApplicationVersion("PDF 1.4");
    a.xlink_href = "a.pdf";
    b.ID = "b";
    b.SetChecksum("c2"); // not the element's
    b.SetChecksumType("md5");
    twice1.ID = twice2.ID = "twice";
    twice1.SetChecksum("c3");
    twice2.SetChecksum("c3");
    dup.ID = "dup"; // one record, two elements
    dup.SetChecksum("c5");
    elsewhere.ID = "elsewhere"; // a leaf naming another sequence's file
    elsewhere.SetChecksum("c7");
    TLeafInfo* records[] = {&a, &b, &twice1, &twice2, &dup, &elsewhere};
    for (TLeafInfo* l : records) l->containerFile = "/s/index.xml";
    elsewhere.containerFile = "/t/index.xml";
    TItemNodeInfo items[6];
    TSubmissionInfo s;
    for (int i = 0; i < 6; ++i) {
        items[i].NodeType = ntLeaf;
        items[i].LeafInfo = records[i];
        s.ItemNodeInfoList.push_back(&items[i]);
    }
    // The application version is shown among the section properties here: it stays.
    const auto listedApart = [](const QString& name) { return name != "application-version"; };
    EXPECT_EQ(ThinReadLeaves(doc.documentElement(), s, false, listedApart), 2);

    const QList<xml::Node> leaves = doc.documentElement().selectNodes("//leaf");
    ASSERT_EQ(leaves.size(), 8);
    EXPECT_EQ(leaves[0].attributes().size(), 5) << "ID, container, version, operation, reference";
    EXPECT_EQ(leaves[0].attribute("application-version"), "PDF 1.4");
    EXPECT_FALSE(leaves[0].firstChild()) << "title and blank text gone";
    EXPECT_EQ(leaves[1].attribute("checksum"), "other") << "a value the record does not hold stays";
    EXPECT_FALSE(leaves[1].hasAttribute("checksum-type"));
    for (int i = 2; i < 8; ++i) {
        EXPECT_TRUE(leaves[i].hasAttribute("checksum")) << "no single record of its own: whole, " << i;
        EXPECT_TRUE(leaves[i].firstChildElement("title")) << i;
    }

    // The records a thinned leaf's row takes the rest from: those naming the given file.
    TReadLeafIndex index;
    index.Add(s, "/s/index.xml");
    EXPECT_EQ(index.Find("/s/index.xml", "a"), &a);
    EXPECT_EQ(index.Find("/s/index.xml", "twice"), nullptr);
    EXPECT_EQ(index.Find("/t/index.xml", "elsewhere"), nullptr);
    EXPECT_EQ(index.Find("/t/index.xml", "a"), nullptr);

    EXPECT_EQ(ThinnedLeafRecord(leaves[0]), &a);
    EXPECT_EQ(ThinnedLeafRecord(leaves[1]), &b);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(ThinnedLeafRecord(leaves[i]), nullptr) << i;

    // Outside Japanese applications the reference goes as well, and the ID and container file,
    // which the record holds; an operation it does not hold stays.
    EXPECT_EQ(ThinReadLeaves(doc.documentElement(), s, true, listedApart), 2);
    EXPECT_FALSE(leaves[0].hasAttribute("xlink:href"));
    EXPECT_EQ(leaves[0].attributes().size(), 2) << leaves[0].toString().toStdString();
    EXPECT_EQ(leaves[0].attribute("operation"), "new");
    EXPECT_FALSE(leaves[1].hasAttribute("ID") || leaves[1].hasAttribute("container_file"));
    EXPECT_EQ(ThinnedLeafRecord(leaves[0]), &a);
}

// Leaves the reading left without their "container_file" (its records name the document itself):
// a leaf that would give it up stays without it, every other one of them is given it, as the
// reading would have; a leaf without one that the reading did not list is none of the document's.
TEST(CurrentView, LeavesLeftWithoutTheirContainerGetItUnlessTheyGiveItUp)
{
    for (const bool references : {true, false}) {
        SCOPED_TRACE(references ? "references" : "no references");
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromBytes(QByteArray("<ectd><m2>"
                                                 "<leaf ID='own' checksum='c1'><title>O</title></leaf>"
                                                 "<leaf ID='twice' checksum='c2'/><leaf ID='twice' checksum='c2'/>"
                                                 "<leaf ID='norecord' checksum='c3'/>"
                                                 "<leaf ID='unlisted' checksum='c4'/>"
                                                 "<node-extension ID='holder'/>"
                                                 "<leaf ID='written' container_file='/s/index.xml' checksum='c5'/>"
                                                 "</m2></ectd>"),
                                      nullptr, QStringLiteral("/s/index.xml")));
        TLeafInfo own, twice, unlisted, written;
        own.ID = "own";
        own.SetChecksum("c1");
        twice.ID = "twice";
        unlisted.ID = "unlisted";
        unlisted.SetChecksum("c4");
        written.ID = "written";
        written.SetChecksum("c5");
        TLeafInfo* records[] = {&own, &twice, &unlisted, &written};
        TItemNodeInfo items[4];
        TSubmissionInfo s;
        for (int i = 0; i < 4; ++i) {
            records[i]->containerFile = "/s/index.xml";
            items[i].NodeType = ntLeaf;
            items[i].LeafInfo = records[i];
            s.ItemNodeInfoList.push_back(&items[i]);
        }
        const xml::Node m2 = doc.documentElement().firstChildElement();
        std::vector<const void*> unwritten;
        for (xml::Node e = m2.firstChildElement(); e; e = e.nextSiblingElement())
            if (!e.hasAttribute("container_file") && e.attribute("ID") != "unlisted") unwritten.push_back(e.raw());
        ASSERT_EQ(unwritten.size(), 5u);
        const auto listedApart = [](const QString&) { return true; };
        EXPECT_EQ(ThinReadLeaves(doc.documentElement(), s, references, listedApart, nullptr, unwritten), 2)
            << "the leaf of one record listed or written: own and written";

        QStringList withContainer, thinned;
        for (xml::Node e = m2.firstChildElement(); e; e = e.nextSiblingElement()) {
            const QString id = ThinnedLeafRecord(e) ? ThinnedLeafRecord(e)->ID : e.attribute("ID");
            if (e.hasAttribute("container_file")) {
                withContainer << id;
                EXPECT_EQ(e.attribute("container_file"), "/s/index.xml") << id.toStdString();
            }
            if (ThinnedLeafRecord(e)) thinned << id;
        }
        EXPECT_EQ(thinned, QStringList({"own", "written"}));
        if (references)
            EXPECT_EQ(withContainer, QStringList({"twice", "twice", "norecord", "holder"}));
        else
            EXPECT_EQ(withContainer, QStringList({"own", "twice", "twice", "norecord", "holder", "written"}));
        // The leaf nobody listed is not the document's own: neither thinned nor given a file.
        const xml::Node unlistedLeaf = m2.selectSingleNode("leaf[@ID='unlisted']");
        EXPECT_TRUE(unlistedLeaf.hasAttribute("checksum"));
        EXPECT_FALSE(unlistedLeaf.hasAttribute("container_file"));
    }
}

// What a thinned leaf gives up besides: its ID, operation, modified file and container file, each
// only where the record holds the same non-empty text, and the modified file not beside a
// "modified-leaf" (which its readers take instead). The record goes with the element into copies,
// and the modified file a nesting reads comes out the same.
TEST(CurrentView, ThinnedLeavesCarryTheRecordOfWhatTheyGaveUp)
{
    struct Case {
        const char* attributes; // of the leaf, beside its ID and container file
        const char* operation; // the record's
        const char* modifiedFile; // the record's
        QStringList stay; // of ID, operation, modified-file, modified-leaf, container_file
        QString reference; // what a nesting reads as the file it modifies
    };
    const Case cases[] = {
        {"operation='new'", "new", "", {}, ""},
        {"operation='replace' modified-file='../0000/index.xml#a'",
         "replace",
         "../0000/index.xml#a",
         {},
         "../0000/index.xml#a"},
        {"operation='replace' modified-file='../0000/index.xml#a' modified-leaf='../0000/index.xml#b'",
         "replace",
         "../0000/index.xml#a",
         {"modified-file", "modified-leaf"},
         "../0000/index.xml#b"},
        {"operation='Replace ' modified-file='x#a'", "Replace ", "x#a", {}, "x#a"},
        {"operation='' modified-file='x#a'", "", "x#a", {"operation"}, "x#a"},
        {"operation='delete' modified-file='x#a'", "append", "x#a", {"operation"}, "x#a"},
    };
    const auto listedApart = [](const QString&) { return true; };
    for (const Case& c : cases) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromBytes(QByteArray("<ectd><m2><leaf ID='z' container_file='/s/index.xml' ") + c.attributes
                                          + "/></m2></ectd>",
                                      nullptr, QStringLiteral("/s/index.xml")));
        TLeafInfo record;
        record.ID = "z";
        record.containerFile = "/s/index.xml";
        record.operation = c.operation;
        record.modified_file = c.modifiedFile;
        TItemNodeInfo item;
        item.NodeType = ntLeaf;
        item.LeafInfo = &record;
        TSubmissionInfo s;
        s.ItemNodeInfoList.push_back(&item);
        ASSERT_EQ(ThinReadLeaves(doc.documentElement(), s, true, listedApart), 1) << c.attributes;
        const xml::Node leaf = doc.documentElement().selectSingleNode("//leaf");
        QStringList stay;
        for (const char* name : {"ID", "operation", "modified-file", "modified-leaf", "container_file"})
            if (leaf.hasAttribute(name)) stay << name;
        EXPECT_EQ(stay, c.stay) << c.attributes;
        EXPECT_EQ(ThinnedLeafRecord(leaf), &record) << c.attributes;

        // Copied into another document, the record goes along.
        xml::Document other;
        ASSERT_TRUE(other.loadFromBytes("<ectd/>"));
        const xml::Node copied = other.documentElement().appendCopyOf(doc.documentElement());
        EXPECT_EQ(ThinnedLeafRecord(copied.selectSingleNode("//leaf")), &record) << c.attributes;
        EXPECT_EQ(ThinnedLeafRecord(copied), nullptr);

        std::array<xml::AttributeView, 3> found;
        leaf.findAttributes(TSequenceMerger::ModifiedFileNames(), found);
        EXPECT_EQ(TSequenceMerger::ModifiedFileOf(found[0], found[1], found[2], nullptr, &record), c.reference)
            << c.attributes;
    }
}

// Indexes made apart and added together find what one index of the same leaves finds: a file
// named by two of them, an ID given twice in one file or by two of them, an ID the other index
// already holds no leaf for.
TEST(CurrentView, ReadLeafIndexesAddedTogetherFindWhatOneIndexFinds)
{
    struct Given {
        const char* file;
        const char* id;
        int record; // the same number: the same record
    };
    const std::vector<std::vector<Given>> sequences = {
        {{"/a/index.xml", "one", 1},
         {"/a/index.xml", "twice", 2},
         {"/a/index.xml", "twice", 3},
         {"/a/m1/us/us-regional.xml", "r", 4},
         {"/shared.xml", "same", 5},
         {"/shared.xml", "both", 6},
         {"/shared.xml", "dupFirst", 7},
         {"/shared.xml", "dupFirst", 8}},
        {{"/b/index.xml", "one", 9},
         {"/shared.xml", "same", 5},
         {"/shared.xml", "both", 10},
         {"/shared.xml", "dupFirst", 11},
         {"/shared.xml", "new", 12}},
        {{"/shared.xml", "same", 5}, {"/c/index.xml", "dupLast", 13}, {"/c/index.xml", "dupLast", 14}},
    };
    std::vector<std::unique_ptr<TLeafInfo>> records(15);
    std::vector<std::unique_ptr<TItemNodeInfo>> items;
    std::vector<TSubmissionInfo> submissions(sequences.size());
    for (std::size_t i = 0; i < sequences.size(); ++i)
        for (const Given& g : sequences[i]) {
            std::unique_ptr<TLeafInfo>& record = records[std::size_t(g.record)];
            if (!record) {
                record = std::make_unique<TLeafInfo>();
                record->ID = g.id;
                record->containerFile = g.file;
            }
            auto& item = items.emplace_back(std::make_unique<TItemNodeInfo>());
            item->NodeType = ntLeaf;
            item->LeafInfo = record.get();
            submissions[i].ItemNodeInfoList.push_back(item.get());
        }
    TReadLeafIndex one, added;
    for (const TSubmissionInfo& s : submissions) {
        one.AddEveryFile(s);
        TReadLeafIndex apart;
        apart.AddEveryFile(s);
        added.AddIndex(apart);
    }
    struct Expected {
        const char* file;
        const char* id;
        int record; // 0: none
    };
    for (const Expected& e : std::initializer_list<Expected>{{"/a/index.xml", "one", 1},
                                                             {"/b/index.xml", "one", 9},
                                                             {"/a/index.xml", "twice", 0},
                                                             {"/a/m1/us/us-regional.xml", "r", 4},
                                                             {"/shared.xml", "same", 5},
                                                             {"/shared.xml", "both", 0},
                                                             {"/shared.xml", "dupFirst", 0},
                                                             {"/shared.xml", "new", 12},
                                                             {"/c/index.xml", "dupLast", 0},
                                                             {"/c/index.xml", "absent", 0},
                                                             {"/absent.xml", "one", 0}}) {
        SCOPED_TRACE(std::string(e.file) + " " + e.id);
        const TLeafInfo* expected = e.record ? records[std::size_t(e.record)].get() : nullptr;
        EXPECT_EQ(one.Find(e.file, e.id), expected);
        EXPECT_EQ(added.Find(e.file, e.id), expected);
        const auto* oneFile = one.FileRecords(e.file);
        const auto* addedFile = added.FileRecords(e.file);
        ASSERT_EQ(oneFile == nullptr, addedFile == nullptr);
        if (oneFile) {
            EXPECT_EQ(*oneFile, *addedFile);
        }
    }
}

// The view of some of the sequences (an activity) merges backbones it loads itself: where thinned
// leaves are allowed they are thinned as the reading thins its own, every leaf of every member
// still there, and each one has a record to take the rest from; elsewhere, and with thinning
// switched off, they stay whole.
TEST(CurrentView, SomeSequencesMergeThinnedLeavesOnlyWhereAllowed)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(4, 120, "us", "3.3"), dir.path(), options).ok);
    for (const bool thinWhileReading : {true, false}) {
        SCOPED_TRACE(thinWhileReading ? "thinning on" : "thinning off");
        Opened o(dir.path(), thinWhileReading);
        TApplicationInfo some;
        some.Region = o.parse.ApplicationInfo->Region;
        const std::vector<TSubmissionInfo*> all = oldestFirst(*o.parse.ApplicationInfo);
        ASSERT_EQ(all.size(), 4u);
        for (std::size_t i = 1; i < all.size(); ++i) some.AddToSubmissionList(all[i]);

        const TMergedView whole = BuildMergedView(o.parse.Document(), some, false);
        EXPECT_FALSE(whole.ThinLeaves());
        const int wholeLeaves = int(whole.Backbone.documentElement().selectNodes("//leaf").size());
        ASSERT_GT(wholeLeaves, 60);
        int titled = 0;
        for (const xml::Node& leaf : whole.Backbone.documentElement().selectNodes("//leaf"))
            if (leaf.firstChildElement("title")) ++titled;
        EXPECT_EQ(titled, wholeLeaves);

        const TMergedView view = BuildMergedView(o.parse.Document(), some, true);
        const QList<xml::Node> leaves = view.Backbone.documentElement().selectNodes("//leaf");
        EXPECT_EQ(int(leaves.size()), wholeLeaves);
        if (!thinWhileReading) {
            EXPECT_FALSE(view.ThinLeaves());
            EXPECT_EQ(view.Backbone.toBytes(false), whole.Backbone.toBytes(false));
            EXPECT_EQ(view.Regional.toBytes(false), whole.Regional.toBytes(false));
            continue;
        }
        // The members' regional files but the first are thinned as their backbones are.
        EXPECT_GT(expectLeavesAsWhole(view.Regional, whole.Regional).thinned, 0);
        ASSERT_TRUE(view.ThinLeaves());
        // Only the members' backbones, each once.
        EXPECT_EQ(view.ThinnedFiles.size(), all.size() - 1);
        for (const auto& [s, file] : view.ThinnedFiles)
            EXPECT_NE(std::find(all.begin() + 1, all.end(), s), all.end()) << file.toStdString();
        const TReadLeafIndex records(view);
        // The index the merge made as it thinned is the one the members' records give.
        ASSERT_TRUE(view.ThinnedRecords);
        TReadLeafIndex fromRecords;
        for (const auto& [s, file] : view.ThinnedFiles) fromRecords.AddEveryFile(*s);
        int recordsCompared = 0;
        for (const TSubmissionInfo* s : all)
            for (const TItemNodeInfo* item : s->ItemNodeInfoList) {
                const TLeafInfo* leaf = item && item->NodeType == ntLeaf ? item->LeafInfo : nullptr;
                if (!leaf) continue;
                ++recordsCompared;
                EXPECT_EQ(records.Find(leaf->containerFile, leaf->ID), fromRecords.Find(leaf->containerFile, leaf->ID))
                    << leaf->containerFile.toStdString() << " " << leaf->ID.toStdString();
                const bool member = s != all.front();
                EXPECT_EQ(records.Find(leaf->containerFile, leaf->ID) != nullptr, member)
                    << leaf->containerFile.toStdString() << " " << leaf->ID.toStdString();
            }
        EXPECT_GE(recordsCompared, 120) << "every leaf of the four sequences";
        int thinned = 0;
        for (const xml::Node& leaf : leaves) {
            if (leaf.firstChildElement("title")) continue;
            ++thinned;
            EXPECT_FALSE(leaf.hasAttribute("checksum")) << leaf.toString().toStdString();
            // It carries its record, the one the index finds by what the element gave up.
            const TLeafInfo* record = ThinnedLeafRecord(leaf);
            ASSERT_NE(record, nullptr) << leaf.toString().toStdString();
            EXPECT_EQ(records.Find(record->containerFile, record->ID), record);
            EXPECT_FALSE(record->title.isEmpty());
            EXPECT_FALSE(leaf.hasAttribute("ID") || leaf.hasAttribute("container_file"))
                << leaf.toString().toStdString();
        }
        EXPECT_GT(thinned, 60);
    }
}

// The index of the reading's records a view's rows take the rest of thinned leaves from, made from
// the sequences it names; made for a build that was stopped, it gives up at once and names none.
TEST(CurrentView, TheIndexOfReadLeavesStopsWithItsBuild)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(3, 60, "us", "3.3"), dir.path(), options).ok);
    Opened o(dir.path());
    TMergedView view;
    for (TSubmissionInfo* s : oldestFirst(*o.parse.ApplicationInfo))
        view.ThinnedFiles.emplace_back(s, s->BackboneInfo->BackboneUrl);
    ASSERT_EQ(view.ThinnedFiles.size(), 3u);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "going on");
        const std::atomic<bool> stop{stopped};
        const TReadLeafIndex index(view, &stop);
        int leaves = 0, found = 0;
        for (const auto& [s, file] : view.ThinnedFiles)
            for (const TItemNodeInfo* item : s->ItemNodeInfoList) {
                const TLeafInfo* leaf = item && item->NodeType == ntLeaf ? item->LeafInfo : nullptr;
                if (!leaf || leaf->ID.isEmpty() || leaf->containerFile.isEmpty()) continue;
                ++leaves;
                if (index.Find(leaf->containerFile, leaf->ID) == leaf) ++found;
            }
        EXPECT_GE(leaves, 60);
        EXPECT_EQ(found, stopped ? 0 : leaves);
    }
}

// A view of some of the sequences (an activity) merges on the calling thread the files several
// threads load: the documents are the ones one thread loads and merges. Stopped at any point of
// the way, the merge gives nothing and leaves no thread behind.
namespace {

// Serves the window: the stop flag is set at serve `at`.
class StopAtServe : public TWindowServing {
public:
    StopAtServe(std::atomic<bool>& stop, int at) : m_stop(stop), m_at(at) { }
    void Serve() override
    {
        if (++served == m_at) m_stop = true;
    }
    int served = 0;

private:
    std::atomic<bool>& m_stop;
    int m_at;
};

} // namespace

TEST(CurrentView, SomeSequencesMergeOnSeveralThreadsAsOnOneAndStopAnywhere)
{
    for (const auto& [region, version] : {std::pair{"us", "3.3"}, std::pair{"eu", "3.0.1"}, std::pair{"ch", "1.4"}}) {
        SCOPED_TRACE(region);
        QTemporaryDir dir;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(
            ectdgen::WriteApplication(ectdgen::LargeApplication(8, 320, region, version), dir.path(), options).ok);
        Opened o(dir.path());
        TApplicationInfo some;
        some.Region = o.parse.ApplicationInfo->Region;
        some.RegionDtdVersion = o.parse.ApplicationInfo->RegionDtdVersion;
        some.AppFolderName = o.parse.ApplicationInfo->AppFolderName;
        const std::vector<TSubmissionInfo*> all = oldestFirst(*o.parse.ApplicationInfo);
        ASSERT_EQ(all.size(), 8u);
        for (std::size_t i = 1; i < all.size(); ++i) some.AddToSubmissionList(all[i]);

        o.parse.ReadOptions().ReadingThreadCount = 1;
        const TMergedView one = BuildMergedView(o.parse.Document(), some, true);
        ASSERT_FALSE(one.Backbone.isNull());
        ASSERT_FALSE(one.Regional.isNull());
        ASSERT_GT(one.Regional.documentElement().selectNodes("//leaf").size(), 6);
        o.parse.ReadOptions().ReadingThreadCount = 4;
        const TMergedView several = BuildMergedView(o.parse.Document(), some, true);
        EXPECT_TRUE(several.Backbone.toBytes(false) == one.Backbone.toBytes(false));
        EXPECT_TRUE(several.Regional.toBytes(false) == one.Regional.toBytes(false));
        EXPECT_EQ(several.ThinnedFiles, one.ThinnedFiles);

        int stoppedRuns = 0;
        for (int at = 1;; ++at) {
            ASSERT_LT(at, 100) << "the merge serves the window a few times per sequence";
            std::atomic<bool> stop{false};
            StopAtServe serving(stop, at);
            const TMergedView view = BuildMergedView(o.parse.Document(), some, true, &stop, &serving);
            if (!stop) {
                // Not stopped: served fewer times than `at`, and whole.
                EXPECT_LT(serving.served, at);
                EXPECT_TRUE(view.Backbone.toBytes(false) == one.Backbone.toBytes(false));
                EXPECT_TRUE(view.Regional.toBytes(false) == one.Regional.toBytes(false));
                break;
            }
            ++stoppedRuns;
            EXPECT_TRUE(view.Backbone.isNull()) << at;
            EXPECT_TRUE(view.Regional.isNull()) << at;
            EXPECT_TRUE(view.ThinnedFiles.empty()) << at;
        }
        EXPECT_GE(stoppedRuns, int(all.size()) - 2) << "stopped between every two sequences";
    }
}

} // namespace current_view_test
