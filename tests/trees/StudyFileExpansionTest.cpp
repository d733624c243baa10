/*
 * Checks how a study tagging file becomes tree rows: a composite for the study, sections for its
 * file tags, and the study documents below them. A typical test writes a generated application to
 * a temporary folder, may overwrite a study file there, reads the folder through OpenApp, then
 * takes a composite from the sequence view, compositeFor or the study outline and expands it. The
 * rows are turned into one line of text, or into lists by tag, and compared with the expected
 * ones. The helpers hand out plain node pointers, so the tree must outlive their use.
 */
#include "support/TestParse.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/StudyFileExpansion.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

using ectdgen::Operation;

namespace {

// The main window as far as the trees are concerned: trees made as its children find it.
// A window that is the host of trees over the application its hub shows.
class TestHost : public QWidget, public TTreeHost {
public:
    // The hub is a member, so it is constructed after both bases. The host base gets its address
    // before the object exists and must do no more than keep it while it is being constructed.
    TestHost() : TTreeHost(&hub) { }
    TDocumentHub hub;
};

// An application read from a folder, with a host window for its trees. The order of the members
// matters: the environment variable is set before the parse object is made, and on the way out the
// host goes before the parse, so trees still parented to it are deleted while the records their
// nodes point to exist.
struct OpenApp {
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TestHost host;
    // Made before the constructor's body reads the folder, so the display relies on the reading
    // filling this same document rather than putting another in its place.
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());

    explicit OpenApp(const QString& folder) { parse.ReadApplicationFolder(folder); }

    TVirtualStringTree* newTree(const char* name)
    {
        // The host window owns the tree as its Qt parent. A test deletes a tree itself only when
        // the rows must be gone earlier, and Qt then takes it off the parent's list.
        auto* tree = new TVirtualStringTree(&host);
        tree->setObjectName(QString::fromLatin1(name));
        tree->SetDisplay(display);
        return tree;
    }

    // Searches the sequences in list order and gives the first leaf with this ID, so a test that
    // uses it needs IDs that are unique across sequences. The lists can have null entries, which
    // are skipped. An unknown ID gives null.
    TLeafInfo* leafById(const QString& id) const
    {
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (TItemNodeInfo* r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id) return r->LeafInfo;
        return nullptr;
    }

    // The table-of-contents tree with its current view filled.
    TVirtualNode* currentView(TVirtualStringTree* toc)
    {
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        // The current view is taken to be the first child of the first top node. A tree without
        // one gives null, which the caller has to check before using the result.
        TVirtualNode* current = toc->GetFirst() ? toc->GetFirst()->FirstChild() : nullptr;
        if (current) FillNodeOnFirstExpansion(parse.Document(), toc, current, display.get());
        return current;
    }
};

// Collects the nodes in the order of the walk; a null `below` takes in the whole tree. The
// pointers go stale once the tree is deleted or the nodes are reset, so the list is made anew
// after such a step.
std::vector<TVirtualNode*> nodesOfKind(TVirtualStringTree* tree, TNodeType kind, TVirtualNode* below = nullptr)
{
    std::vector<TVirtualNode*> nodes;
    tree->Walk(below, [&](TVirtualNode* n) {
        if (n->Data.NodeType == kind) nodes.push_back(n);
    });
    return nodes;
}

// Resolves a study row to its document through the index the row keeps into its study's document
// list. An index outside the list gives null, as does a row without a study record; compositeFor
// sets -1 on its node, so a composite made there has no document.
const TSTFDocContent* docOf(const TVirtualNode* n)
{
    const TItemNodeInfo& r = n->Data;
    if (!r.STFLeafInfo || r.STFDocContentIndex < 0
        || r.STFDocContentIndex >= int(r.STFLeafInfo->STFDocContentList.size()))
        return nullptr;
    return r.STFLeafInfo->STFDocContentList[std::size_t(r.STFDocContentIndex)];
}

