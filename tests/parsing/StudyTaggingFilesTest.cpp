// Study tagging files of both DTD versions, study sections of a sequence's XML, and the valid
// values of the study search.

#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "parsing/ParseModule.h"
#include "parsing/ValidValues.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"
#include "parsing/ReadingHelpers.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

const QString kSD = QStringLiteral("Study Documents");

// Log entries written while alive (the log goes to a temporary per-user folder).
class LogCapture {
public:
    LogCapture() : m_env("APPDATA", m_dir.path())
    {
        SetLogEnabledCheck([] { return true; });
    }
    ~LogCapture() { SetLogEnabledCheck({}); }
    QStringList entries() const
    {
        QStringList out;
        for (const QString& f : testsupport::ListFilesRecursive(m_dir.path()))
            out += QString::fromUtf8(testsupport::ReadFile(m_dir.filePath(f))).split("\r\n", Qt::SkipEmptyParts);
        return out;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& e : entries())
            if (e.contains(text)) ++n;
        return n;
    }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// A study tagging file with the given version attribute (none for nullptr), content and root.
QByteArray studyFile(const char* version, const QString& inner, const QString& root = QStringLiteral("ectd:study"))
{
    const QString versionAttr =
        version ? QStringLiteral(" dtd-version=\"%1\"").arg(QString::fromUtf8(version)) : QString();
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 xmlns:ectd=\"http://www.ich.org/ectd\" "
                           "xmlns:xlink=\"http://www.w3c.org/1999/xlink\" xml:lang=\"en\"%2>")
                .arg(root, versionAttr)
            + inner + QStringLiteral("</%1>").arg(root))
        .toUtf8();
}

// Identifier and document parts of either version.
QString identifier(bool v22, const QString& body)
{
    return v22 ? "<study-identifier>" + body + "</study-identifier>"
               : "<document-identifier>" + body + "</document-identifier>";
}
QString document(bool v22, const QString& body)
{
    return v22 ? "<study-document>" + body + "</study-document>" : "<document>" + body + "</document>";
}
QString category(const QString& name, const QString& infoType, const QString& value)
{
    return QStringLiteral("<category name=\"%1\" info-type=\"%2\">%3</category>").arg(name, infoType, value);
}

struct Triple {
    QString name, infoType, value;
    bool operator==(const Triple& o) const { return name == o.name && infoType == o.infoType && value == o.value; }
};
void PrintTo(const Triple& t, std::ostream* os)
{
    *os << "{" << t.name.toStdString() << "|" << t.infoType.toStdString() << "|" << t.value.toStdString() << "}";
}

template <class T> std::vector<Triple> triples(const std::vector<T*>& list)
{
    std::vector<Triple> out;
    for (const T* x : list) out.push_back({x->Name, x->InfoType, x->Value});
    return out;
}

// A parser object over the program's own system data, installed as the program's one.
class StfTest : public ::testing::Test {
protected:
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    LogCapture log;
    QTemporaryDir tmp;
    std::unique_ptr<TestParse> p;

