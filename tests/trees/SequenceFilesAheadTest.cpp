// Expand All on the application in the sequence tree fills every sequence, one after the other;
// their files are loaded on worker threads ahead of the fills. The rows are those the user gets by
// opening each sequence on its own, whatever comes in between (a sequence opened out of turn, a
// missing regional file), and a close in the middle of the walk stops it and its workers.

#include "common/ThreadCounts.h"
#include "foundation/EventPump.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/SequenceTreeWindow.h"
#include "support/TestSupport.h"
#include "trees/ExpandCollapse.h"
#include "trees/NavigationPane.h"
#include "trees/SequenceFilesAhead.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/GeneratedSequences.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace sequence_files_ahead_test {

namespace {

// The sequence tree of the navigation pane, as the window builds it after an open: the
// application node and one lazily filled node per sequence; the bar's Expand All wired as the
// window wires it.
struct Window : testsupport::SequenceTreeWindow {
    explicit Window(const QString& folder) : SequenceTreeWindow(folder)
    {
        ShowSequencePage();
        tree->SetExpanded(appNode, true);
    }

    // The roads that fill every sequence in one go: Expand All on the application, and the
    // expansion of every sequence the review toggles and the search's locate take.
    enum class Road { ExpandAll, FirstLevel };
    void FillEverySequence(Road road)
    {
        if (road == Road::ExpandAll)
            ExpandAllTocNode(tree, appNode);
        else
            ExpandFirstLevelNodes(tree);
    }
    // The same rows made without the walk: each sequence opened by its own arrow, then (for
    // Expand All) the rest expanded.
    void OpenEachSequence(Road road)
    {
        for (TVirtualNode* seq : sequences) tree->SetExpanded(seq, true);
        if (road == Road::ExpandAll) ExpandAllTocNode(tree, appNode);
    }

    // Every row, as the path of texts from the application down, with whether it is expanded.
    QStringList Rows()
    {
        QStringList rows;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            QStringList path;
            for (TVirtualNode* p = n; p && p->Parent; p = p->Parent) path.prepend(tree->Display()->GetText(tree, p));
            rows << path.join(" / ") + (tree->IsExpanded(n) ? " [open]" : "") + (n->Visible ? "" : " [hidden]");
        });
        return rows;
    }
};

QString writeRegionApplication(const QTemporaryDir& dir, int sequences, const char* region, const char* version)
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(
        ectdgen::LargeApplication(sequences, sequences * 12, QString::fromLatin1(region), QString::fromLatin1(version)),
        dir.path(), options);
    return written.ok ? QString() : written.error;
}

QString writeApplication(const QTemporaryDir& dir, int sequences)
{
    return writeRegionApplication(dir, sequences, "us", "2.01");
}

// The sequence tree of a window whose trees find the document through their host, as the main
// window's do: the walk's workers then make each sequence's files ready for its fill.
struct HostedWindow : Window {
    explicit HostedWindow(const QString& folder) : Window(folder) { SetTreeHost(&body, &host); }
    ~HostedWindow() { SetTreeHost(&body, nullptr); }
    HostedWindow(const HostedWindow&) = delete;
    HostedWindow& operator=(const HostedWindow&) = delete;
};