// A study leaf and the study leaves nested in it: "ID" or "ID(nested, ...)", by linked leaf ID.
QString describeLeaf(const TVirtualNode* n)
{
    const TSTFDocContent* d = docOf(n);
    // A row without a document, or with one whose reference found no leaf, shows as "?", so it
    // makes a comparison fail visibly instead of dropping out of the text.
    QString text = d && d->LinkLeafInfo ? d->LinkLeafInfo->ID : QStringLiteral("?");
    QStringList nested;
    for (const auto& c : n->Children) nested << describeLeaf(c.get());
    // Sorted so that the text doesn't depend on the order of the nested rows. They are joined with
    // a bare comma, while the leaves of a section are joined with a comma and a space: d1 below
    // d1r gives "d1r(d1)".
    nested.sort();
    if (!nested.isEmpty()) text += QLatin1Char('(') + nested.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// A composite's content: "tag: leaf, leaf | tag: ..." with sections and leaves in name order.
QString describeComposite(const TVirtualNode* composite)
{
    QStringList sections;
    for (const auto& s : composite->Children) {
        QStringList leaves;
        for (const auto& l : s->Children) leaves << describeLeaf(l.get());
        leaves.sort();
        sections << s->Data.Texts().stfSectionFileTagName + QStringLiteral(": ") + leaves.join(QStringLiteral(", "));
    }
    // Whole section texts are sorted, so two sections with the same tag are ordered by their
    // leaves, and the order of the sections in the tree is not tested through this text. A
    // composite without sections gives an empty string, which the tests of unreadable files
    // expect.
    sections.sort();
    return sections.join(QStringLiteral(" | "));
}

// A reference cut in two at "#", so that a test can keep the path to the backbone and put another
// leaf ID behind it.
struct Reference {
    QString prefix; // the reference up to "#"
    QString id;
};

// The document references of a study tagging file.
QList<Reference> referencesOf(const QString& path)
{
    QList<Reference> refs;
    // The first group stops at "#", the second at the closing quote: "../index.xml#d1" gives the
    // prefix "../index.xml" and the ID "d1". An xlink:href without "#" doesn't match and is left
    // out.
    static const QRegularExpression re(QStringLiteral("xlink:href=\"([^\"#]*)#([^\"]*)\""));
    auto it = re.globalMatch(QString::fromUtf8(testsupport::ReadFile(path)));
    while (it.hasNext()) {
        const auto m = it.next();
        refs.append({m.captured(1), m.captured(2)});
    }
    return refs;
}

// Builds a whole study tagging file around `body`, which goes in as markup and has to be well
// formed already. `identifier` becomes the title; it is `studyId` that compositeOfStudy looks for.
// The three values are filled in by one arg call, so a "%1" inside the body would not be replaced
// in turn.
QString studyFile(const QString& identifier, const QString& studyId, const QString& body)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<ectd:study xmlns:ectd=\"http://www.ich.org/ectd\" xmlns:xlink=\"http://www.w3c.org/1999/xlink\" "
               "dtd-version=\"2.2\"><study-identifier><title>%1</title><study-id>%2</study-id>"
               "<category name=\"route-of-admin\" info-type=\"ich\">oral</category></study-identifier>"
               "<study-document>%3</study-document></ectd:study>\n")
        .arg(identifier, studyId, body);
}

QString docContent(const QString& href, const QString& title, const QString& tags)
{
    return QStringLiteral("<doc-content xlink:href=\"%1\"><title>%2</title>%3</doc-content>").arg(href, title, tags);
}

// Makes a file tag with the given number of properties, named p0, p1 and so on. With one property,
// the tag "synopsis" differs from the plain "synopsis" tag only in that property, which is what
// the test of property counts needs.
QString fileTag(const QString& name, int properties = 0)
{
    QString p;
    for (int i = 0; i < properties; ++i)
        p += QStringLiteral("<property name=\"p%1\" info-type=\"ich\">v</property>").arg(i);
    return QStringLiteral("<file-tag name=\"%1\" info-type=\"ich\">%2</file-tag>").arg(name, p);
}

// Writes the application with the DTDs of the test support. The result also lists the leaves
// written, from which studyFilePath finds a study file on disk.
ectdgen::WriteResult writeApp(const ectdgen::ApplicationDescription& app, const QString& folder)
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    return ectdgen::WriteApplication(app, folder, options);
}

// Gives the path of the first study file written in the sequence. Where a sequence has several,
// the others can't be reached this way; where it has none, the path is empty.
QString studyFilePath(const ectdgen::WriteResult& written, const QString& folder, const QString& sequence)
{
    for (const auto& l : written.leaves)
        if (l.studyFile && l.sequence == sequence) return folder + QLatin1Char('/') + l.file;
    return {};
}

// The sequence view of every sequence, filled; the composites it holds.
std::vector<TVirtualNode*> sequenceViewComposites(OpenApp& o, TVirtualStringTree* sv)
{
    TVirtualNode* app = sv->AddChild(nullptr);
    app->Data.NodeType = ntApplication;
    for (TSubmissionInfo* s : o.parse.ApplicationInfo->GetSubmissionList()) {
        TVirtualNode* seq = sv->AddChild(app);
        seq->Data.NodeType = ntSubmission;
        seq->Data.SubmInfo = s;
        // The loading row marks the sequence as not filled yet, as it looks in a tree before the
        // user opens it. The fill on the next line works on a node in that state.
        AddLoadingNode(sv, seq);
        FillNodeOnFirstExpansion(o.parse.Document(), sv, seq, o.display.get());
    }
    return nodesOfKind(sv, ntSTFCompositeSection);
}

// Gives the first composite of the study, or null. Composites without a study record are passed
// over, so a caller can hand in a list of nodes as it was collected.
TVirtualNode* compositeOfStudy(const std::vector<TVirtualNode*>& composites, const QString& studyId)
{
    for (TVirtualNode* c : composites)
        if (c->Data.STFLeafInfo && c->Data.STFLeafInfo->STFStudyID == studyId) return c;
    return nullptr;
}

// ---- An application whose study tagging file and study documents have a lifecycle ----------

const QString kStudySection =
    QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
                   "/m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");