    void SetUp() override
    {
        p = std::make_unique<TestParse>();
        p->BackboneInfoManager->BackboneType = btApplication;
        p->BackboneInfoManager->BackbonePath = tmp.path() + "/app";
    }

    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = tmp.path() + "/app/" + relative;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    TSTFLeafInfo* read(const QByteArray& bytes, bool headerOnly = false,
                       const QString& name = QStringLiteral("0000/m5/stf.xml"))
    {
        return p->ParseSTFLeafInfo(write(name, bytes), headerOnly);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Versions and failures

TEST_F(StfTest, VersionChoosesReaderOrRejectsFile)
{
    // Both identifier parts stand in the file, so the study ID tells which reader ran.
    const QString inner = identifier(true, "<title>T</title><study-id>BY-22</study-id>")
        + identifier(false, "<title>T</title><doc-id>BY-10</doc-id>");
    enum Outcome { Read22, Read10, Listed, Silent };
    struct Case {
        const char* version;
        Outcome outcome;
    };
    const Case cases[] = {
        {"2.2", Read22}, {"1.0", Read10}, {"1.1", Read10}, {"3.0", Listed},
        {"2.3", Listed}, {"0", Silent},   {"abc", Silent}, {"", Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        p->Document().STFFileNameList.clear();
        const int failedBefore = log.count("ParseSTFLeafInfo raise errors: ");
        const int unusableBefore = log.count("unusable dtd-version");
        TSTFLeafInfo* info = read(studyFile(c.version, inner));
        EXPECT_EQ(p->Document().STFFileVersion, QString::fromLatin1(c.version));
        switch (c.outcome) {
        case Read22:
        case Read10:
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->STFStudyID, c.outcome == Read22 ? "BY-22" : "BY-10");
            EXPECT_TRUE(p->Document().STFFileNameList.isEmpty());
            break;
        case Listed:
            EXPECT_EQ(info, nullptr);
            ASSERT_EQ(p->Document().STFFileNameList.size(), 1);
            EXPECT_TRUE(p->Document().STFFileNameList.first().endsWith("0000/m5/stf.xml"));
            EXPECT_EQ(log.count("ParseSTFLeafInfo raise errors: "), failedBefore + 1);
            break;
        case Silent:
            EXPECT_EQ(info, nullptr);
            EXPECT_TRUE(p->Document().STFFileNameList.isEmpty());
            EXPECT_EQ(log.count("ParseSTFLeafInfo raise errors: "), failedBefore);
            EXPECT_EQ(log.count("unusable dtd-version"), unusableBefore + 1);
            break;
        }
    }
    // Every distinct version met is listed once, in the order met.
    QStringList expected;
    for (const Case& c : cases) expected << QString::fromLatin1(c.version);
    EXPECT_EQ(p->Document().STFFileVersionList, expected);
}

TEST_F(StfTest, VersionIsReadWithAPointWhateverTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TSTFLeafInfo* info = read(studyFile("2.2", identifier(true, "<study-id>S</study-id>")));
    QLocale::setDefault(previous);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->STFStudyID, "S");
}

TEST_F(StfTest, RepeatedVersionsAreListedOnce)
{
    for (const char* v : {"2.2", "1.0", "2.2", "1.0"}) read(studyFile(v, identifier(QLatin1String(v) == "2.2", "")));
    EXPECT_EQ(p->Document().STFFileVersionList, QStringList({"2.2", "1.0"}));
    EXPECT_EQ(p->Document().STFFileVersion, "1.0");
}

TEST_F(StfTest, FilesThatCannotBeReadGiveNullAndTheRightReport)
{
    const QByteArray good = studyFile("2.2", identifier(true, "<title>T</title>"));
    struct Case {
        const char* name; // relative to the application folder; "" makes no file
        QByteArray content;
        const char* logText; // a log line holding this text is written
        bool listed; // the location joins the error list
    };
    const Case cases[] = {
        {"", {}, "STF file not found: ", true},
        {"0000/m5/stf.txt", good, "Invalid STF name: ", false},
        {"0000/m5/broken.xml", "<ectd:study dtd-version=\"2.2\"><study-identifier>",
         "ParseSTFLeafInfo raise errors: ", true},
        {"0000/m5/empty.xml", "", "ParseSTFLeafInfo raise errors: ", true},
        {"0000/m5/notxml.xml", "%PDF-1.4 not xml at all", "ParseSTFLeafInfo raise errors: ", true},
        {"0000/m5/index.xml", studyFile("2.2", "<m2-x/>", "ectd:ectd"), "Not a study tagging file", true},
        {"0000/m5/childless.xml", studyFile("2.2", ""), "without content or without dtd-version", false},
        {"0000/m5/noversion.xml", studyFile(nullptr, identifier(true, "")), "without content or without dtd-version",
         false},
        {"0000/m5/nocatattr.xml", studyFile("2.2", identifier(true, "<category name=\"species\">rat</category>")),
         "ParseSTFLeafInfo raise errors: ", true},
        {"0000/m5/nopropattr.xml",
         studyFile("2.2",
                   identifier(true, "")
                       + document(true, "<doc-content><property info-type=\"ich\">x</property></doc-content>")),
         "ParseSTFLeafInfo raise errors: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->Document().STFFileNameList.clear();
        const int before = log.count(QLatin1String(c.logText));
        const std::size_t objectsBefore = ModelStore().Count();
        const QString file =
            *c.name ? write(QLatin1String(c.name), c.content) : tmp.path() + "/app/0000/m5/missing.xml";
        EXPECT_EQ(p->ParseSTFLeafInfo(file, false), nullptr);
        EXPECT_EQ(log.count(QLatin1String(c.logText)), before + 1);
        EXPECT_EQ(p->Document().STFFileNameList.size(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(p->Document().STFFileNameList.first(), file);
        }
        // A file that fails leaves no object behind.
        EXPECT_EQ(ModelStore().Count(), objectsBefore);
    }
}

TEST_F(StfTest, AFolderNamedLikeAFileIsMissing)
{
    QDir().mkpath(tmp.path() + "/app/0000/m5/folder.xml");
    EXPECT_EQ(p->ParseSTFLeafInfo(tmp.path() + "/app/0000/m5/folder.xml", false), nullptr);
    EXPECT_EQ(p->Document().STFFileNameList.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Identifier part

TEST_F(StfTest, CategoriesAreTrimmedStoodInForAndKeptOnce)
{
    struct Case {
        const char* label;
        QString categories;
        std::vector<Triple> expected;
    };
    const std::vector<Case> cases = {
        {"differ only in value",
         category("species", "ich", "rat") + category("species", "ich", "dog"),
         {{"species", "ich", "rat"}, {"species", "ich", "dog"}}},
        {"repeated",
         category("species", "ich", "rat") + category("species", "ich", "rat") + category("species", "ich", "rat"),
         {{"species", "ich", "rat"}}},
        {"differ only in case",
         category("species", "ich", "rat") + category("species", "ich", "Rat"),
         {{"species", "ich", "rat"}, {"species", "ich", "Rat"}}},
        {"trimmed before comparing",
         category(" species ", " ich", "rat ") + category("species", "ich", "rat"),
         {{"species", "ich", "rat"}}},
        {"empty parts stood in", category("", "", ""), {{kSD, kSD, kSD}}},
        {"none", "", {{kSD, kSD, kSD}}},
    };
    for (bool v22 : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (v22 ? " 2.2" : " 1.0"));
            TSTFLeafInfo* info = read(studyFile(v22 ? "2.2" : "1.0", identifier(v22, c.categories)));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(triples(info->STFCategoryList), c.expected);
        }
    }
}

TEST_F(StfTest, InfoTypesAreNormalisedWhereTheFormatSaysSo)
{
    struct Case {
        const char* version;
        const char* categoryType;
        const char* expectedCategoryType;
        const char* tagType; // nullptr: no info-type attribute
        const char* expectedTagType;
    };
    const Case cases[] = {
        {"2.2", "fda", "us", "ich-e3", "ich"}, {"1.0", "fda", "fda", "ich-e3", "ich"},
        {"2.2", "ich-e3", "ich", "fda", "us"}, {"1.0", "ich-e3", "ich-e3", "fda", "us"},
        {"2.2", "eu", "eu", "FDA", "FDA"},     {"1.0", "jp", "jp", nullptr, "Study Documents"},
        {"2.2", "ich", "ich", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.categoryType);
        const bool v22 = QLatin1String(c.version) == QLatin1String("2.2");
        const QString tag = c.tagType
            ? QStringLiteral("<file-tag name=\"synopsis\" info-type=\"%1\"/>").arg(QLatin1String(c.tagType))
            : QStringLiteral("<file-tag name=\"synopsis\"/>");
        TSTFLeafInfo* info = read(studyFile(c.version,
                                            identifier(v22, category("species", c.categoryType, "rat"))
                                                + document(v22, "<doc-content>" + tag + "</doc-content>")));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->STFCategoryList.size(), 1u);
        EXPECT_EQ(info->STFCategoryList[0]->InfoType, QLatin1String(c.expectedCategoryType));
        ASSERT_EQ(info->STFDocContentList.size(), 1u);
        ASSERT_EQ(info->STFDocContentList[0]->STFFileTagList.size(), 1u);
        EXPECT_EQ(info->STFDocContentList[0]->STFFileTagList[0]->InfoType, QLatin1String(c.expectedTagType));
    }
}

// ---------------------------------------------------------------------------------------------
// Document part

TEST_F(StfTest, HeaderOnlyLeavesTheDocumentPartUnread)
{
    for (bool v22 : {true, false}) {
        SCOPED_TRACE(v22 ? "2.2" : "1.0");
        const QByteArray bytes =
            studyFile(v22 ? "2.2" : "1.0",
                      identifier(v22,
                                 QStringLiteral("<title>Title</title><%1>ID-1</%1>").arg(v22 ? "study-id" : "doc-id")
                                     + category("species", "ich", "rat"))
                          + document(v22,
                                     "<doc-content><title>A</title></doc-content>"
                                     "<content-block><block-title>B</block-title><doc-content/></content-block>"));
        for (bool headerOnly : {true, false}) {
            TSTFLeafInfo* info = read(bytes, headerOnly);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->STFTitle, "Title");
            EXPECT_EQ(info->STFStudyID, "ID-1");
            EXPECT_EQ(triples(info->STFCategoryList), (std::vector<Triple>{{"species", "ich", "rat"}}));
            EXPECT_EQ(info->STFDocContentList.size(), headerOnly ? 0u : 2u);
            EXPECT_EQ(info->STFContentBlockList.size(), headerOnly ? 0u : 1u);
            EXPECT_FALSE(info->GotDetailInfo);
            EXPECT_TRUE(info->STFFileName.endsWith("0000/m5/stf.xml"));
        }
    }
}

TEST_F(StfTest, NestedBlocksComeInnerFirstAndDocumentsKeepTheirDirectBlock)
{
    const QString body =
        "<doc-content><title>top</title></doc-content>"
        "<content-block>"
        "  <block-title>outer</block-title>"
        "  <property name=\"p\" info-type=\"ich\">pv</property>"
        "  <file-tag name=\"synopsis\" info-type=\"ich-e3\"/>"
        "  <content-block><block-title>inner</block-title>"
        "    <doc-content xlink:href=\"x.pdf\"><title>deep</title><file-tag name=\"t\" info-type=\"ich\">tv<property name=\"a\" info-type=\"b\">c</property></file-tag></doc-content>"
        "  </content-block>"
        "  <doc-content><title>middle</title><property name=\"q\" info-type=\"us\">qv</property></doc-content>"
        "</content-block>";
    for (bool v22 : {true, false}) {
        SCOPED_TRACE(v22 ? "2.2" : "1.0");
        TSTFLeafInfo* info = read(studyFile(v22 ? "2.2" : "1.0", identifier(v22, "") + document(v22, body)));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->STFContentBlockList.size(), 2u);
        TSTFContentBlock* inner = info->STFContentBlockList[0];
        TSTFContentBlock* outer = info->STFContentBlockList[1];
        EXPECT_EQ(inner->BlockTitle, "inner");
        EXPECT_EQ(outer->BlockTitle, "outer");
        EXPECT_EQ(triples(outer->STFPropertyList), (std::vector<Triple>{{"p", "ich", "pv"}}));
        EXPECT_EQ(triples(outer->STFFileTagList), (std::vector<Triple>{{"synopsis", "ich", ""}}));
        EXPECT_TRUE(inner->STFPropertyList.empty());

        // Document order, whatever block holds them.
        ASSERT_EQ(info->STFDocContentList.size(), 3u);
        const auto& docs = info->STFDocContentList;
        EXPECT_EQ(docs[0]->title, "top");
        EXPECT_EQ(docs[0]->ParentContentBlock, nullptr);
        EXPECT_EQ(docs[1]->title, "deep");
        EXPECT_EQ(docs[1]->ParentContentBlock, inner);
        EXPECT_EQ(docs[2]->title, "middle");
        EXPECT_EQ(docs[2]->ParentContentBlock, outer);
        EXPECT_EQ(triples(docs[2]->STFPropertyList), (std::vector<Triple>{{"q", "us", "qv"}}));
        ASSERT_EQ(docs[1]->STFFileTagList.size(), 1u);
        EXPECT_EQ(docs[1]->STFFileTagList[0]->Value, "tv");
        EXPECT_EQ(triples(docs[1]->STFFileTagList[0]->STFPropertyList), (std::vector<Triple>{{"a", "b", "c"}}));
        // The block lists of the blocks themselves are left to their users.
        EXPECT_TRUE(outer->STFDocContentList.empty());
        EXPECT_TRUE(outer->STFContentBlockList.empty());
    }
}