// A comment put first in the root element of `file`, before the element the rows skip.
void commentFirstInRoot(const QString& file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    const QRegularExpressionMatch root = QRegularExpression(QStringLiteral("<[A-Za-z][^>]*>")).match(text);
    ASSERT_TRUE(root.hasMatch());
    text.insert(root.capturedEnd(), QStringLiteral("<!-- reviewed -->"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(SequenceFilesAhead, ExpandAllShowsTheRowsOfSequencesOpenedOneByOne)
{
    constexpr int kSequences = 8;
    struct Case {
        const char* name;
        // Run on the window before Expand All (after the open).
        std::function<void(Window&)> before;
        // Sequences whose files are loaded by their own fills (not taken from the walk).
        int loadedByTheirFills;
    };
    const Case cases[] = {
        {"each in turn", {}, 0},
        // Opening the second sequence opens the fifth too: the walk has the third and fourth
        // loaded ahead, passes them over, and their fills load their files themselves.
        {"a sequence opened out of turn",
         [](Window& w) {
             auto nested = std::make_shared<bool>(false);
             QObject::connect(w.tree, &TVirtualStringTree::nodeExpanded, [&w, nested](TVirtualNode* n) {
                 if (n != w.sequences[1] || *nested) return;
                 *nested = true;
                 w.tree->SetExpanded(w.sequences[4], true);
             });
         },
         2},
        {"a regional file gone after the open",
         [](Window& w) {
             const QString regional = w.sequences[3]->Data.SubmInfo->RegionXmlFileName;
             ASSERT_FALSE(regional.isEmpty());
             ASSERT_TRUE(QFile::remove(regional));
         },
         0},
    };
    for (const Case& c : cases)
        for (Window::Road road : {Window::Road::ExpandAll, Window::Road::FirstLevel}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(road == Window::Road::ExpandAll ? "Expand All" : "every sequence expanded");
            // Each window opens an application of its own (the case may change its files).
            QTemporaryDir referenceDir, dir;
            for (const QTemporaryDir* d : {&referenceDir, &dir}) {
                const QString error = writeApplication(*d, kSequences);
                ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            }
            QStringList reference;
            {
                Window w(referenceDir.path());
                if (c.before) c.before(w);
                const int taken = TSequenceFilesAhead::TakenSoFar();
                const int freedLater = TSequenceFilesAhead::FreedLaterSoFar();
                w.OpenEachSequence(road);
                EXPECT_EQ(TSequenceFilesAhead::TakenSoFar(), taken) << "no walk fills the sequences opened one by one";
                EXPECT_EQ(TSequenceFilesAhead::FreedLaterSoFar(), freedLater) << "each fill frees its own documents";
                reference = w.Rows();
            }
            ASSERT_GT(reference.size(), 40 * kSequences);
            Window w(dir.path());
            if (c.before) c.before(w);
            const int taken = TSequenceFilesAhead::TakenSoFar();
            const int freedLater = TSequenceFilesAhead::FreedLaterSoFar();
            w.FillEverySequence(road);
            EXPECT_FALSE(BusyGuard::IsBusy());
            EXPECT_EQ(TSequenceFilesAhead::TakenSoFar() - taken, kSequences - c.loadedByTheirFills);
            // Each fill hands its backbone and regional documents to the walk's thread to be freed.
            EXPECT_EQ(TSequenceFilesAhead::FreedLaterSoFar() - freedLater, 2 * kSequences);
            EXPECT_EQ(w.Rows(), reference);
        }
}

// Expand All over the sequences of `w`, whose application is closed once the third sequence is
// filled: its tree is emptied, its document let go and its files removed while the workers are
// ahead of the walk (`atClose` runs just before). Answers how many sequences were filled.
int expandAllClosingAtTheThird(Window& w, QTemporaryDir& dir, const std::function<void()>& atClose = {})
{
    int filled = 0;
    const QMetaObject::Connection closing =
        QObject::connect(w.tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
            if (n->Data.NodeType != ntSubmission || ++filled != 3) return;
            if (atClose) atClose();
            w.tree->Clear();
            w.services.hub.Replace(nullptr);
            EXPECT_TRUE(QDir(dir.path()).removeRecursively());
        });
    w.FillEverySequence(Window::Road::ExpandAll);
    QObject::disconnect(closing);
    return filled;
}

TEST(SequenceFilesAhead, AClosedApplicationStopsTheWalkAndItsLoaders)
{
    QTemporaryDir dir;
    const QString error = writeApplication(dir, 40);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto w = std::make_unique<Window>(dir.path());
    const int threadsBefore = threadCount();
    const int taken = TSequenceFilesAhead::TakenSoFar();
    const int filled = expandAllClosingAtTheThird(*w, dir);
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_EQ(w->tree->GetFirst(), nullptr);
    EXPECT_EQ(filled, 3) << "the walk stopped with the close";
    EXPECT_EQ(TSequenceFilesAhead::TakenSoFar() - taken, 3);
    EXPECT_LE(threadCount(), threadsBefore) << "the loaders ended with the walk";
    w.reset();
}

// What the record of every leaf row holds, in the tree's order, and whether it is the record the
// reading made of the leaf (the rows share those where they can).
QStringList leafRecordsOf(HostedWindow& w, const QString& root)
{
    QSet<const TLeafInfo*> read;
    for (const TSubmissionInfo* s : w.host.Document()->ApplicationInfo->GetSubmissionList())
        for (const TItemNodeInfo* item : s->ItemNodeInfoList)
            if (item && item->NodeType == ntLeaf && item->LeafInfo) read.insert(item->LeafInfo);
    auto local = [&root](QString path) { return path.replace(root, QStringLiteral("<app>")); };
    QStringList rows;
    w.tree->Walk(nullptr, [&](TVirtualNode* n) {
        const TLeafInfo* l = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        if (!l) return;
        rows << QStringList{l->ID,
                            l->operation,
                            l->checksum(),
                            l->checksum_type(),
                            l->xlink_href,
                            l->title,
                            l->modified_file,
                            local(l->url),
                            l->RelativePath(),
                            local(l->containerFile),
                            local(l->OwnerFileName),
                            l->SectionNodeName,
                            l->SectionValue,
                            l->parentSecProperties(),
                            l->application_version(),
                            l->Extras().version,
                            l->Extras().SectionSpecificCountry,
                            l->SubmInfo ? l->SubmInfo->SequenceNumber : QStringLiteral("-"),
                            QString::number(l->Status),
                            read.contains(l) ? QStringLiteral("read") : QString()}
                    .join(QLatin1Char('|'));
    });
    return rows;
}

TEST(SequenceFilesAhead, FilesMadeReadyAheadGiveTheRowsOfSequencesFilledAlone)
{
    constexpr int kSequences = 6;
    struct Case {
        const char* name;
        const char* region;
        const char* version;
        // Run on the window after the open.
        std::function<void(HostedWindow&)> before;
        bool prepared; // the files of every sequence are made ready ahead
        bool thinned; // the leaves of every sequence are thinned ahead
        bool records = true; // their leaves' records are made ahead too (on a machine with the cores)
        // Sequences whose files are loaded by their own fills (not taken from the walk).
        int loadedByTheirFills = 0;
        // Run on both windows after the rows are made.
        std::function<void(HostedWindow&)> after = {};
    };
    const Case cases[] = {
        {"US 3.3, forms moved into module 1", "us", "3.3", {}, true, true},
        {"EU", "eu", "3.0.1", {}, true, true},
        // A country section with no envelope of its country, written after the open: the fill
        // gives the sequence an envelope for it, whoever made the section's record.
        {"EU, a country section added after the open", "eu", "3.0.1",
         [](HostedWindow& w) {
             const QString regional = w.sequences[2]->Data.SubmInfo->RegionXmlFileName;
             QString text = QString::fromUtf8(testsupport::ReadFile(regional));
             ASSERT_TRUE(text.contains(QLatin1String("<specific country=\"common\">")));
             text.replace(QLatin1String("<specific country=\"common\">"), QLatin1String("<specific country=\"de\">"));
             ASSERT_TRUE(testsupport::WriteFile(regional, text.toUtf8()));
         },
         true, true},
        // Not loaded ahead: its rows come from the model.
        {"Japanese", "jp", "1.0", {}, false, false},
        {"comments first in a backbone and a regional file", "us", "2.01",
         [](HostedWindow& w) {
             const TSubmissionInfo* s = w.sequences[2]->Data.SubmInfo;
             commentFirstInRoot(s->BackboneInfo->BackboneUrl);
             commentFirstInRoot(s->RegionXmlFileName);
         },
         true, true},
        // The fills move the sections before they read the leaves: no records are made ahead.
        {"sections in logical order", "us", "3.3",
         [](HostedWindow& w) { w.host.Document()->Options.ShowSectionInLogical = true; }, true, true, false},
        {"leaves read whole", "us", "3.3",
         [](HostedWindow& w) { w.host.Document()->Options.ThinLeavesWhileReading = false; }, true, false},
        // Opening the second sequence opens the fifth too: the walk passes over the third and
        // fourth, with the records made for them, and their fills read their own files.
        {"a sequence opened out of turn", "us", "3.3",
         [](HostedWindow& w) {
             auto nested = std::make_shared<bool>(false);
             QObject::connect(w.tree, &TVirtualStringTree::nodeExpanded, [&w, nested](TVirtualNode* n) {
                 if (n != w.sequences[1] || *nested) return;
                 *nested = true;
                 w.tree->SetExpanded(w.sequences[4], true);
             });
         },
         true, true, true, 2},
        // The worker finds no regional file: the fill reads the backbone's leaves from the records
        // made ahead and finds the regional file gone too.
        {"a regional file gone after the open", "eu", "3.0.1",
         [](HostedWindow& w) {
             const QString regional = w.sequences[3]->Data.SubmInfo->RegionXmlFileName;
             ASSERT_FALSE(regional.isEmpty());
             ASSERT_TRUE(QFile::remove(regional));
         },
         true, true},
        // The regional file of the fourth sequence becomes a link to a file outside its sequence
        // after the open: the reference resolved ahead refuses it as the fill's own does, and
        // the sequence shows no module 1.
        {"a regional file linked out of its sequence after the open", "us", "3.3",
         [](HostedWindow& w) {
             const TSubmissionInfo* s = w.sequences[3]->Data.SubmInfo;
             const QString regional = s->RegionXmlFileName;
             ASSERT_FALSE(regional.isEmpty());
             const QString outside = QDir(s->BackboneInfo->BackboneRootUrl).absoluteFilePath("../outside-regional.xml");
             ASSERT_TRUE(QFile::rename(regional, outside));
             ASSERT_TRUE(QFile::link(QDir::cleanPath(outside), regional));
         },
         true, true, true, 0,
         [](HostedWindow& w) {
             for (int i : {2, 3}) {
                 bool module1 = false;
                 for (const auto& child : w.sequences[std::size_t(i)]->Children)
                     module1 = module1
                         || (child->Data.NodeType == ntSection && child->Data.SectionInfo
                             && child->Data.SectionInfo->TagName.startsWith(QLatin1String("m1")));
                 EXPECT_EQ(module1, i == 2) << "sequence " << i;
             }
         }},
    };
    for (const Case& c : cases)
        for (Window::Road road : {Window::Road::ExpandAll, Window::Road::FirstLevel}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(road == Window::Road::ExpandAll ? "Expand All" : "every sequence expanded");
            QTemporaryDir referenceDir, dir;
            for (const QTemporaryDir* d : {&referenceDir, &dir}) {
                const QString error = writeRegionApplication(*d, kSequences, c.region, c.version);
                ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            }
            QStringList reference, referenceLeaves;
            // How many EU envelopes each sequence has after its fill (a "specific" section of a
            // country without one gives it one).
            const auto envelopeCounts = [](const Window& w) {
                QList<std::size_t> counts;
                for (const TVirtualNode* seq : w.sequences) counts << seq->Data.SubmInfo->EuEnvelopeList.size();
                return counts;
            };
            QList<std::size_t> referenceEnvelopes;
            int withMetadata = 0; // sequences that show metadata rows
            {
                HostedWindow w(referenceDir.path());
                if (c.before) c.before(w);
                w.OpenEachSequence(road);
                if (c.after) c.after(w);
                reference = w.Rows();
                referenceLeaves = leafRecordsOf(w, referenceDir.path());
                referenceEnvelopes = envelopeCounts(w);
                for (const TVirtualNode* seq : w.sequences)
                    withMetadata += int(std::any_of(seq->Children.begin(), seq->Children.end(), [](const auto& child) {
                        return child->Data.NodeType == ntMetadataRoot;
                    }));
            }
            ASSERT_GT(reference.size(), 30 * kSequences);
            HostedWindow w(dir.path());
            if (c.before) c.before(w);
            const int prepared = TSequenceFilesAhead::PreparedSoFar();
            const int thinned = TSequenceFilesAhead::ThinnedSoFar();
            const int recordsTaken = TSequenceFilesAhead::RecordsTakenSoFar();
            const int metadataTaken = TSequenceFilesAhead::MetadataTakenSoFar();
            const int sectionsTaken = TSequenceFilesAhead::SectionsTakenSoFar();
            const int regionalLoaded = TSequenceFilesAhead::RegionalLoadedAheadSoFar();
            w.FillEverySequence(road);
            const int takenFromTheWalk = kSequences - c.loadedByTheirFills;
            EXPECT_EQ(TSequenceFilesAhead::PreparedSoFar() - prepared, c.prepared ? takenFromTheWalk : 0);
            const int recordsAhead = TSequenceFilesAhead::RecordsTakenSoFar() - recordsTaken;
            const int sectionsAhead = TSequenceFilesAhead::SectionsTakenSoFar() - sectionsTaken;
            if (c.prepared && c.records && CoresForWorkAhead()) {
                EXPECT_GE(recordsAhead, 10 * takenFromTheWalk); // of the 12 leaves each sequence has
                EXPECT_GE(sectionsAhead, 5 * takenFromTheWalk);
            } else {
                EXPECT_EQ(recordsAhead, 0);
                EXPECT_EQ(sectionsAhead, 0);
            }
            EXPECT_EQ(envelopeCounts(w), referenceEnvelopes);
            EXPECT_EQ(TSequenceFilesAhead::ThinnedSoFar() - thinned, c.thinned ? takenFromTheWalk : 0);
            // The workers load the regional file of every sequence that shows one (a file that
            // leads out of its sequence is not read), and only those.
            EXPECT_EQ(TSequenceFilesAhead::RegionalLoadedAheadSoFar() - regionalLoaded, c.prepared ? withMetadata : 0);
            // The metadata rows of every sequence that shows them, but those filled out of turn.
            EXPECT_EQ(TSequenceFilesAhead::MetadataTakenSoFar() - metadataTaken,
                      c.prepared && CoresForWorkAhead() ? withMetadata - c.loadedByTheirFills : 0);
            if (c.after) c.after(w);
            EXPECT_EQ(w.Rows(), reference);
            const QStringList leaves = leafRecordsOf(w, dir.path());
            ASSERT_EQ(leaves.size(), referenceLeaves.size());
            for (int i = 0; i < leaves.size(); ++i)
                ASSERT_EQ(leaves[i].toStdString(), referenceLeaves[i].toStdString()) << "leaf row " << i;
        }
}

TEST(SequenceFilesAhead, AClosedApplicationIsLetGoByTheWorkersWhenTheWalkStops)
{
    QTemporaryDir dir;
    const QString error = writeApplication(dir, 40);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto w = std::make_unique<HostedWindow>(dir.path());
    const std::weak_ptr<TOpenedApplication> document = w->host.Document();
    const long holders = document.use_count();
    const int threadsBefore = threadCount();
    // The application is closed while the workers make the next sequences' files ready and work
    // out their leaves' states from its records.
    long heldInTheWalk = 0;
    const int prepared = TSequenceFilesAhead::PreparedSoFar();
    const int statesAhead = TSequenceFilesAhead::StatesAheadSoFar();
    const int filled = expandAllClosingAtTheThird(*w, dir, [&] { heldInTheWalk = document.use_count(); });
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_EQ(w->tree->GetFirst(), nullptr);
    EXPECT_EQ(filled, 3) << "the walk stopped with the close";
    EXPECT_EQ(TSequenceFilesAhead::PreparedSoFar() - prepared, 3);
    EXPECT_EQ(TSequenceFilesAhead::StatesAheadSoFar() - statesAhead, 3);
    EXPECT_EQ(heldInTheWalk, holders + 1) << "the workers keep the document they read";
    EXPECT_EQ(document.use_count(), holders - 1) << "and let it go with the walk";
    EXPECT_LE(threadCount(), threadsBefore) << "the loaders ended with the walk";
    w.reset();
}

// ------------------------------------------------------------------------------------------
// Lifecycle states worked out ahead by the walk's workers

namespace {

const QString kQos = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");

ectdgen::LeafDescription newLeaf(const QString& id)
{
    ectdgen::LeafDescription l;
    l.id = id;
    l.section = kQos;
    l.title = QStringLiteral("Document ") + id;
    return l;
}

// The state picture and stored status of every leaf row, by "sequence/ID" of its leaf and the
// path of the row's texts.
QStringList leafRowStates(Window& w)
{
    QStringList states;
    w.tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) return;
        const TLeafInfo* leaf = n->Data.LeafInfo;
        QStringList path;
        for (TVirtualNode* p = n; p && p->Parent; p = p->Parent) path.prepend(w.tree->Display()->GetText(w.tree, p));
        states << QStringLiteral("%1/%2 %3 %4 [%5]")
                      .arg(leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QStringLiteral("?"), leaf->ID)
                      .arg(int(leaf->ImageIndex))
                      .arg(int(leaf->Status))
                      .arg(path.join(QStringLiteral(" / ")));
    });
    return states;
}

} // namespace