ectdgen::StudyDocument studyDoc(const QString& id, const QString& title, const QString& tag)
{
    ectdgen::StudyDocument d;
    d.id = id;
    d.title = title;
    d.fileTag = tag;
    return d;
}

// 0000: study EX-1 with d1 (body), d2 (synopsis), d3 (protocol). 0001: d1 replaced by d1r, d2
// appended to by d2a, d3 deleted; the study tagging file replaced by one that lists d1r, d2a
// and, once more, d2 of 0000.
ectdgen::ApplicationDescription lifecycleStudyApp()
{
    ectdgen::ApplicationDescription app;
    app.region = "eu";
    app.m1Version = "3.0.1";
    app.applicationNumber = "EMEA/H/C/001234";
    ectdgen::SequenceDescription s0, s1;
    s0.number = "0000";
    ectdgen::LeafDescription stf;
    stf.id = "stf";
    stf.section = kStudySection;
    ectdgen::StudyDescription st;
    st.studyId = "EX-1";
    st.title = "Study EX-1";
    st.categories = {{"route-of-admin", "ich", "oral"}};
    st.documents = {studyDoc("d1", "Body", "study-report-body"), studyDoc("d2", "Synopsis", "synopsis"),
                    studyDoc("d3", "Protocol", "protocol-or-amendment")};
    stf.study = st;
    s0.leaves = {stf};
    s1.number = "0001";
    ectdgen::LeafDescription stf2 = ectdgen::Modify(Operation::Replace, "stf2", "stf", "Study EX-1 v2");
    // The copy keeps the study ID, title and category of the first version, so both versions
    // belong to one study and declare the same category. Its documents are cleared, because the
    // entries of the new version refer to leaves of two sequences and LifecycleApp writes them
    // itself.
    ectdgen::StudyDescription st2 = st;
    st2.documents.clear();
    stf2.study = st2;
    // The study leaf has to stay last in this list: the test of a deleted study exchanges the last
    // leaf of 0001 for one that deletes "stf".
    s1.leaves = {ectdgen::Modify(Operation::Replace, "d1r", "d1", "Body v2"),
                 ectdgen::Modify(Operation::Append, "d2a", "d2", "Synopsis addendum"),
                 ectdgen::Modify(Operation::Delete, "d3x", "d3", QString()), stf2};
    app.sequences = {s0, s1};
    return app;
}

// The application of lifecycleStudyApp on disk, with the second study file rewritten. The folder
// is removed with this object, so it has to be declared before the OpenApp that reads it.
struct LifecycleApp {
    QTemporaryDir dir;
    ectdgen::WriteResult written;
    QString v1, v2; // the two versions of the study tagging file

    LifecycleApp()
    {
        written = writeApp(lifecycleStudyApp(), dir.path());
        v1 = studyFilePath(written, dir.path(), "0000");
        v2 = studyFilePath(written, dir.path(), "0001");
        // The reference of the new version to its own backbone, and to that of 0000.
        const QString relative = v2.mid(dir.path().size() + 1 + 5); // below the sequence folder
        // One step up for each folder between the study file and its sequence folder. `relative`
        // has lost the application folder, the slash after it and the five characters of "0001/",
        // so a rest such as "m5/x/stf.xml" has two slashes and gives "../../".
        const QString up = QStringLiteral("../").repeated(int(relative.count(QLatin1Char('/'))));
        const QString own = up + QStringLiteral("index.xml#");
        // The steps in `up` end in the folder of 0001, so one more leads to the application folder
        // and from there into 0000.
        const QString first = up + QStringLiteral("../0000/index.xml#");
        // d3 is not listed here although 0001 deletes it. It can therefore reach a tree only
        // through the older version, which is how the cumulative view comes to show it.
        testsupport::WriteFile(v2,
                               studyFile("Study EX-1 v2", "EX-1",
                                         docContent(own + "d1r", "Body v2", fileTag("study-report-body"))
                                             + docContent(own + "d2a", "Synopsis addendum", fileTag("synopsis"))
                                             + docContent(first + "d2", "Synopsis", fileTag("synopsis")))
                                   .toUtf8());
    }
};

// A composite in a tree of the given name for the study of leaf `stfId`, with every version.
TVirtualNode* compositeFor(OpenApp& o, TVirtualStringTree* tree, const QString& stfId)
{
    TVirtualNode* node = tree->AddChild(nullptr);
    node->Data.NodeType = ntSTFCompositeSection;
    node->Data.STFDocContentIndex = -1;
    // The record comes from the model store, not from the tree, and the test doesn't delete it.
    // Only the ID and the version list are filled in; title, categories and documents have to come
    // from the expansion, so finding them later shows that the files were read.
    auto* info = ModelStore().New<TSTFLeafInfo>();
    info->LeafID = stfId;
    // The leaf must exist, so `stfId` has to be an ID leafById can find. The whole version list
    // goes in, even where a test then limits the expansion to some sequences.
    info->STFLeafInfoList = GetLeafVersionList(o.parse.Document(), o.leafById(stfId));
    node->Data.STFLeafInfo = info;
    AddLoadingNode(tree, node, "...");
    return node;
}