TEST_F(StfTest, DeeplyNestedBlocksEndAtTheDepthLimit)
{
    const int levels = 210;
    QString body;
    for (int i = 0; i < levels; ++i) body += QStringLiteral("<content-block><block-title>%1</block-title>").arg(i);
    body += "<doc-content><title>bottom</title></doc-content>";
    for (int i = 0; i < levels; ++i) body += "</content-block>";
    TSTFLeafInfo* info = read(studyFile("1.0", identifier(false, "") + document(false, body)));
    ASSERT_NE(info, nullptr);
    // The outermost block stands last; blocks below the limit are left out, and logged.
    ASSERT_FALSE(info->STFContentBlockList.empty());
    ASSERT_LT(info->STFContentBlockList.size(), std::size_t(levels));
    EXPECT_EQ(info->STFContentBlockList.back()->BlockTitle, "0");
    EXPECT_EQ(info->STFContentBlockList.front()->BlockTitle, QString::number(info->STFContentBlockList.size() - 1));
    EXPECT_TRUE(info->STFDocContentList.empty());
    EXPECT_EQ(log.count("nested deeper than"), 1);

    // Within the limit every level is read.
    body.clear();
    for (int i = 0; i < 50; ++i) body += "<content-block>";
    body += "<doc-content/>";
    for (int i = 0; i < 50; ++i) body += "</content-block>";
    info = read(studyFile("1.0", identifier(false, "") + document(false, body)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->STFContentBlockList.size(), 50u);
    ASSERT_EQ(info->STFDocContentList.size(), 1u);
    EXPECT_EQ(info->STFDocContentList[0]->ParentContentBlock, info->STFContentBlockList.front());
}

TEST_F(StfTest, DocumentReferencesKeepTheirTextAndReportWhatTheyMiss)
{
    const QString body = "<doc-content><title>no link</title></doc-content>"
                         "<doc-content xlink:href=\"../../index.xml#nowhere\"><title>dangling</title></doc-content>"
                         "<doc-content xlink:href=\"\"><title>empty</title></doc-content>";
    TSTFLeafInfo* info = read(studyFile("2.2", identifier(true, "") + document(true, body)));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->STFDocContentList.size(), 3u);
    const auto& docs = info->STFDocContentList;
    EXPECT_TRUE(docs[0]->LinkHref.isEmpty());
    EXPECT_TRUE(docs[0]->RelativeLinkHref.isEmpty());
    EXPECT_EQ(docs[0]->LinkLeafInfo, nullptr);
    EXPECT_EQ(docs[1]->LinkHref, "../../index.xml#nowhere");
    EXPECT_EQ(docs[1]->RelativeLinkHref, "../../index.xml#nowhere");
    EXPECT_EQ(docs[1]->LinkLeafInfo, nullptr);
    EXPECT_EQ(docs[2]->LinkLeafInfo, nullptr);
    // Only the reference that names something and finds nothing is logged.
    EXPECT_EQ(log.count("STF document reference not found"), 1);
    EXPECT_EQ(log.count("index.xml#nowhere"), 1);
}