TEST(SequenceFilesAhead, StatesWorkedOutAheadAreThoseOfTheFills)
{
    using ectdgen::Modify;
    using ectdgen::Operation;
    struct Expected {
        const char* leaf; // "sequence/ID"
        int status;
    };
    struct Case {
        const char* name;
        QList<QList<ectdgen::LeafDescription>> sequences;
        std::function<void(const QString& root)> patch;
        int walked; // sequence nodes the walk fills
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"a replacement replaced in turn",
         {{newLeaf("a"), newLeaf("b")},
          {Modify(Operation::Replace, "r1", "a")},
          {Modify(Operation::Replace, "r2", "r1")}},
         {},
         3,
         {{"0000/a", 16}, {"0001/r1", 16}, {"0002/r2", 17}, {"0000/b", 21}}},
        // The second append belongs to the first, which nothing replaces.
        {"two appends, then their base replaced",
         {{newLeaf("a")},
          {Modify(Operation::Append, "p", "a")},
          {Modify(Operation::Append, "q", "p")},
          {Modify(Operation::Replace, "r", "a")}},
         {},
         4,
         {{"0000/a", 16}, {"0001/p", 16}, {"0002/q", 10}, {"0003/r", 17}}},
        {"appended to, the append appended to",
         {{newLeaf("a")}, {Modify(Operation::Append, "p", "a")}, {Modify(Operation::Append, "q", "p")}},
         {},
         3,
         {{"0000/a", 8}, {"0001/p", 9}, {"0002/q", 10}}},
        {"an append deleted",
         {{newLeaf("a")}, {Modify(Operation::Append, "p", "a")}, {Modify(Operation::Delete, "x", "p")}},
         {},
         3,
         {{"0000/a", 21}, {"0001/p", 6}, {"0002/x", 18}}},
        {"a replacement deleted, its base appended to before",
         {{newLeaf("a")},
          {Modify(Operation::Append, "p", "a")},
          {Modify(Operation::Replace, "r", "a")},
          {Modify(Operation::Delete, "x", "r")}},
         {},
         4,
         {{"0000/a", 16}, {"0001/p", 16}, {"0002/r", 6}, {"0003/x", 18}}},
        // The leaf modified lies in a sequence the application does not have.
        {"a reference to a sequence that was never read",
         {{newLeaf("a")}, {Modify(Operation::Replace, "r", "a")}, {Modify(Operation::Append, "p", "r")}},
         [](const QString& root) { ASSERT_TRUE(QDir(root + "/0000").removeRecursively()); },
         2,
         {{"0001/r", 8}, {"0002/p", 10}}},
        // Two leaves that name it, neither modifying it: the state it holds (none yet: current).
        {"two new leaves naming one leaf",
         {{newLeaf("a")}, {Modify(Operation::Replace, "n1", "a"), Modify(Operation::Replace, "n2", "a")}, {}},
         [](const QString& root) {
             testsupport::ReplaceInFile(root + "/0001/index.xml", "ID=\"n1\" operation=\"replace\"",
                                        "ID=\"n1\" operation=\"new\"");
             testsupport::ReplaceInFile(root + "/0001/index.xml", "ID=\"n2\" operation=\"replace\"",
                                        "ID=\"n2\" operation=\"new\"");
         },
         3,
         {{"0000/a", 21}, {"0001/n1", 21}, {"0001/n2", 21}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir referenceDir, dir;
        for (const QTemporaryDir* d : {&referenceDir, &dir}) {
            ectdgen::WriteOptions options;
            options.dtdDir = testsupport::DtdDir();
            const auto written =
                ectdgen::WriteApplication(testsupport::WeeklySequences(c.sequences), d->path(), options);
            ASSERT_TRUE(written.ok) << written.error.toStdString();
            if (c.patch) c.patch(d->path());
            if (::testing::Test::HasFatalFailure()) return;
        }
        // The states the fills work out, each sequence opened on its own.
        QStringList reference;
        {
            HostedWindow w(referenceDir.path());
            const int ahead = TSequenceFilesAhead::StatesAheadSoFar();
            w.OpenEachSequence(Window::Road::ExpandAll);
            EXPECT_EQ(TSequenceFilesAhead::StatesAheadSoFar(), ahead);
            reference = leafRowStates(w);
        }
        HostedWindow w(dir.path());
        ASSERT_EQ(w.sequences.size(), c.walked);
        const int ahead = TSequenceFilesAhead::StatesAheadSoFar();
        w.FillEverySequence(Window::Road::ExpandAll);
        EXPECT_EQ(TSequenceFilesAhead::StatesAheadSoFar() - ahead, c.walked) << "every sequence's states given ahead";
        const QStringList states = leafRowStates(w);
        EXPECT_EQ(states, reference);
        for (const Expected& e : c.expected) {
            const QString prefix = QString::fromLatin1(e.leaf) + QLatin1Char(' ');
            const auto row =
                std::find_if(states.begin(), states.end(), [&](const QString& s) { return s.startsWith(prefix); });
            ASSERT_NE(row, states.end()) << e.leaf << " in\n" << states.join('\n').toStdString();
            EXPECT_TRUE(row->startsWith(prefix + QStringLiteral("%1 %1 ").arg(e.status))) << row->toStdString();
        }
    }
}

} // namespace sequence_files_ahead_test