// Counts the study rows entered in the sequences' record lists. Those entries point at the data
// inside tree nodes, so the number has to follow the rows as they are made, reset and deleted.
int listedStudyRecords(const TApplicationInfo* app)
{
    int n = 0;
    for (TSubmissionInfo* s : app->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntSTFLeaf) ++n;
    return n;
}

} // namespace

// ---- Single-file form ------------------------------------------------------------------------

TEST(StudyFileSingleFile, BothFileVersionsGiveOneSectionPerTagWithTheDocumentsCarryingIt)
{
    QTemporaryDir dir;
    const ectdgen::ApplicationDescription description = ectdgen::SmallApplication("us", "3.3");
    ASSERT_TRUE(writeApp(description, dir.path()).ok);
    OpenApp o(dir.path());
    TVirtualStringTree* sv = o.newTree("VSTeCTDSV");
    const std::vector<TVirtualNode*> composites = sequenceViewComposites(o, sv);

    int studies = 0;
    for (const auto& sequence : description.sequences)
        for (const auto& leaf : sequence.leaves) {
            if (!leaf.study) continue;
            ++studies;
            const ectdgen::StudyDescription& st = *leaf.study;
            SCOPED_TRACE(st.studyId.toStdString() + " DTD " + st.dtdVersion.toStdString());
            TVirtualNode* composite = compositeOfStudy(composites, st.studyId);
            ASSERT_NE(composite, nullptr);
            // Copied before the expansion, which fills in the record, so that the check below
            // compares with the earlier value.
            const QString leafId = composite->Data.STFLeafInfo->LeafID;
            ASSERT_TRUE(HasLoadingChild(composite));
            ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), sv, composite, o.display.get()));
            EXPECT_FALSE(HasLoadingChild(composite));
            TSTFLeafInfo* L = composite->Data.STFLeafInfo;
            EXPECT_TRUE(L->GotDetailInfo);
            EXPECT_EQ(L->LeafID, leafId) << "what the tree knew of the study leaf stays";
            EXPECT_FALSE(L->STFLeafInfoList.empty());

            // Expected: the documents of the description grouped by file tag, tags by name.
            QMap<QString, QStringList> expected;
            for (const auto& d : st.documents) expected[d.fileTag] << d.title;
            // QMap gives its keys in ascending order, and the tags found are not sorted before the
            // comparison, so this also tests that the sections appear in order of their tags.
            QStringList expectedTags = expected.keys();
            QMap<QString, QStringList> got;
            QStringList gotTags;
            for (const auto& s : composite->Children) {
                ASSERT_EQ(s->Data.NodeType, ntSTFSection);
                gotTags << s->Data.Texts().stfSectionFileTagName;
                // The section finds its tag again through its record: "[ich] tag".
                EXPECT_EQ(o.display->GetText(sv, s.get()), "[ich] " + s->Data.Texts().stfSectionFileTagName);
                for (const auto& l : s->Children) {
                    ASSERT_EQ(l->Data.NodeType, ntSTFLeaf);
                    const TSTFDocContent* d = docOf(l.get());
                    ASSERT_NE(d, nullptr);
                    ASSERT_NE(d->LinkLeafInfo, nullptr);
                    EXPECT_EQ(d->LinkLeafInfo->title, d->title);
                    got[s->Data.Texts().stfSectionFileTagName] << d->title;
                }
            }
            // The titles are sorted on both sides: the order of the documents within a section is
            // not part of this test.
            for (auto& list : expected) list.sort();
            for (auto& list : got) list.sort();
            EXPECT_EQ(gotTags, expectedTags);
            EXPECT_EQ(got, expected);

            // A second expansion adds nothing.
            const int children = composite->ChildCount();
            EXPECT_FALSE(FillNodeOnFirstExpansion(o.parse.Document(), sv, composite, o.display.get()));
            EXPECT_EQ(composite->ChildCount(), children);
        }
    // Without this count the test would pass with nothing checked if the description held no
    // studies.
    EXPECT_EQ(studies, 2);
}