TEST_F(StfTest, FileTagsOutsideTheValidValuesAreKeptAsWritten)
{
    TSTFLeafInfo* info = read(studyFile(
        "2.2",
        identifier(true, "")
            + document(true,
                       "<doc-content><file-tag name=\"Acme-Special Tag\" info-type=\"acme\">  as written </file-tag>"
                       "<file-tag name=\"study-report-body\" info-type=\"ich\"/></doc-content>")));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->STFDocContentList.size(), 1u);
    const auto tags = triples(info->STFDocContentList[0]->STFFileTagList);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], (Triple{"Acme-Special Tag", "acme", "  as written "}));

    // The valid values know the second tag and not the first; nothing else marks it.
    auto values = p->ParseValidValueObject();
    ASSERT_NE(values, nullptr);
    ASSERT_NE(values->ValidValueFileTag, nullptr);
    auto known = [&](const QString& name) {
        for (const auto& item : values->ValidValueFileTag->ValidValueItemList)
            if (item->Value == name) return true;
        return false;
    };
    EXPECT_FALSE(known(tags[0].name));
    EXPECT_TRUE(known(tags[1].name));
}

TEST_F(StfTest, ElementReadersIgnoreOtherNames)
{
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes("<r><other name=\"a\" info-type=\"b\"/><leaf-tag name=\"n\"/><category/></r>"));
    const QList<xml::Node> nodes = doc.documentElement().childElements();
    EXPECT_EQ(p->ParseSTFPropertyNode(nodes[0]), nullptr);
    EXPECT_EQ(p->ParseSTFFileTagNode(nodes[0]), nullptr);
    EXPECT_EQ(p->ParseSTFCategoryNode(nodes[0]), nullptr);
    std::vector<TSTFDocContent*> docs;
    std::vector<TSTFContentBlock*> blocks;
    p->ParseDocContentNode(nodes[0], docs, nullptr);
    p->ParseContentBlockNode(nodes[0], blocks, docs);
    EXPECT_TRUE(docs.empty());
    EXPECT_TRUE(blocks.empty());
    // A "leaf-tag" reads like a file tag.
    TSTFFileTag* tag = p->ParseSTFFileTagNode(nodes[1]);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->Name, "n");
    EXPECT_EQ(tag->InfoType, kSD);
    // A study section's category without attributes stands in for both.
    TSTFCategory* c = p->ParseSTFCategoryNode(nodes[2]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((Triple{c->Name, c->InfoType, c->Value}), (Triple{kSD, kSD, ""}));

    TSTFCategory a, b;
    a.Name = b.Name = "n";
    a.InfoType = b.InfoType = "i";
    a.Value = "v";
    b.Value = "V";
    EXPECT_TRUE(isCategoryExitsInCategoryList({&a}, &a));
    EXPECT_FALSE(isCategoryExitsInCategoryList({&a}, &b));
    EXPECT_FALSE(isCategoryExitsInCategoryList({}, &a));
}

// ---------------------------------------------------------------------------------------------
// Study sections of a sequence's XML

namespace {

const QByteArray kRegionalWithStudy = R"(<?xml version="1.0" encoding="UTF-8"?>
<regional xmlns:xlink="http://www.w3c.org/1999/xlink">
  <m5-section>
    <study>
      <title>Pivotal study</title>
      <study-id>PV-1</study-id>
      <category name="species" info-type="ich">rat</category>
      <category name="species" info-type="ich">rat</category>
      <category info-type="">x</category>
      <related-study>PV-0</related-study>
      <related-study>PV-00</related-study>
      <study-leaf ID="sl1" operation="new" xlink:href="study/pv-1/report body.pdf">
        <title>Report
body</title>
        <property name="site-identifier" info-type="ich">S-01</property>
        <leaf-tag name="study-report-body" info-type="ich-e3"/>
        <leaf-tag name="synopsis" info-type="fda">s</leaf-tag>
      </study-leaf>
      <study-leaf ID="sl2" operation="new" xlink:href="../0000/m5/up.pdf"/>
      <study-leaf ID="sl3" operation="new" xlink:href="up.pdf" container_file="CONTAINER"/>
      <study-leaf ID="sl4" operation="new" xlink:href="  "/>
    </study>
  </m5-section>
</regional>)";

} // namespace