namespace sequence_files_ahead_test {

// A walk over a node without sequences to fill (the first level of the table of contents, which
// holds the current view) makes nothing ready: it neither loads files nor builds the lifecycle
// index, which the window's thread would otherwise wait for as the walk gives it up. With
// sequences to fill, the index is built for their states.
TEST(SequenceFilesAhead, NothingIsMadeReadyForAWalkWithoutSequences)
{
    QTemporaryDir dir;
    ASSERT_EQ(writeApplication(dir, 3), QString());
    HostedWindow w(dir.path());
    const std::shared_ptr<TOpenedApplication> document = w.parse.Shared();
    InvalidateLifecycleIndex(*document);

    TVirtualStringTree& toc = *w.pane.TocTree();
    TVirtualNode* app = toc.AddChild(nullptr);
    app->Data.NodeType = ntApplication;
    app->Data.AppInfo = document->ApplicationInfo;
    TVirtualNode* current = toc.AddChild(app);
    current->Data.NodeType = ntCurrent;
    AddLoadingNode(&toc, current);
    EXPECT_EQ(TSequenceFilesAhead::ForChildren(app, document), nullptr);
    EXPECT_EQ(document->LifecycleIndexCache, nullptr) << "no index built for a walk without sequences";

    {
        const std::unique_ptr<TSequenceFilesAhead> ahead = TSequenceFilesAhead::ForChildren(w.appNode, document);
        EXPECT_NE(ahead, nullptr);
    }
    EXPECT_NE(document->LifecycleIndexCache, nullptr) << "built for the sequences' fills";
}

} // namespace sequence_files_ahead_test