TEST(StudyFileSingleFile, TagsMissingSharedOrOnTheContentBlockAreHandled)
{
    struct Case {
        const char* name;
        // Document contents: %1 and %2 stand for the references of the generated file's first two
        // documents, %3 for a reference to no leaf; in `expected` %1 and %2 are their leaf IDs.
        QString body;
        QString expected;
    };
    // In the second case the two tags differ only in their number of properties, 0 and 1, and so
    // make two sections. Each of them collects its documents by name and type alone, which is why
    // both list %1 and %2. In the first case %3 leads to no leaf and gets no row.
    const Case cases[] = {
        {"no tag anywhere: one section of every linked document",
         docContent("%1", "A", "") + docContent("%2", "B", "") + docContent("%3", "C", ""), "Study Documents: %1, %2"},
        {"same name and type, different property counts: two sections of that name",
         docContent("%1", "A", fileTag("synopsis")) + docContent("%2", "B", fileTag("synopsis", 1)),
         "synopsis: %1, %2 | synopsis: %1, %2"},
        {"a tag of the content block counts for its documents",
         "<content-block><block-title>Block</block-title>" + fileTag("study-report-body") + docContent("%1", "A", "")
             + "</content-block>" + docContent("%2", "B", fileTag("synopsis")),
         "study-report-body: %1 | synopsis: %2"},
        {"a document without any tag among tagged ones is still shown",
         docContent("%1", "A", "") + docContent("%2", "B", fileTag("synopsis")), "Study Documents: %1 | synopsis: %2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto written = writeApp(ectdgen::SmallApplication("us", "3.3"), dir.path());
        ASSERT_TRUE(written.ok);
        const QString file = studyFilePath(written, dir.path(), "0000");
        // The references are taken from the generated file, so the rewritten body points at leaves
        // that exist, with paths that are right for the file's folder.
        const QList<Reference> refs = referencesOf(file);
        ASSERT_GE(refs.size(), 2);
        const QString r1 = refs[0].prefix + '#' + refs[0].id;
        const QString r2 = refs[1].prefix + '#' + refs[1].id;
        // The same backbone as the first document, with an ID that no leaf in it has.
        const QString r3 = refs[0].prefix + QStringLiteral("#missing");
        const QString body = QString(c.body).replace("%1", r1).replace("%2", r2).replace("%3", r3);
        // Written before the application is opened, so the reading already meets the new content.
        // The study ID stays EX-301, which the search for the composite needs.
        ASSERT_TRUE(testsupport::WriteFile(file, studyFile("Custom", "EX-301", body).toUtf8()));

        OpenApp o(dir.path());
        TVirtualStringTree* sv = o.newTree("VSTeCTDSV");
        TVirtualNode* composite = compositeOfStudy(sequenceViewComposites(o, sv), "EX-301");
        ASSERT_NE(composite, nullptr);
        ASSERT_TRUE(ExpandSTFCompositeSingleFile(o.parse.Document(), sv, composite));
        EXPECT_EQ(describeComposite(composite),
                  QString(c.expected).replace("%1", refs[0].id).replace("%2", refs[1].id));
    }
}

TEST(StudyFileSingleFile, AFileThatCannotBeReadLeavesTheCompositeEmptyWithItsHeader)
{
    QTemporaryDir dir;
    const auto written = writeApp(ectdgen::SmallApplication("us", "3.3"), dir.path());
    ASSERT_TRUE(written.ok);
    OpenApp o(dir.path());
    TVirtualStringTree* sv = o.newTree("VSTeCTDSV");
    TVirtualNode* composite = compositeOfStudy(sequenceViewComposites(o, sv), "EX-301");
    ASSERT_NE(composite, nullptr);
    TSTFLeafInfo* header = composite->Data.STFLeafInfo;
    // The file is broken only after the sequence view has been filled, so the composite already
    // has the title read from the intact file. The fill still answers true and takes the loading
    // row away; the row's text then comes from the record kept.
    ASSERT_TRUE(testsupport::WriteFile(studyFilePath(written, dir.path(), "0000"), "<ectd:study broken"));
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), sv, composite, o.display.get()));
    EXPECT_EQ(composite->ChildCount(), 0);
    EXPECT_EQ(composite->Data.STFLeafInfo, header);
    EXPECT_EQ(o.display->GetText(sv, composite), "<EX-301> " + header->STFTitle);
}

// ---- Multi-version form ----------------------------------------------------------------------