TEST_F(StfTest, StudySectionReadsItsPartsAndItsLeaves)
{
    QByteArray text = kRegionalWithStudy;
    const QString container = tmp.path() + "/app/0007/m1/other/holder.xml";
    text.replace("CONTAINER", container.toUtf8());
    const QString file = write("0001/m1/xx/regional.xml", text);
    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    const xml::Node study = doc.documentElement().firstChildElement().firstChildElement("study");

    TStudySection* section = p->ParseStudySection(study, nullptr);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->StudyTitle, "Pivotal study");
    EXPECT_EQ(section->StudyID, "PV-1");
    // Categories as written: equal ones are not merged, absent attributes stand in, empty stays.
    EXPECT_EQ(triples(section->STFCategoryList),
              (std::vector<Triple>{{"species", "ich", "rat"}, {"species", "ich", "rat"}, {kSD, "", "x"}}));
    EXPECT_EQ(section->RelatedStudyList, QStringList({"PV-0", "PV-00"}));
    ASSERT_EQ(section->StudyLeafList.size(), 4u);
    for (const TLeafInfo* leaf : section->StudyLeafList) EXPECT_EQ(leaf->StudySection, section);

    const QString folder = tmp.path() + "/app/0001/m1/xx/";
    const TLeafInfo* first = section->StudyLeafList[0];
    EXPECT_EQ(first->ID, "sl1");
    EXPECT_EQ(first->operation, "new");
    EXPECT_EQ(first->title, "Report\nbody");
    EXPECT_EQ(first->url, folder + "study/pv-1/report body.pdf");
    EXPECT_EQ(first->OriginalURL(), first->url);
    EXPECT_EQ(first->RelativePath(), "0001\\m1\\xx\\study\\pv-1\\report body.pdf");
    EXPECT_EQ(triples(first->Extras().STFPropertyList), (std::vector<Triple>{{"site-identifier", "ich", "S-01"}}));
    EXPECT_EQ(triples(first->Extras().STFFileTagList),
              (std::vector<Triple>{{"study-report-body", "ich", ""}, {"synopsis", "us", "s"}}));

    // Joined as text: "../" stays.
    EXPECT_EQ(section->StudyLeafList[1]->url, folder + "../0000/m5/up.pdf");
    // A container file names the folder.
    EXPECT_EQ(section->StudyLeafList[2]->url, tmp.path() + "/app/0007/m1/other/up.pdf");
    // A blank reference gives no location.
    EXPECT_TRUE(section->StudyLeafList[3]->url.isEmpty());
}

TEST_F(StfTest, StudySectionErrorsReachTheCaller)
{
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(
        "<study><title>t</title><study-leaf ID=\"a\"><property name=\"p\">x</property></study-leaf></study>"));
    EXPECT_THROW(p->ParseStudySection(doc.documentElement(), nullptr), std::exception);
    ASSERT_TRUE(doc.loadFromBytes(
        "<study><category name=\"c\"/><study-leaf ID=\"a\"/><related-study>r</related-study></study>"));
    TStudySection* section = p->ParseStudySection(doc.documentElement(), nullptr);
    EXPECT_EQ(section->StudyLeafList.size(), 1u);
    EXPECT_EQ(section->RelatedStudyList, QStringList({"r"}));
}