TEST(StudyFileVersions, CurrentAndCumulativeViewsKeepAndNestDocumentsByLifecycle)
{
    LifecycleApp a;
    ASSERT_TRUE(a.written.ok) << a.written.error.toStdString();
    OpenApp o(a.dir.path());
    // compositeFor takes the versions from this leaf, so without it the cases below would have
    // nothing to expand.
    ASSERT_NE(o.leafById("stf2"), nullptr);

    struct Case {
        bool cumulative;
        const char* expected;
    };
    const Case cases[] = {
        // The replaced body shows once, as its new version; the appended synopsis keeps its
        // addendum below it; the deleted protocol is gone; d2, listed by both versions, once.
        {false, "study-report-body: d1r | synopsis: d2(d2a)"},
        // Every version: the older body below its replacement, the addendum below its target.
        {true, "protocol-or-amendment: d3 | study-report-body: d1r(d1) | synopsis: d2(d2a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cumulative ? "cumulative" : "current");
        // Each case gets a tree of its own, deleted at the end of the round, so the study rows of
        // one case have left the sequences' lists before the next one starts.
        TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
        TVirtualNode* composite = compositeFor(o, toc, "stf2");
        TSTFVersionsOptions options;
        options.Cumulative = c.cumulative;
        ASSERT_TRUE(ExpandSTFCompositeMultiVersion(o.parse.Document(), toc, composite, options));
        EXPECT_FALSE(HasLoadingChild(composite));
        EXPECT_EQ(describeComposite(composite), QString::fromLatin1(c.expected));
        TSTFLeafInfo* L = composite->Data.STFLeafInfo;
        EXPECT_TRUE(L->GotDetailInfo);
        EXPECT_EQ(L->STFTitle, "Study EX-1 v2") << "the title of the newest version";
        ASSERT_EQ(L->STFCategoryList.size(), 1u) << "a category both versions declare is kept once";
        // Documents in sequence order.
        for (std::size_t i = 1; i < L->STFDocContentList.size(); ++i)
            EXPECT_LE(L->STFDocContentList[i - 1]->LinkLeafInfo->SubmInfo->SequenceNumber,
                      L->STFDocContentList[i]->LinkLeafInfo->SubmInfo->SequenceNumber);
        delete toc;
    }
}

TEST(StudyFileVersions, AVersionThatCannotBeReadEndsTheMerge)
{
    struct Case {
        bool breakNewest;
        const char* expected;
    };
    // The versions are merged from the newest back. With the oldest broken, 0001 has already given
    // d1r, d2a and d2; d1 is missing below d1r because only the broken file lists it. With the
    // newest broken the merge ends at once, although the older file could be read.
    const Case cases[] = {
        {false, "study-report-body: d1r | synopsis: d2(d2a)"}, // the newest version's documents only
        {true, ""}, // nothing read before the failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breakNewest ? "newest broken" : "oldest broken");
        LifecycleApp a;
        ASSERT_TRUE(testsupport::WriteFile(c.breakNewest ? a.v2 : a.v1, "<ectd:study broken"));
        OpenApp o(a.dir.path());
        TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
        TVirtualNode* composite = compositeFor(o, toc, "stf2");
        TSTFVersionsOptions options;
        options.Cumulative = true;
        // The expansion answers true here as well: a file that fails shortens the result but the
        // node still counts as expanded, without its loading row.
        ASSERT_TRUE(ExpandSTFCompositeMultiVersion(o.parse.Document(), toc, composite, options));
        EXPECT_FALSE(HasLoadingChild(composite));
        EXPECT_EQ(describeComposite(composite), QString::fromLatin1(c.expected));
    }
}

TEST(StudyFileVersions, ActivityTreesTakeOnlyTheActivitysSequences)
{
    LifecycleApp a;
    OpenApp o(a.dir.path());
    struct Case {
        QStringList sequences;
        const char* expected;
    };
    // With 0001 alone, the newest file lists d1r, d2a and d2. d2 belongs to 0000 and drops out, so
    // d2a has no target to go below and stands directly in the section. With 0000 alone, d1 and d2
    // show without the leaves that changed them later.
    const Case cases[] = {
        // The 0000 documents and partners are outside: nothing is nested.
        {{"0001"}, "study-report-body: d1r | synopsis: d2a"},
        {{"0000"}, "protocol-or-amendment: d3 | study-report-body: d1 | synopsis: d2"},
        {{"0000", "0001"}, "protocol-or-amendment: d3 | study-report-body: d1r(d1) | synopsis: d2(d2a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequences.join(",").toStdString());
        TVirtualStringTree* tree = o.newTree("AVTree");
        TVirtualNode* composite = compositeFor(o, tree, "stf2");
        // The activity member takes its view type from this field and not from TOCViewType, so it
        // has to be set before the options are asked for.
        o.host.AVViewType = vtCumulativeView;
        const TSTFVersionsOptions options =
            STFVersionsOptionsFor(semActivity, &o.host, o.parse.ApplicationInfo, c.sequences);
        EXPECT_TRUE(options.Cumulative);
        ASSERT_TRUE(ExpandSTFCompositeMultiVersion(o.parse.Document(), tree, composite, options));
        EXPECT_EQ(describeComposite(composite), QString::fromLatin1(c.expected));
        EXPECT_FALSE(composite->Data.STFLeafInfo->STFCategoryList.empty());
        delete tree;
    }
}

TEST(StudyFileVersions, MemberOptionsFollowTheViewTypes)
{
    TTreeHost host;
    TApplicationInfo one, two;
    TSubmissionInfo s0, s1;
    s0.SequenceNumber = "0000";
    s1.SequenceNumber = "0001";
    // `one` has a single sequence and `two` has both. The difference matters to the study views:
    // in the current view, an application of one sequence is shown cumulative and without nesting.
    one.AddToSubmissionList(&s0);
    two.AddToSubmissionList(&s0);
    two.AddToSubmissionList(&s1);
    struct Case {
        TSTFExpansionMember member;
        TTOCViewType toc, av;
        const TApplicationInfo* app;
        bool cumulative, nest;
    };
    // The table of contents and the study views follow the first view type, the activity trees the
    // second. The rows for the table of contents and the activity give the other type the opposite
    // value, so reading the wrong one would turn `cumulative` around.
    const Case cases[] = {
        {semTableOfContents, vtCurrentView, vtCumulativeView, &two, false, true},
        {semTableOfContents, vtCumulativeView, vtCurrentView, &two, true, true},
        {semStudyViews, vtCurrentView, vtCurrentView, &two, false, true},
        {semStudyViews, vtCurrentView, vtCurrentView, &one, true, false},
        {semStudyViews, vtCumulativeView, vtCurrentView, &two, true, true},
        {semActivity, vtCumulativeView, vtCurrentView, &two, false, true},
        {semActivity, vtCurrentView, vtCumulativeView, &two, true, true},
    };
    for (const Case& c : cases) {
        host.TOCViewType = c.toc;
        host.AVViewType = c.av;
        const TSTFVersionsOptions o = STFVersionsOptionsFor(c.member, &host, c.app);
        EXPECT_EQ(o.Cumulative, c.cumulative) << int(c.member) << " " << int(c.toc) << " " << int(c.av);
        EXPECT_EQ(o.NestLifecycle, c.nest) << int(c.member);
    }
}

TEST(StudyFileVersions, StudyLeafRecordsAreListedInTheirSequencesWhileTheirNodesExist)
{
    LifecycleApp a;
    OpenApp o(a.dir.path());
    const TApplicationInfo* app = o.parse.ApplicationInfo;
    ASSERT_EQ(listedStudyRecords(app), 0);
    TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
    TVirtualNode* composite = compositeFor(o, toc, "stf2");
    TSTFVersionsOptions options;
    options.Cumulative = true;
    ASSERT_TRUE(ExpandSTFCompositeMultiVersion(o.parse.Document(), toc, composite, options));
    const int studyLeaves = int(nodesOfKind(toc, ntSTFLeaf).size());
    // Five rows in the cumulative view: d3, d1r with d1 below it, and d2 with d2a below it.
    ASSERT_EQ(studyLeaves, 5);
    EXPECT_EQ(listedStudyRecords(app), studyLeaves);
    // Every listed record is a node of the tree, in its document's sequence.
    for (TVirtualNode* n : nodesOfKind(toc, ntSTFLeaf)) {
        const TSubmissionInfo* s = docOf(n)->LinkLeafInfo->SubmInfo;
        EXPECT_NE(std::find(s->ItemNodeInfoList.begin(), s->ItemNodeInfoList.end(), &n->Data),
                  s->ItemNodeInfoList.end());
    }
    // Reset: the records leave the lists; expanded again, they come back once.
    ResetCompositeSections(toc);
    // The reset removes the study rows but leaves the composite itself, so the same pointer can be
    // expanded again. A count above five after that would mean that records of the first round had
    // stayed behind.
    EXPECT_EQ(listedStudyRecords(app), 0);
    ASSERT_TRUE(ExpandSTFCompositeMultiVersion(o.parse.Document(), toc, composite, options));
    EXPECT_EQ(listedStudyRecords(app), studyLeaves);
    // The lifecycle answers are unchanged by the listed records.
    InvalidateLifecycleIndex(o.parse.Document());
    // The index was dropped on the line before, so this answer is worked out while the study rows
    // are in the sequences' lists. They must not be taken for leaves of their own: d1 still counts
    // as replaced, by d1r.
    EXPECT_EQ(GetLeafLifecycleStatus(o.parse.Document(), o.leafById("d1")), lsReplaced);
    // The tree goes: so do its records.
    delete toc;
    // The lists point into the nodes, so an entry left behind here would point at freed memory.
    EXPECT_EQ(listedStudyRecords(app), 0);
}

// ---- The study outline and the expansion handler --------------------------------------------

TEST(StudyOutline, TheCurrentViewsStudiesBecomeCompositesThatOpenByTheViewType)
{
    LifecycleApp a;
    OpenApp o(a.dir.path());
    TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
    // The outline is built from the rows of this view, so it has to be filled before
    // BuildStudyTree runs.
    TVirtualNode* current = o.currentView(toc);
    ASSERT_NE(current, nullptr);
    TVirtualStringTree* outline = o.newTree("VSTSTF");
    TVirtualNode* root = outline->AddChild(nullptr);
    root->Data.NodeType = ntApplication;
    BuildStudyTree(o.host, o.parse.Document(), toc, outline, current, nullptr, root);

    // One study for the two versions of its file, below copies of the sections leading to it.
    const std::vector<TVirtualNode*> composites = nodesOfKind(outline, ntSTFCompositeSection);
    ASSERT_EQ(composites.size(), 1u);
    TVirtualNode* composite = composites.front();
    const TSTFLeafInfo* study = composite->Data.STFLeafInfo;
    EXPECT_EQ(study->STFStudyID, "EX-1");
    QStringList versions;
    for (const TLeafInfo* v : study->STFLeafInfoList) versions << v->ID;
    // The versions are listed from the oldest to the newest, and both stand behind a single
    // composite.
    EXPECT_EQ(versions, (QStringList{"stf", "stf2"}));
    EXPECT_TRUE(HasLoadingChild(composite));
    EXPECT_EQ(GetNodeModule(outline, composite), "m5");
    for (TVirtualNode* p = composite->Parent; p != root; p = p->Parent) EXPECT_EQ(p->Data.NodeType, ntSection);
    EXPECT_TRUE(nodesOfKind(outline, ntLeaf).empty()) << "no plain leaf is copied";

    struct Case {
        TTOCViewType view;
        const char* expected;
    };
    const Case cases[] = {
        {vtCurrentView, "study-report-body: d1r | synopsis: d2(d2a)"},
        {vtCumulativeView, "protocol-or-amendment: d3 | study-report-body: d1r(d1) | synopsis: d2(d2a)"},
    };
    for (const Case& c : cases) {
        o.host.TOCViewType = c.view;
        // Both cases use the same composite, and a node is filled only on its first expansion.
        // Without the reset the second case would find the rows of the first and the fill would
        // answer false.
        ResetCompositeSections(outline);
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), outline, composite, o.display.get()));
        EXPECT_EQ(describeComposite(composite), QString::fromLatin1(c.expected));
    }
}

TEST(StudyOutline, ADeletedStudyIsLeftOutAndAnUnreadableNewestVersionFallsBackToTheOlder)
{
    struct Case {
        const char* name;
        bool deleteStudy; // 0001 deletes the study tagging file instead of replacing it
        bool breakNewest; // the 0001 version cannot be read
        bool breakOldest;
        const char* title; // empty: no study shown
    };
    const Case cases[] = {
        {"replaced", false, false, false, "Study EX-1 v2"},
        {"newest unreadable", false, true, false, "Study EX-1"},
        {"all unreadable", false, true, true, ""},
        {"deleted", true, false, false, ""},
    };
    // The files are broken before the application is opened. The title shows which version was
    // read: unlike the merge of the documents, the outline goes on to the older version when the
    // newest can't be read, and leaves the study out only when neither can.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ectdgen::ApplicationDescription description = lifecycleStudyApp();
        if (c.deleteStudy)
            description.sequences[1].leaves.last() = ectdgen::Modify(Operation::Delete, "stfx", "stf", QString());
        const auto written = writeApp(description, dir.path());
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        if (c.breakNewest) {
            ASSERT_TRUE(testsupport::WriteFile(studyFilePath(written, dir.path(), "0001"), "<broken"));
        }
        if (c.breakOldest) {
            ASSERT_TRUE(testsupport::WriteFile(studyFilePath(written, dir.path(), "0000"), "<broken"));
        }
        OpenApp o(dir.path());
        TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
        TVirtualNode* current = o.currentView(toc);
        TVirtualStringTree* outline = o.newTree("VSTSTF");
        TVirtualNode* root = outline->AddChild(nullptr);
        BuildStudyTree(o.host, o.parse.Document(), toc, outline, current, nullptr, root);
        const std::vector<TVirtualNode*> composites = nodesOfKind(outline, ntSTFCompositeSection);
        if (QString::fromLatin1(c.title).isEmpty()) {
            EXPECT_TRUE(composites.empty());
            // The sections leading to a study are copied only along with it, so without a study
            // the root stays bare.
            EXPECT_EQ(root->ChildCount(), 0) << "no branch leads to a study";
        } else {
            ASSERT_EQ(composites.size(), 1u);
            EXPECT_EQ(composites.front()->Data.STFLeafInfo->STFTitle, QString::fromLatin1(c.title));
        }
    }
}