TEST_F(StfTest, SectionWalkRecordsTheStudyAndItsLeaves)
{
    const QString file = write("0001/m1/xx/regional.xml", kRegionalWithStudy);
    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    auto* s = ModelStore().New<TSubmissionInfo>();
    s->SequenceNumber = "0001";
    auto* section = ModelStore().New<TSectionInfo>();
    auto* top = ModelStore().New<TItemNodeInfo>();
    p->AddSectionChildrenToItemList(doc.documentElement().firstChildElement(), top, section, s);

    ASSERT_EQ(s->ItemNodeInfoList.size(), 5u);
    const TItemNodeInfo* studyRecord = s->ItemNodeInfoList[0];
    ASSERT_EQ(studyRecord->NodeType, ntStudySection);
    ASSERT_NE(studyRecord->StudySection, nullptr);
    EXPECT_EQ(studyRecord->StudySection->StudyID, "PV-1");
    EXPECT_EQ(studyRecord->ParentItemNodeInfo, top);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(s->ItemNodeInfoList[i]->NodeType, ntLeaf);
        EXPECT_EQ(s->ItemNodeInfoList[i]->ParentItemNodeInfo, studyRecord);
        EXPECT_EQ(s->ItemNodeInfoList[i]->LeafInfo, studyRecord->StudySection->StudyLeafList[i - 1]);
    }
    EXPECT_EQ(studyRecord->StudySection->ChildECTDsList.size(), 4u);
    ASSERT_EQ(section->ChildECTDsList.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Generated applications

namespace {

struct GeneratedCase {
    const char* region;
    const char* version;
};
void PrintTo(const GeneratedCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class GeneratedStfTest : public ::testing::TestWithParam<GeneratedCase> { };

QString normalisedTagType(const QString& t)
{
    if (t == QLatin1String("ich-e3")) return QStringLiteral("ich");
    if (t == QLatin1String("fda")) return QStringLiteral("us");
    return t;
}

} // namespace

TEST_P(GeneratedStfTest, StudyFilesOfBothVersionsReadAndLinkTheirLeaves)
{
    QTemporaryDir dir;
    const auto app = ectdgen::SmallApplication(GetParam().region, GetParam().version);
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(app, dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    parse.BackboneInfoManager->BackboneType = btApplication;
    parse.FillBackboneInfoList(dir.path());

    auto findLeaf = [&](const QString& sequence, const QString& id) -> TLeafInfo* {
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            if (s->SequenceNumber == sequence)
                for (TItemNodeInfo* r : s->ItemNodeInfoList)
                    if (r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id) return r->LeafInfo;
        return nullptr;
    };

    QStringList versionsSeen;
    int studies = 0;
    for (const ectdgen::SequenceDescription& seq : app.sequences) {
        for (const ectdgen::LeafDescription& d : seq.leaves) {
            if (!d.study) continue;
            ++studies;
            const ectdgen::StudyDescription& st = *d.study;
            SCOPED_TRACE((seq.number + " " + d.id + " " + st.dtdVersion).toStdString());
            TLeafInfo* stfLeaf = findLeaf(seq.number, d.id);
            ASSERT_NE(stfLeaf, nullptr);
            EXPECT_TRUE(IsSTFLeaf(stfLeaf));
            EXPECT_TRUE(parse.ApplicationInfo->ContainSTF);

            TSTFLeafInfo* header = parse.ParseSTFLeafInfo(stfLeaf->url, true);
            ASSERT_NE(header, nullptr);
            EXPECT_TRUE(header->STFDocContentList.empty());
            TSTFLeafInfo* info = parse.ParseSTFLeafInfo(stfLeaf->url, false);
            ASSERT_NE(info, nullptr);
            versionsSeen << parse.Document().STFFileVersion;
            EXPECT_EQ(parse.Document().STFFileVersion, st.dtdVersion);
            EXPECT_EQ(info->STFTitle, st.title);
            EXPECT_EQ(info->STFStudyID, st.studyId);
            EXPECT_EQ(header->STFStudyID, st.studyId);
            std::vector<Triple> categories;
            for (const auto& c : st.categories)
                categories.push_back(
                    {c.name, st.dtdVersion == "2.2" ? normalisedTagType(c.infoType) : c.infoType, c.value});
            EXPECT_EQ(triples(info->STFCategoryList), categories);

            // Every document links to the leaf the generator wrote for it, in the same sequence.
            ASSERT_EQ(info->STFDocContentList.size(), std::size_t(st.documents.size()));
            QSet<QString> blockPaths;
            for (int n = 0; n < st.documents.size(); ++n) {
                const ectdgen::StudyDocument& sd = st.documents[n];
                const QString id = sd.id.isEmpty() ? d.id + "-doc" + QString::number(n + 1) : sd.id;
                const TSTFDocContent* doc = nullptr;
                for (const TSTFDocContent* c : info->STFDocContentList)
                    if (c->LinkLeafInfo && c->LinkLeafInfo->ID == id) doc = c;
                ASSERT_NE(doc, nullptr) << id.toStdString();
                EXPECT_EQ(doc->LinkLeafInfo, findLeaf(seq.number, id));
                EXPECT_TRUE(doc->LinkHref.endsWith("index.xml#" + id));
                ASSERT_EQ(doc->STFFileTagList.size(), 1u);
                EXPECT_EQ(doc->STFFileTagList[0]->Name, sd.fileTag);
                EXPECT_EQ(doc->STFFileTagList[0]->InfoType,
                          normalisedTagType(sd.fileTagInfoType.isEmpty() ? (st.dtdVersion == "2.2" ? "ich" : "ich-e3")
                                                                         : sd.fileTagInfoType));
                if (st.dtdVersion == "2.2") {
                    EXPECT_EQ(doc->ParentContentBlock, nullptr);
                } else {
                    const QString path = sd.blockTitle.isEmpty() ? QStringLiteral("Study report") : sd.blockTitle;
                    ASSERT_NE(doc->ParentContentBlock, nullptr);
                    EXPECT_EQ(doc->ParentContentBlock->BlockTitle, path.split('/').last());
                    QString prefix;
                    for (const QString& part : path.split('/')) blockPaths.insert(prefix += "/" + part);
                }
            }
            EXPECT_EQ(info->STFContentBlockList.size(), std::size_t(blockPaths.size()));
        }
    }
    ASSERT_GT(studies, 1);
    EXPECT_TRUE(versionsSeen.contains("2.2"));
    EXPECT_TRUE(versionsSeen.contains("1.0"));
    EXPECT_TRUE(parse.Document().STFFileNameList.isEmpty()) << parse.Document().STFFileNameList.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Regions, GeneratedStfTest,
                         ::testing::Values(GeneratedCase{"us", "3.3"}, GeneratedCase{"us", "2.01"},
                                           GeneratedCase{"eu", "3.0.1"}, GeneratedCase{"ca", "2.2"}));

// ---------------------------------------------------------------------------------------------
// Valid values

namespace {

// Value counts per category and of the file tags, found by a plain text scan of a shipped file.
struct ScannedCounts {
    std::map<QString, int> categories;
    int fileTags = -1; // -1: no file-tag values
    int properties = -1;
};

ScannedCounts scan(const QString& file, bool layout33)
{
    const QString text = QString::fromUtf8(testsupport::ReadFile(file));
    ScannedCounts out;
    static const QRegularExpression category(R"re(<category name="([^"]*)">(.*?)</category>)re",
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression fileTag(R"re(<file-tag>(.*?)</file-tag>)re",
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression property(R"re(<property>(.*?)</property>)re",
                                             QRegularExpression::DotMatchesEverythingOption);
    auto values = [](const QString& body) { return int(body.count(QStringLiteral("<valid-value "))); };
    for (auto it = category.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (layout33 && m.captured(1) == "leaf-tag")
            out.fileTags = values(m.captured(2));
        else if (layout33 && m.captured(1) == "property")
            out.properties = values(m.captured(2));
        else
            out.categories[m.captured(1)] = values(m.captured(2));
    }
    if (!layout33) {
        for (auto it = fileTag.globalMatch(text); it.hasNext();) out.fileTags = values(it.next().captured(1));
        for (auto it = property.globalMatch(text); it.hasNext();) out.properties = values(it.next().captured(1));
    }
    return out;
}

ScannedCounts counted(const TValidValueObject& o)
{
    ScannedCounts out;
    for (const auto& c : o.ValidValueCategoryList) out.categories[c->name] = int(c->ValidValueItemList.size());
    if (o.ValidValueFileTag) out.fileTags = int(o.ValidValueFileTag->ValidValueItemList.size());
    if (o.ValidValueProperty) out.properties = int(o.ValidValueProperty->ValidValueItemList.size());
    return out;
}

// Every item points back at its owner only; shipped values name a realm and a value.
void expectWellFormed(const TValidValueObject& o)
{
    for (const auto& c : o.ValidValueCategoryList)
        for (const auto& item : c->ValidValueItemList) {
            EXPECT_EQ(item->ValidValueCategory, c.get());
            EXPECT_EQ(item->ValidValueProperty, nullptr);
            EXPECT_EQ(item->ValidValueFileTag, nullptr);
            EXPECT_FALSE(item->Realm.isEmpty());
            EXPECT_FALSE(item->Value.isEmpty());
        }
    if (o.ValidValueFileTag)
        for (const auto& item : o.ValidValueFileTag->ValidValueItemList) {
            EXPECT_EQ(item->ValidValueFileTag, o.ValidValueFileTag.get());
            EXPECT_EQ(item->ValidValueCategory, nullptr);
            EXPECT_FALSE(item->Realm.isEmpty());
            EXPECT_FALSE(item->Value.isEmpty());
        }
}

} // namespace

TEST_F(StfTest, ShippedValidValueFilesLoadWithAllTheirValues)
{
    const QString sys = testsupport::SourceDir() + "/system/";
    const ScannedCounts general = scan(sys + "STF-Valid-Values.xml", false);
    const ScannedCounts older = scan(sys + "STF-Valid-Values-1.0a.xml", false);
    const ScannedCounts us33 = scan(sys + "STF-Valid-Values-3.3.xml", true);
    // The scans tell the files apart, so the counts show which file was read.
    ASSERT_NE(general.categories, older.categories);
    ASSERT_GT(general.fileTags, 0);
    ASSERT_GT(older.fileTags, 0);
    ASSERT_GT(us33.fileTags, 0);

    struct Case {
        const char* label;
        const char* version; // STF version read last
        bool use33;
        const ScannedCounts* expected;
    };
    const Case cases[] = {
        {"general", "2.2", false, &general},
        {"older study files", "1.0", false, &older},
        {"US 3.3", "2.2", true, &us33},
        {"US 3.3 with older study files", "1.0", true, &us33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        p->Document().STFFileVersion = QLatin1String(c.version);
        const auto o = c.use33 ? p->ParseValidValueObject33() : p->ParseValidValueObject();
        ASSERT_NE(o, nullptr);
        const ScannedCounts got = counted(*o);
        EXPECT_EQ(got.categories, c.expected->categories);
        EXPECT_EQ(got.fileTags, c.expected->fileTags);
        EXPECT_EQ(got.properties, c.expected->properties);
        expectWellFormed(*o);
        // The ICH categories are offered in every file; the 3.3 file-tag group is no category.
        for (const char* name : {"species", "route-of-admin", "type-of-control"})
            EXPECT_NE(o->FindCategory(name), nullptr) << name;
        EXPECT_EQ(o->FindCategory("leaf-tag"), nullptr);
        EXPECT_EQ(o->FindCategory("file-tag"), nullptr);
    }
}

namespace {

// A program folder of its own whose system folder holds the valid-values files given.
class ValidValuesTest : public StfTest {
protected:
    QTemporaryDir programDir;

    void files(const std::map<QString, QByteArray>& content)
    {
        for (const auto& [name, bytes] : content) ASSERT_TRUE(WriteFile(programDir.path() + "/system/" + name, bytes));
    }
    // Runs `f` with the program folder pointing at the test's own one.
    template <class F> auto withOwnProgramDir(F f)
    {
        ScopedEnv own("CORVANE_APP_DIR", programDir.path());
        return f();
    }
};

QByteArray general(const QString& marker)
{
    return ("<valid-values><category name=\"" + marker + "\"/></valid-values>").toUtf8();
}

QString markerOf(const TValidValueObject* o)
{
    return o && o->ValidValueCategoryList.size() == 1 ? o->ValidValueCategoryList[0]->name : QStringLiteral("<none>");
}

} // namespace

TEST_F(ValidValuesTest, GeneralFileIsChosenByTheLastStudyFileVersion)
{
    struct Case {
        const char* label;
        const char* stfVersion; // nullptr: no file read since the parser was made
        bool with10a;
        const char* expected;
    };
    const Case cases[] = {
        {"fresh parser", nullptr, true, "general"}, {"2.2 read last", "2.2", true, "general"},
        {"1.0 read last", "1.0", true, "older"},    {"1.0 read last, no 1.0a file", "1.0", false, "general"},
        {"2.3 read last", "2.3", true, "general"},  {"empty version read last", "", true, "older"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(programDir.path() + "/system").removeRecursively();
        files({{"STF-Valid-Values.xml", general("general")}});
        if (c.with10a) files({{"STF-Valid-Values-1.0a.xml", general("older")}});
        p = std::make_unique<TestParse>();
        // The version is the one of the study tagging file read last.
        if (c.stfVersion) read(studyFile(c.stfVersion, identifier(true, "")));
        EXPECT_EQ(p->Document().STFFileVersion, c.stfVersion ? QLatin1String(c.stfVersion) : QLatin1String("2.2"));
        const auto o = withOwnProgramDir([&] { return p->ParseValidValueObject(); });
        EXPECT_EQ(markerOf(o.get()), QLatin1String(c.expected));
    }
}

TEST_F(ValidValuesTest, FailuresFallBackOnceToTheGeneralFile)
{
    const QByteArray broken = "<valid-values><category name=\"x\">";
    struct Case {
        const char* label;
        bool use33;
        std::map<QString, QByteArray> content;
        const char* expected; // nullptr: an error reaches the caller
        const char* logged; // log line expected (nullptr: none of the two)
    };
    const std::vector<Case> cases = {
        {"broken 1.0a",
         false,
         {{"STF-Valid-Values.xml", general("general")}, {"STF-Valid-Values-1.0a.xml", broken}},
         "general",
         "ParseValidValueObject raise exception: "},
        {"1.0a with an empty root",
         false,
         {{"STF-Valid-Values.xml", general("general")}, {"STF-Valid-Values-1.0a.xml", "<valid-values/>"}},
         "<none>",
         nullptr},
        {"broken general",
         false,
         {{"STF-Valid-Values.xml", broken}},
         nullptr,
         "ParseValidValueObject raise exception: "},
        {"broken 1.0a and general",
         false,
         {{"STF-Valid-Values.xml", broken}, {"STF-Valid-Values-1.0a.xml", broken}},
         nullptr,
         "ParseValidValueObject raise exception: "},
        {"missing general", false, {}, nullptr, "ParseValidValueObject raise exception: "},
        {"missing 3.3", true, {{"STF-Valid-Values.xml", general("general")}}, "general", "VV33 failed: "},
        {"broken 3.3",
         true,
         {{"STF-Valid-Values.xml", general("general")}, {"STF-Valid-Values-3.3.xml", broken}},
         "general",
         "VV33 failed: "},
        {"3.3 with an empty root",
         true,
         {{"STF-Valid-Values.xml", general("general")}, {"STF-Valid-Values-3.3.xml", "<valid-values/>"}},
         "<none>",
         nullptr},
        {"broken 3.3 and general",
         true,
         {{"STF-Valid-Values.xml", broken}, {"STF-Valid-Values-3.3.xml", broken}},
         nullptr,
         "VV33 failed: "},
    };
    // The 3.3 reader logs under a language text.
    const QString langFile = programDir.path() + "/lang.xml";
    ASSERT_TRUE(WriteFile(
        langFile,
        R"(<language><category name="common"><str name="log.pvovalue.raise.exception">VV33 failed: </str></category></language>)"));
    TDmLang lang;
    lang.LoadLanguageFile(langFile);
    TDmLang* previousLang = DmLang;
    DmLang = &lang;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(programDir.path() + "/system").removeRecursively();
        files(c.content);
        p->Document().STFFileVersion = QStringLiteral("1.0");
        const int before33 = log.count("VV33 failed: ");
        const int beforeGeneral = log.count("ParseValidValueObject raise exception: ");
        auto run = [&] {
            return withOwnProgramDir(
                [&] { return c.use33 ? p->ParseValidValueObject33() : p->ParseValidValueObject(); });
        };
        if (c.expected) {
            std::unique_ptr<TValidValueObject> o;
            EXPECT_NO_THROW(o = run());
            EXPECT_EQ(markerOf(o.get()), QLatin1String(c.expected));
        } else {
            EXPECT_THROW(run(), std::exception);
        }
        EXPECT_EQ(log.count("VV33 failed: "),
                  before33 + (c.logged && QLatin1String(c.logged) == "VV33 failed: " ? 1 : 0));
        EXPECT_EQ(log.count("ParseValidValueObject raise exception: "),
                  beforeGeneral + (c.logged && QLatin1String(c.logged) != "VV33 failed: " ? 1 : 0));
    }
    DmLang = previousLang;
}

TEST_F(ValidValuesTest, GeneralLayoutItemsAndReplacements)
{
    files({{"any.xml", R"(<?xml version="1.0"?>
<anything>
  <category name="species">
    <valid-value realm="ich" value="rat"/>
    <!-- between two values -->
    <valid-value value=" dog "/>
    <note realm="ich" value="not a value"/>
    <valid-value realm="ich"/>
  </category>
  <category name="empty"/>
  <category><valid-value realm="r" value="v"/></category>
  <property><valid-value realm="ich" value="first"/></property>
  <property><valid-value realm="ich" value="second"/><valid-value realm="us" value="third"/></property>
  <file-tag><valid-value realm="ich" value="synopsis"/></file-tag>
  <unknown><valid-value realm="ich" value="ignored"/></unknown>
  <valid-value realm="ich" value="loose"/>
</anything>)"}});
    const auto o = p->ParseValidValueObjectExt(programDir.path() + "/system/any.xml");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->ValidValueCategoryList.size(), 3u);
    const auto& species = o->ValidValueCategoryList[0];
    EXPECT_EQ(species->name, "species");
    ASSERT_EQ(species->ValidValueItemList.size(), 3u);
    EXPECT_EQ(species->ValidValueItemList[0]->Realm, "ich");
    EXPECT_EQ(species->ValidValueItemList[0]->Value, "rat");
    // Absent attributes are empty, values are not trimmed.
    EXPECT_EQ(species->ValidValueItemList[1]->Realm, "");
    EXPECT_EQ(species->ValidValueItemList[1]->Value, " dog ");
    EXPECT_EQ(species->ValidValueItemList[2]->Value, "");
    EXPECT_EQ(o->ValidValueCategoryList[1]->name, "empty");
    EXPECT_TRUE(o->ValidValueCategoryList[1]->ValidValueItemList.empty());
    EXPECT_EQ(o->ValidValueCategoryList[2]->name, "");
    // The later property replaces the earlier one.
    ASSERT_NE(o->ValidValueProperty, nullptr);
    ASSERT_EQ(o->ValidValueProperty->ValidValueItemList.size(), 2u);
    EXPECT_EQ(o->ValidValueProperty->ValidValueItemList[0]->Value, "second");
    EXPECT_EQ(o->ValidValueProperty->ValidValueItemList[0]->ValidValueProperty, o->ValidValueProperty.get());
    ASSERT_NE(o->ValidValueFileTag, nullptr);
    EXPECT_EQ(o->ValidValueFileTag->ValidValueItemList.size(), 1u);

    // Without file-tag and property elements both stay null.
    files({{"bare.xml", general("only")}});
    const auto bare = p->ParseValidValueObjectExt(programDir.path() + "/system/bare.xml");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ValidValueFileTag, nullptr);
    EXPECT_EQ(bare->ValidValueProperty, nullptr);
    // A root with only a comment still counts as having children.
    files({{"comment.xml", "<v><!-- nothing --></v>"}});
    const auto commented = p->ParseValidValueObjectExt(programDir.path() + "/system/comment.xml");
    ASSERT_NE(commented, nullptr);
    EXPECT_TRUE(commented->ValidValueCategoryList.empty());
}

TEST_F(ValidValuesTest, UsLayoutSortsGroupsByCategoryName)
{
    files({{"STF-Valid-Values.xml", general("general")}, {"STF-Valid-Values-3.3.xml", R"(<valid-values>
  <category name="Category A"><valid-value info-type="ich" name="a1"/><!-- c --><valid-value name="a2" realm="ignored" value="ignored"/></category>
  <category name="leaf-tag"><valid-value info-type="ich" name="old"/></category>
  <category name="leaf-tag"><valid-value info-type="us" name="subject-profiles"/><valid-value info-type="ich" name="synopsis"/></category>
  <category name="property"><valid-value info-type="ich" name="site-identifier"/></category>
  <category><valid-value info-type="x" name="y"/></category>
  <file-tag><valid-value info-type="ich" name="not read"/></file-tag>
</valid-values>)"}});
    const auto o = withOwnProgramDir([&] { return p->ParseValidValueObject33(); });
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->ValidValueCategoryList.size(), 2u);
    const auto& a = o->ValidValueCategoryList[0];
    EXPECT_EQ(a->name, "Category A");
    ASSERT_EQ(a->ValidValueItemList.size(), 2u);
    EXPECT_EQ(a->ValidValueItemList[0]->Realm, "ich");
    EXPECT_EQ(a->ValidValueItemList[0]->Value, "a1");
    EXPECT_EQ(a->ValidValueItemList[1]->Realm, "");
    EXPECT_EQ(a->ValidValueItemList[1]->Value, "a2");
    EXPECT_EQ(o->ValidValueCategoryList[1]->name, "");
    ASSERT_NE(o->ValidValueFileTag, nullptr);
    ASSERT_EQ(o->ValidValueFileTag->ValidValueItemList.size(), 2u);
    EXPECT_EQ(o->ValidValueFileTag->ValidValueItemList[0]->Realm, "us");
    EXPECT_EQ(o->ValidValueFileTag->ValidValueItemList[0]->Value, "subject-profiles");
    EXPECT_EQ(o->ValidValueFileTag->ValidValueItemList[0]->ValidValueFileTag, o->ValidValueFileTag.get());
    ASSERT_NE(o->ValidValueProperty, nullptr);
    ASSERT_EQ(o->ValidValueProperty->ValidValueItemList.size(), 1u);
    EXPECT_EQ(o->ValidValueProperty->ValidValueItemList[0]->Value, "site-identifier");
}