TEST(StudyOutline, BothFileVersionsOpenInTheStudyTrees)
{
    QTemporaryDir dir;
    const ectdgen::ApplicationDescription description = ectdgen::SmallApplication("ca", "2.2");
    ASSERT_TRUE(writeApp(description, dir.path()).ok);
    OpenApp o(dir.path());
    TVirtualStringTree* toc = o.newTree("VSTeCTDTOC");
    TVirtualNode* current = o.currentView(toc);
    TVirtualStringTree* outline = o.newTree("VSTSTF");
    TVirtualNode* root = outline->AddChild(nullptr);
    BuildStudyTree(o.host, o.parse.Document(), toc, outline, current, nullptr, root);
    const std::vector<TVirtualNode*> composites = nodesOfKind(outline, ntSTFCompositeSection);
    for (const auto& sequence : description.sequences)
        for (const auto& leaf : sequence.leaves) {
            if (!leaf.study) continue;
            SCOPED_TRACE(leaf.study->studyId.toStdString());
            TVirtualNode* composite = compositeOfStudy(composites, leaf.study->studyId);
            ASSERT_NE(composite, nullptr);
            ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), outline, composite, o.display.get()));
            QStringList expected;
            QMap<QString, QStringList> byTag;
            for (const auto& d : leaf.study->documents) byTag[d.fileTag] << d.title;
            // The map gives the entries in order of tag, while `got` is sorted by its whole text.
            // The two orders agree as long as no tag is the beginning of another, because ":"
            // sorts after "-".
            for (auto it = byTag.begin(); it != byTag.end(); ++it) {
                it->sort();
                expected << it.key() + ": " + it->join(", ");
            }
            QStringList got;
            for (const auto& s : composite->Children) {
                QStringList titles;
                // These are the titles in the study file's own entries, not those of the linked
                // leaves.
                for (const auto& l : s->Children) titles << docOf(l.get())->title;
                titles.sort();
                got << s->Data.Texts().stfSectionFileTagName + ": " + titles.join(", ");
            }
            got.sort();
            EXPECT_EQ(got, expected);
        }
}
