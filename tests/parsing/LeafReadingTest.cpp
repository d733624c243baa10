// Leaf reading, section records, the leaf list of a sequence, the lookup of referenced leaves,
// relative document paths.

#include "foundation/DisplayLookups.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/LeafRecordsAhead.h"
#include "parsing/Lifecycle.h"
#include "parsing/CurrentView.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "ParserFixture.h"
#include "parsing/ReadingHelpers.h"
#include "parsing/SequenceReadScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using testsupport::LogCapture;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// The parser fixture with sequences as the leaf tests need them.
class ParserTest : public ParserFixture {
protected:
    TSubmissionInfo* addSequence(const QString& number, const QString& region = "us", const QString& m1Version = "2.01")
    {
        TSubmissionInfo* s = newSequence(number, region, "m1/" + region + "/" + region + "-regional.xml");
        s->M1DTDVersion = m1Version;
        return s;
    }

    // Expected country names come from the same settings lookup the parser's results are held
    // against, so a test does not spell out a display text that the shipped lists may word
    // differently. Tests using it also check, where it matters, that the text is not just the code
    // again.
    QString destination(const QString& code) const { return GetDestinationCodeDisp(*p->UserSettings, code); }
};

// The root element is left open on purpose: a test appends its sections and must close with
// "</ectd:ectd>" itself, or the document does not parse. The xlink namespace is declared here, so
// leaves below may carry xlink:href and its companions without declaring it again.
const QByteArray kBackboneHead =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<ectd:ectd xmlns:ectd="http://www.ich.org/ectd" xmlns:xlink="http://www.w3c.org/1999/xlink" dtd-version="3.2">)";

} // namespace

// ---------------------------------------------------------------------------------------------
// Path and text helpers

TEST(LeafPaths, GetHrefFolderAndCountryTag)
{
    // The folder keeps its trailing separator, so a relative href can be appended directly.
    // Backslashes come back as slashes: "C:\app\0000\m1\eu\eu-regional.xml" gives
    // "C:/app/0000/m1/eu/". A bare file name and an empty text both give an empty folder.
    const std::pair<const char*, const char*> folders[] = {
        {"/app/0000/index.xml", "/app/0000/"},
        {"C:\\app\\0000\\m1\\eu\\eu-regional.xml", "C:/app/0000/m1/eu/"},
        {"index.xml", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : folders) EXPECT_EQ(GetHrefFolder(path), expected) << path;

    // The tag is matched literally: "country" in lower case, one blank after the colon and a
    // closing bracket. With two tags the first wins, so France is given and Italy is not; a
    // missing bracket, a capital C or a missing blank gives an empty text.
    const std::pair<const char*, const char*> tags[] = {
        {" [country: Germany] [a: x]", "Germany"},
        {" [a: x] [country: France] [country: Italy]", "France"},
        {" [country: Germany", ""},
        {" [Country: Germany]", ""},
        {" [country:Germany]", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : tags) EXPECT_EQ(ExtractCountryTag(text), expected) << text;
}

TEST(LeafPaths, NodeHelpers)
{
    xml::Document doc;
    // The inner leaf is written in upper case and sits inside another leaf, so a search that
    // compared names exactly, or that stopped after one leaf, would return a leaf instead of the
    // m2 section.
    ASSERT_TRUE(
        doc.loadFromBytes(R"(<m2 a="1"><leaf ID="x"><title>T</title><LEAF><title>Inner</title></LEAF></leaf></m2>)"));
    const xml::Node root = doc.documentElement();
    const xml::Node leaf = root.firstChildElement("leaf");
    const xml::Node innerTitle = leaf.firstChildElement("LEAF").firstChildElement("title");

    EXPECT_EQ(FindSectionAncestor(leaf), root);
    EXPECT_EQ(FindSectionAncestor(innerTitle), root) << "every leaf ancestor is passed over, any case";
    EXPECT_EQ(FindSectionAncestor(leaf.firstChildElement("title")), root);
    // The root element has no element above it, so the search ends with a null node. Starting from
    // a null node ends the same way, which lets callers pass the result of a failed lookup on.
    EXPECT_TRUE(FindSectionAncestor(root).isNull());
    EXPECT_TRUE(FindSectionAncestor(xml::Node()).isNull());
}

TEST(LeafPaths, RelativePathFromUrl)
{
    // The second field is the hand-off application number; it matters when the location names no
    // sequence folder. The expected texts use backslashes whichever separators the location was
    // written with.
    struct Case {
        const char* url;
        const char* ectdNum;
        const char* expected;
    };
    // A "relativepath=" marker is found in any case and what follows is taken, less a closing
    // brace: "{1}" becomes "{1", its opening brace staying. A web address without the marker comes
    // back unchanged. With no sequence folder the leading separator is dropped when no number is
    // given ("data\nees\...") but kept when a given number is not found ("\data\nees\...").
    // Climbing folders are not resolved: of 0003 and 0001 in "0003/m2/../../0001" the lower is
    // taken.
    const Case cases[] = {
        {"/data/apps/123456/0002/m1/us/cover.pdf", "", "0002\\m1\\us\\cover.pdf"},
        {"C:\\apps\\123456\\0002\\m1\\us\\cover.pdf", "", "0002\\m1\\us\\cover.pdf"},
        // The lowest sequence number wins, not the leftmost folder.
        {"/data/0005/apps/0001/m2/a.pdf", "", "0001\\m2\\a.pdf"},
        // Folders sharing their separators.
        {"/data/0002/0001/m2/a.pdf", "", "0001\\m2\\a.pdf"},
        // Four digits that are not a whole folder do not count.
        {"/data/00012/m2/a.pdf", "", "data\\00012\\m2\\a.pdf"},
        // Nor do four characters that are not all digits.
        {"/data/0a01/12 4/0003/m2/a.pdf", "", "0003\\m2\\a.pdf"},
        {"/data/0a01/m2/a.pdf", "", "data\\0a01\\m2\\a.pdf"},
        {"https://srv/get?ReLativePath=0001\\m2\\a.pdf}", "", "0001\\m2\\a.pdf"},
        {"http://srv/get?x=1&relativepath={1}", "", "{1"},
        {"HTTP://srv/docs/0001/a.pdf", "", "HTTP://srv/docs/0001/a.pdf"},
        // Without a sequence folder: after the hand-off application number, else the path.
        {"/cache/dfs/123456/util/a.xml", "123456", "util\\a.xml"},
        {"/cache/dfs/other/util/a.xml", "123456", "\\cache\\dfs\\other\\util\\a.xml"},
        {"a.pdf", "", "a.pdf"},
        {"", "", ""},
        // Odd documents: climbing folders, blanks, percent signs, a regional file, a hand-off
        // copy, a NeeS folder without sequence folders.
        {"/data/app/0003/m2/../../0001/m1/eu/cover.pdf", "", "0001\\m1\\eu\\cover.pdf"},
        {"/data/my app/0012/m1/us/cover letter (1).pdf", "", "0012\\m1\\us\\cover letter (1).pdf"},
        {"/data/app/0004/m1/eu/a%20b%2Fc.pdf", "", "0004\\m1\\eu\\a%20b%2Fc.pdf"},
        {"/data/app/0004/m1/us/0004-us-regional.xml", "", "0004\\m1\\us\\0004-us-regional.xml"},
        {"/cache/dfs/123456/0002/m1/us/cover.pdf", "123456", "0002\\m1\\us\\cover.pdf"},
        {"/data/nees/CTD/Module 2/summary.pdf", "", "data\\nees\\CTD\\Module 2\\summary.pdf"},
        {"/data/nees/CTD/Module 2/summary.pdf", "123456", "\\data\\nees\\CTD\\Module 2\\summary.pdf"},
        {"../m2/a.pdf", "", "m2\\a.pdf"},
        // Long locations, read eight characters at a time: folders across those blocks, the
        // lowest one last, one ending the text.
        {"/srv/regulatory/archive/applications/0007/m5/53-clin-stud-rep/0003/study-report-body.pdf", "",
         "0003\\study-report-body.pdf"},
        {"C:\\Users\\reviewer\\Documents\\submissions\\x\\0123\\m1\\0045\\", "", "0045\\"},
        {"/srv/regulatory/archive/applications/0007/m5/53-clin-stud-rep/0003", "", "0007\\m5\\53-clin-stud-rep\\0003"},
    };
    for (const Case& c : cases) {
        // A sequence folder counts when a separator follows it. That is why the location ending in
        // "/0003" yields "0007\m5\53-clin-stud-rep\0003", although 0003 is the lower number, while
        // "\0045\" with its closing separator yields "0045\".
        EXPECT_EQ(GetRelativePathFromURL(c.url, c.ectdNum), c.expected) << c.url;
        // A leaf read from the url gives the same text, held or worked out when asked.
        TLeafInfo leaf;
        // The url must be in place first, as the next call receives just the application number
        // and works the relative path out from the leaf's own url.
        leaf.url = c.url;
        leaf.SetRelativePathOfUrl(c.ectdNum);
        EXPECT_EQ(leaf.RelativePath(), c.expected) << c.url;
        TLeafInfo copy;
        // The copy's url is never assigned here, so its relative path can come out right only if
        // SetLocationOf brings along whatever the answer is worked out from, including the
        // application number where that decided the text.
        copy.SetLocationOf(leaf);
        EXPECT_EQ(copy.RelativePath(), c.expected) << c.url;
        EXPECT_TRUE(copy.SameLocationAs(leaf)) << c.url;
    }

    // A sequence number is exactly four decimal digits. "0000" and "9999" mark the ends of the
    // range; three or five digits, a letter or a leading blank disqualify the text, and nothing is
    // trimmed.
    const std::pair<const char*, bool> numbers[] = {{"0000", true},  {"9999", true},  {"123", false}, {"12345", false},
                                                    {"12a4", false}, {" 123", false}, {"", false}};
    for (const auto& [text, expected] : numbers) EXPECT_EQ(IsSequenceNum(text), expected) << text;
}

// A value read from an attribute is the text the attribute holds, shared: a common one with
// every other, any other with the same value read before in the same sequence's read.
TEST(LeafTexts, ValuesReadFromAttributesAreSharedAsTheirTexts)
{
    xml::Document d;
    // Each element carries one text twice, as v and as w, so two reads of equal text can be
    // compared. "md55" and "md" are one letter off "md5" and "MD5" differs by case, so they must
    // not be taken for it; the entity e expands to "md5" and must read as that; "en " must keep
    // its blank.
    ASSERT_TRUE(d.loadFromBytes(R"(<!DOCTYPE r [<!ENTITY e "md5">]><r>)"
                                R"(<a v="md5" w="md5"/><a v="replace" w="replace"/><a v="MD5" w="MD5"/>)"
                                R"(<a v="PDF 1.4" w="PDF 1.4"/><a v="md55" w="md55"/><a v="md" w="md"/>)"
                                R"(<a v="&amp;md5" w="&amp;md5"/><a v="&e;" w="&e;"/><a v="é" w="é"/>)"
                                R"(<a v="" w=""/><a v="en " w="en "/></r>)"));
    // The scope makes this read the current one, within which less common values are shared. It is
    // declared after the read and therefore ends before it, so the scope never outlives the object
    // it refers to.
    TSequenceRead read(QString(), nullptr, nullptr);
    const TSequenceReadScope scope(read);
    for (xml::Node a = d.documentElement().firstChildElement(); a; a = a.nextSiblingElement()) {
        const xml::Node::AttributeViews views = a.attributeViews();
        // The loop body indexes views 0 and 1 directly, so the count has to be asserted, not just
        // expected, before going on.
        ASSERT_EQ(views.size(), 2);
        const QString first = ShareReadValue(views[0]);
        const QString second = ShareReadValue(views[1]);
        EXPECT_EQ(first, views[0].value()) << a.attribute("v").toStdString();
        // The same value is handed over as a finished string instead of a view into the document;
        // both ways of asking must agree on the text.
        EXPECT_EQ(first, ShareReadValue(views[0].value()));
        // Both held once.
        if (!first.isEmpty()) {
            // Equal data pointers prove that one buffer serves both reads, which comparing the
            // strings would not show, as two separate copies also compare equal. Empty text is
            // left out because it has no characters to share.
            EXPECT_EQ(first.constData(), second.constData()) << first.toStdString();
        }
    }
}

TEST(LeafPaths, RelativePathAndOriginalLocationAsSet)
{
    // A new leaf has neither a relative path nor an original location. Assigning the url below
    // does not bring them about either: they stay empty until a setter is called, so code that
    // fills a leaf has to call those setters itself.
    TLeafInfo leaf;
    EXPECT_EQ(leaf.RelativePath(), "");
    EXPECT_EQ(leaf.OriginalURL(), "");
    leaf.url = "/data/app/0003/m2/a.pdf";
    // Set before, or to what the url does not name, the text stays as set.
    EXPECT_EQ(leaf.RelativePath(), "");
    leaf.SetRelativePath("m2\\a.pdf");
    EXPECT_EQ(leaf.RelativePath(), "m2\\a.pdf");
    // This is the very text the url yields, "/data/app/0003/m2/a.pdf" from its folder 0003 on,
    // whereas the text set before it lacked the sequence folder. Both must read back the same way,
    // however the leaf chooses to hold them.
    leaf.SetRelativePath("0003\\m2\\a.pdf");
    EXPECT_EQ(leaf.RelativePath(), "0003\\m2\\a.pdf");
    // Clearing must really leave an empty text and not fall back on what could be worked out from
    // the url.
    leaf.SetRelativePath("");
    EXPECT_EQ(leaf.RelativePath(), "");
    leaf.SetOriginalURL("/elsewhere/a.pdf");
    EXPECT_EQ(leaf.OriginalURL(), "/elsewhere/a.pdf");
    // An original location equal to the url is the other special case: it reads back as the full
    // text, just as the differing one above does.
    leaf.SetOriginalURL(leaf.url);
    EXPECT_EQ(leaf.OriginalURL(), "/data/app/0003/m2/a.pdf");

    // A relative path of its own and one set apart are told apart when compared.
    TLeafInfo other;
    // Both leaves now have the same url and original location, which leaves the relative path as
    // the one thing that can make them differ in the comparisons that follow.
    other.url = leaf.url;
    other.SetOriginalURL(other.url);
    other.SetRelativePath("0003\\m2\\a.pdf");
    // One leaf works its relative path out from the url, the other had the equal text
    // "0003\m2\a.pdf" set by hand. The comparison goes by the resulting text, so they count as the
    // same location.
    leaf.SetRelativePathOfUrl("");
    EXPECT_TRUE(other.SameLocationAs(leaf));
    other.SetRelativePath("m2\\a.pdf");
    EXPECT_FALSE(other.SameLocationAs(leaf));
    other.SetLocationOf(leaf);
    EXPECT_TRUE(other.SameLocationAs(leaf));
    // The original location takes part in the comparison too: with url and relative path still
    // equal, emptying it on one side is enough to tell the leaves apart.
    other.SetOriginalURL("");
    EXPECT_FALSE(other.SameLocationAs(leaf));
}

TEST(LeafChecksum, GivenBackAsWritten)
{
    // The first entries are 32 hexadecimal digits in a single case; the later ones each break that
    // form in one way: mixed case, 31 or 33 digits, a leading blank, a letter beyond f, or another
    // length. The last has 32 bytes but 31 characters, so a length test on the UTF-8 bytes and one
    // on the string disagree about it. Whatever the form, the text must come back exactly.
    const char* const texts[] = {
        "516d185629096419cd94e025cf5b8b88",
        "516D185629096419CD94E025CF5B8B88",
        "00000000000000000000000000000000",
        "ffffffffffffffffffffffffffffffff",
        "516d185629096419cd94e025cf5B8b88", // cases mixed
        "516d185629096419cd94e025cf5b8b8",
        "516d185629096419cd94e025cf5b8b889",
        " 516d185629096419cd94e025cf5b8b8",
        "516d185629096419cd94e025cf5b8b8g",
        "c1",
        "",
        "da39a3ee5e6b4b0d3255bfef95601890afd80709", // SHA-1
        "516d185629096419cd94e025cf5b8b\xc3\xa9", // 32 bytes, 31 characters
    };
    // This leaf lives across the whole loop, so each text overwrites the one before it. Going from
    // a 32-digit value to "c1", to an empty text and then to a 40-digit one would show remains of
    // an earlier form.
    TLeafInfo previous;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TLeafInfo leaf;
        leaf.SetChecksum(QString::fromUtf8(text));
        EXPECT_EQ(leaf.checksum(), QString::fromUtf8(text));
        // Set from its UTF-8, over another form.
        TLeafInfo fromUtf8;
        // A well-formed digest is set first so that the UTF-8 setter has something to replace; if
        // it left part of the old value in place, the text read back would show it.
        fromUtf8.SetChecksum("0123456789abcdef0123456789abcdef");
        fromUtf8.SetChecksumFromUtf8(QByteArrayView(text));
        EXPECT_EQ(fromUtf8.checksum(), QString::fromUtf8(text));
        EXPECT_TRUE(fromUtf8.SameChecksumAs(leaf));
        // Set again over another form.
        previous.SetChecksum(QString::fromUtf8(text));
        EXPECT_EQ(previous.checksum(), QString::fromUtf8(text));
        EXPECT_TRUE(previous.SameChecksumAs(leaf));
        TLeafInfo copy = leaf;
        EXPECT_EQ(copy.checksum(), QString::fromUtf8(text));
    }
    TLeafInfo lower, upper, other;
    lower.SetChecksum("516d185629096419cd94e025cf5b8b88");
    upper.SetChecksum("516D185629096419CD94E025CF5B8B88");
    other.SetChecksum("516d185629096419cd94e025cf5b8b89");
    // Upper and lower case spell the same digest but are different texts here. The comparison is
    // by what was written, so a caller that wants to compare digests regardless of case cannot
    // rely on it.
    EXPECT_FALSE(lower.SameChecksumAs(upper));
    EXPECT_FALSE(lower.SameChecksumAs(other));
}

TEST(LeafPaths, IsSTFLeaf)
{
    struct Case {
        const char* url;
        const char* appVersion;
        const char* version;
        const char* href;
        bool expected;
    };
    // Either version text marks a study tagging file when it begins with "STF" in capitals: "ICH
    // STF 2.2" and "stf 2.2" do not. The url must also end in xml, in any case, so the pdf fails
    // despite its version and its name. Without a version the name alone can decide: "stf-1.xml"
    // passes, "STF.xml" does not.
    const Case cases[] = {
        {"/a/0000/m5/study.xml", "STF 2.2", "", "study.xml", true},
        {"/a/0000/m5/study.XML", "", "STF-1.0", "study.XML", true},
        {"/a/0000/m5/stf-1.xml", "", "", "stf-1.xml", true},
        {"/a/0000/m5/study.xml", "ICH STF 2.2", "", "study.xml", false},
        {"/a/0000/m5/study.xml", "stf 2.2", "", "study.xml", false},
        {"/a/0000/m5/stf-report.pdf", "STF 2.2", "", "stf-report.pdf", false},
        {"/a/0000/m5/study.xml", "", "", "STF.xml", false},
    };
    for (const Case& c : cases) {
        TLeafInfo leaf;
        leaf.url = c.url;
        leaf.SetApplicationVersion(c.appVersion);
        leaf.EditExtras().version = c.version;
        leaf.xlink_href = c.href;
        EXPECT_EQ(IsSTFLeaf(&leaf), c.expected) << c.url << " " << c.appVersion << " " << c.version;
    }
    // No leaf is a valid question with the answer no, so callers need no null check of their own.
    EXPECT_FALSE(IsSTFLeaf(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Reading leaves

TEST_F(ParserTest, LeafTakesItsDocumentAsContainerOnceAndForAll)
{
    // The leaf's document lies in sequence 0000, but the parse below is handed sequence 0001. With
    // two candidates the test can tell whether the container or the argument decided.
    TSubmissionInfo* seq = addSequence("0000");
    TSubmissionInfo* other = addSequence("0001");
    const QString index = app("0000/index.xml");
    // The values are written awkwardly on purpose: blanks around the checksum, and a title with
    // leading blanks, line breaks and a tab. The checksum must keep its blanks, while the title
    // loses its line breaks and outer blanks and keeps the inner tab.
    const xml::Node root = load(index, kBackboneHead + R"(
<m2-common-technical-document-summaries><m2-3-quality-overall-summary>
 <leaf ID="L1" operation="new" checksum=" ABCdef " checksum-type="md5" xlink:type="simple" xlink:href="m2/23-qos/qos.pdf"
       application-version="PDF 1.4" version="1" font-library="f" keywords="k" xlink:role="r" xlink:show="s" xlink:actuate="a">
  <title>  Quality
Overall	Summary
</title></leaf></m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>)");
    xml::Node leafNode = root.selectSingleNode("//leaf");
    // Establishes the starting state: the attribute is not in the source, so when it is found
    // after the parse, the parse wrote it into the element.
    ASSERT_FALSE(leafNode.hasAttribute("container_file"));

    // On the first pass the container is filled in from the holding document; on the second the
    // element already carries it and it is read back. Both passes must give the same record, or
    // parsing an element twice would change a leaf.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        TLeafInfo* leaf = p->ParseLeafNode(leafNode, other);
        EXPECT_EQ(leafNode.attribute("container_file"), index);
        EXPECT_EQ(leaf->containerFile, index);
        EXPECT_EQ(leaf->OwnerFileName, index);
        EXPECT_EQ(leaf->SubmInfo, seq) << "the sequence of the container wins over the one passed";
        EXPECT_EQ(leaf->ID, "L1");
        EXPECT_EQ(leaf->checksum(), " ABCdef ");
        EXPECT_EQ(leaf->checksum_type(), "md5");
        EXPECT_EQ(leaf->operation, "new");
        EXPECT_EQ(leaf->xlink_type(), "simple");
        EXPECT_EQ(leaf->application_version(), "PDF 1.4");
        EXPECT_EQ(leaf->Extras().version, "1");
        EXPECT_EQ(leaf->font_library(), "f");
        EXPECT_EQ(leaf->keywords(), "k");
        EXPECT_EQ(leaf->xlink_role(), "r");
        EXPECT_EQ(leaf->xlink_show(), "s");
        EXPECT_EQ(leaf->xlink_actuate(), "a");
        EXPECT_EQ(leaf->xml_lang(), "");
        EXPECT_EQ(leaf->elementName(), "leaf");
        EXPECT_EQ(leaf->title, "QualityOverall\tSummary") << "line breaks removed, not replaced, then trimmed";
        EXPECT_EQ(leaf->SectionNodeName, "m2-3-quality-overall-summary");
        EXPECT_EQ(leaf->SectionValue, p->GetTitleFromTitleList("m2-3-quality-overall-summary", "us", false));
        // A title list without an entry for a section gives the section's own name back. Without
        // this line the comparison above could pass with both sides being that fallback.
        EXPECT_NE(leaf->SectionValue, leaf->SectionNodeName);
        EXPECT_EQ(leaf->url, app("0000/m2/23-qos/qos.pdf"));
        EXPECT_EQ(leaf->OriginalURL(), leaf->url);
        EXPECT_EQ(leaf->RelativePath(), "0000\\m2\\23-qos\\qos.pdf");
        EXPECT_EQ(leaf->Status, 254);
        EXPECT_EQ(leaf->parentSecProperties(), "") << "every attribute is a listed leaf attribute";
    }
}

TEST_F(ParserTest, PlainLeafGetsNoExtras)
{
    addSequence("0000");
    const xml::Node root = load(app("0000/index.xml"), kBackboneHead + R"(
<m2-common-technical-document-summaries><m2-3-quality-overall-summary>
 <leaf ID="L1" operation="new" checksum="516d185629096419cd94e025cf5b8b88" checksum-type="md5" xlink:type="simple" xlink:href="m2/23-qos/qos.pdf">
  <title>QOS</title></leaf></m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>)");
    // No sequence is passed, as none of the checked values depends on one given by the caller. The
    // const pointer matters for reading too: nothing below may create extras, since their absence
    // is what is tested.
    const TLeafInfo* leaf = p->ParseLeafNode(root.selectSingleNode("//leaf"), nullptr);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->ID, "L1");
    EXPECT_EQ(leaf->checksum(), "516d185629096419cd94e025cf5b8b88");
    // The checksum has the plain 32-digit form and "0000\m2\23-qos\qos.pdf" can be worked out from
    // the url, so neither needs a text of its own. This keeps large sequences small; a new field
    // stored in the extras by default would undo it and fail here.
    EXPECT_EQ(leaf->RelativePath(), "0000\\m2\\23-qos\\qos.pdf");
    // An MD5 checksum and a relative path the url names are no texts held apart.
    EXPECT_FALSE(leaf->HasExtras()) << "no version and no country: nothing is held apart";
}

TEST_F(ParserTest, LeafLanguageIsReadAndStillShownInTheCaption)
{
    addSequence("0000");
    const QString index = app("0000/index.xml");
    const xml::Node root = load(index, kBackboneHead + R"(
<m2-common-technical-document-summaries><m2-3-quality-overall-summary>
 <leaf ID="L1" operation="new" xlink:href="m2/23-qos/qos.pdf" xml:lang="de"><title>Q</title></leaf>
</m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>)");
    // xml:lang serves two places: it fills the leaf's language field and still appears among the
    // section properties. Treating it as a listed leaf attribute would drop it from the second, as
    // happens with the attributes of the fully written leaf in the earlier test.
    TLeafInfo* leaf = p->ParseLeafNode(root.selectSingleNode("//leaf"), nullptr);
    EXPECT_EQ(leaf->xml_lang(), "de") << "the detail window's language field";
    EXPECT_EQ(leaf->keywords(), "");
    EXPECT_TRUE(leaf->parentSecProperties().contains("xml:lang")) << leaf->parentSecProperties().toStdString();
}

TEST_F(ParserTest, ModifiedFileAndAbsoluteUrl)
{
    // A url beginning with "@" stands for a path below the application folder, which lies in a
    // temporary directory and is known only while the test runs.
    struct Case {
        const char* attrs;
        const char* modified;
        const char* url;
        const char* relative;
    };
    // Two orders of preference are fixed here. modified-file wins over modified-leaf when both are
    // present, giving "b.xml#L9". abs_url is used only if xlink:href is blank, and a leaf located
    // that way has no relative path; with "x.pdf" as href the abs_url is ignored.
    const Case cases[] = {
        {R"(modified-leaf="a.xml#L0")", "a.xml#L0", "", ""},
        {R"(modified-leaf="a.xml#L0" modified-file="b.xml#L9")", "b.xml#L9", "", ""},
        {R"(xlink:href="  " abs_url="/elsewhere/x.pdf")", "", "/elsewhere/x.pdf", ""},
        {R"(xlink:href="x.pdf" abs_url="/elsewhere/x.pdf")", "", "@0000/x.pdf", "0000\\x.pdf"},
    };
    for (const Case& c : cases) {
        const xml::Node root =
            load(app("0000/index.xml"), kBackboneHead + "<m3-quality><leaf " + c.attrs + "/></m3-quality></ectd:ectd>");
        TLeafInfo* leaf = p->ParseLeafNode(root.selectSingleNode("//leaf"), nullptr);
        QString url = c.url;
        // The marker is cut off and the rest joined to the application folder, so "@0000/x.pdf"
        // becomes the full path. "/elsewhere/x.pdf" has no marker and is compared as it stands.
        if (url.startsWith('@')) url = app(url.mid(1));
        EXPECT_EQ(leaf->modified_file, c.modified) << c.attrs;
        EXPECT_EQ(leaf->url, url) << c.attrs;
        EXPECT_EQ(leaf->RelativePath(), c.relative) << c.attrs;
    }
}

TEST_F(ParserTest, ContainerFileThatIsGoneIsRebasedOnTheOpenFolder)
{
    addSequence("0001");
    TSubmissionInfo* seq2 = addSequence("0002");
    TSubmissionInfo* passed = addSequence("0009");
    // The document lies in a "merged" folder, which is no sequence folder, so it cannot answer
    // which sequence a leaf belongs to. The first leaf names a vanished file whose last parts
    // exist as a sequence here, the second one that fits no sequence, and the third an empty
    // container.
    const xml::Node root = load(tmp.path() + "/merged/index.xml", kBackboneHead + R"(<m2>
 <leaf container_file="C:\old\app\0002\index.xml" xlink:href="m2/x.pdf"/>
 <leaf container_file="C:\old\nowhere\index.xml" xlink:href="m2/y.pdf"/>
 <leaf container_file="" xlink:href="m2/z.pdf"/></m2></ectd:ectd>)");
    const QList<xml::Node> leaves = root.selectNodes("//leaf");

    TLeafInfo* moved = p->ParseLeafNode(leaves[0], passed);
    // "C:\old\app\0002\index.xml" does not exist, so its end "0002/index.xml" is looked for in the
    // open application folder, and sequence 0002 becomes the owner instead of the passed 0009. The
    // attribute's text itself stays untouched in containerFile.
    EXPECT_EQ(moved->OwnerFileName, app("0002/index.xml"));
    EXPECT_EQ(moved->containerFile, "C:\\old\\app\\0002\\index.xml");
    EXPECT_EQ(moved->SubmInfo, seq2);
    EXPECT_EQ(moved->url, "C:/old/app/0002/m2/x.pdf") << "the href resolves against the container as written";
    EXPECT_EQ(moved->RelativePath(), "0002\\m2\\x.pdf");

    TLeafInfo* lost = p->ParseLeafNode(leaves[1], passed);
    EXPECT_EQ(lost->SubmInfo, passed) << "no sequence owns it: the one passed in";

    TLeafInfo* none = p->ParseLeafNode(leaves[2], passed);
    // An empty attribute is not replaced by the holding document's path: the owner's name stays
    // empty and the passed sequence is used. Only the href still needs a folder and takes it from
    // the document that holds the leaf.
    EXPECT_EQ(none->SubmInfo, passed);
    EXPECT_EQ(none->OwnerFileName, "");
    EXPECT_EQ(none->url, tmp.path() + "/merged/m2/z.pdf") << "an empty container: the holding document's folder";
}

// A walk over a merged view keeps the answers about container files for its own length only: a
// file that appears afterwards is seen by the next walk.
TEST_F(ParserTest, ContainerChecksAreKeptForOneWalk)
{
    addSequence("0001");
    addSequence("0002");
    TSubmissionInfo* passed = addSequence("0009");
    // This path ends in "0002/index.xml" like a file of the open application, but nothing has been
    // written there yet. While it is missing the leaf is owned by the rebased file; once it exists
    // the path is taken as it is.
    const QString later = tmp.path() + "/later/0002/index.xml";
    const xml::Node root = load(tmp.path() + "/merged/index.xml",
                                kBackboneHead
                                    + QStringLiteral(R"(<m2>
 <leaf container_file="%1" xlink:href="m2/x.pdf"/>
 <leaf container_file="%2" xlink:href="m2/y.pdf"/></m2></ectd:ectd>)")
                                          .arg(later, app("0001/index.xml"))
                                          .toUtf8());
    const QList<xml::Node> leaves = root.selectNodes("//leaf");
    {
        // The scope marks one walk. It gets a block of its own because the check after the block
        // must run when no walk is active any more.
        TContainerCheckScope walk(*p);
        // In the second round the answers may come from what the first one kept; they must be the
        // same for the missing file and for the one that needs no rebasing.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(p->ParseLeafNode(leaves[0], passed)->OwnerFileName, app("0002/index.xml")) << "missing: rebased";
            EXPECT_EQ(p->ParseLeafNode(leaves[1], passed)->OwnerFileName, app("0001/index.xml"));
        }
    }
    // The file comes into being between two walks. A kept answer "missing" that survived the first
    // scope would send the leaf to 0002 of the application folder again instead of to this file.
    ASSERT_TRUE(testsupport::WriteFile(later, "<ectd/>"));
    EXPECT_EQ(p->ParseLeafNode(leaves[0], passed)->OwnerFileName, later) << "the walk's answers are gone";
    {
        // A new scope has to start without the first walk's answers, so it too finds the file that
        // has since appeared.
        TContainerCheckScope walk(*p);
        EXPECT_EQ(p->ParseLeafNode(leaves[0], passed)->OwnerFileName, later);
    }
}

// A view's leaf takes the record the reading made of it only where its element gives the same
// record: every attribute the element holds is its own, compared with the record's; what a
// thinned element gave up comes from the record. Each case is walked after a leaf of another
// file, so the file met last is never the case's own; and on both roads, with the walk's
// checks kept and without.
TEST_F(ParserTest, ViewLeafTakesTheReadingRecordOnlyWhereItsElementGivesTheSame)
{
    TSubmissionInfo* seq = addSequence("0000");
    const QString index = app("0000/index.xml");
    // The full set of attributes the reading saw. The cases below are made from it by replacing
    // one value at a time, so a refusal to share the record can be traced to that one difference.
    const QString whole =
        R"(ID="L1" operation="replace" modified-file="../0001/index.xml#L0" checksum="c1" )"
        R"(checksum-type="md5" xlink:type="simple" xlink:href="m2/qos.pdf" application-version="PDF 1.4")";
    const xml::Node readRoot = load(
        index,
        kBackboneHead
            + QStringLiteral("<m2-common-technical-document-summaries><m2-3-quality-overall-summary>"
                             "<leaf %1><title>Quality</title></leaf>"
                             "<leaf ID=\"L2\" operation=\"new\" xlink:href=\"m2/other.pdf\"><title>Other</title></leaf>"
                             "</m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>")
                  .arg(whole)
                  .toUtf8());
    const QList<xml::Node> readLeaves = readRoot.selectNodes("//leaf");
    TLeafInfo* read = p->ParseLeafNode(readLeaves[0], seq);
    TLeafInfo* readOther = p->ParseLeafNode(readLeaves[1], seq);
    ASSERT_EQ(read->checksum(), "c1");
    // The sequence's list holds addresses of these local items, and the index is filled from that
    // list. The items therefore have to be linked before Add is called, and must stay in place as
    // long as the list and the index are in use.
    TItemNodeInfo items[2];
    items[0].NodeType = items[1].NodeType = ntLeaf;
    items[0].LeafInfo = read;
    items[1].LeafInfo = readOther;
    seq->ItemNodeInfoList = {&items[0], &items[1]};
    TReadLeafIndex records;
    records.Add(*seq, index);

    // An empty checksum field does double duty: in a row that does not share the record it says
    // that the element is whole and is to be compared with a parse made without the index. A
    // filled one says that the element is thinned and lists the values it must have.
    struct Case {
        const char* name;
        QString attributes; // besides the container file
        QString title; // "" for none
        bool takesRecord;
        // For a record of its own: what it holds apart from a whole element's reading.
        const char* checksum;
        const char* checksumType;
        const char* modified;
    };
    // What a thinned element keeps: its ID, operation and modified file. The rest, such as
    // checksum, href and title, has to be supplied by the reading's record.
    const QString thinned = R"(ID="L1" operation="replace" modified-file="../0001/index.xml#L0")";
    // Sharing needs agreement in everything the element still says, not completeness: a thinned
    // leaf with the same href shares, one with checksum "c2" does not. "c1x" begins with the
    // record's "c1" and must still count as different, as must "c1" followed by a Japanese letter,
    // so neither a comparison of beginnings nor one that drops such letters would do.
    const Case cases[] = {
        {"whole and the same", whole, "Quality", true, "", "", ""},
        {"thinned", thinned, "", true, "", "", ""},
        {"thinned, href the same", thinned + R"( xlink:href="m2/qos.pdf")", "", true, "", "", ""},
        {"thinned, another checksum", thinned + R"( checksum="c2")", "", false, "c2", "md5", "../0001/index.xml#L0"},
        {"thinned, checksum one more letter", thinned + R"( checksum="c1x")", "", false, "c1x", "md5",
         "../0001/index.xml#L0"},
        {"thinned, another checksum type", thinned + R"( checksum-type="sha1")", "", false, "c1", "sha1",
         "../0001/index.xml#L0"},
        {"thinned, modified leaf instead", R"(ID="L1" operation="replace" modified-leaf="../0001/index.xml#L0")", "",
         false, "c1", "md5", "../0001/index.xml#L0"}, // shown among the section properties
        {"thinned, another modified file", R"(ID="L1" operation="replace" modified-file="../0002/index.xml#L0")", "",
         false, "c1", "md5", "../0002/index.xml#L0"},
        {"thinned, no modified file", R"(ID="L1" operation="replace")", "", false, "c1", "md5", ""},
        {"whole, another link type", QString(whole).replace("simple", "extended"), "Quality", false, "", "", ""},
        {"whole, another version", QString(whole).replace("PDF 1.4", "PDF 1.7"), "Quality", false, "", "", ""},
        {"whole, another title", whole, "Quality!", false, "", "", ""},
        {"whole, another reference", QString(whole).replace("qos.pdf", "qos2.pdf"), "Quality", false, "", "", ""},
        {"whole, another operation", QString(whole).replace("replace", "append"), "Quality", false, "", "", ""},
        {"whole, Japanese checksum", QString(whole).replace("c1", QStringLiteral(u"c1\u3042")), "Quality", false, "",
         "", ""},
    };
    const QString merged = tmp.path() + "/merged/index.xml";
    const QString otherFile = app("0000/m1/us/us-regional.xml");
    QString body;
    for (const Case& c : cases) {
        // A leaf of another file first; then the case's leaf naming the reading's file.
        body += QStringLiteral("<leaf ID=\"L1\" container_file=\"%1\" operation=\"replace\"/>").arg(otherFile);
        // The container attribute names the reading's file, not the merged one, and this is how
        // the parser knows which reading record to look for. A title element is written only if
        // the case has one, so that its absence can be told from a differing title.
        body +=
            QStringLiteral("<leaf %1 container_file=\"%2\">%3</leaf>")
                .arg(c.attributes, index, QString(c.title).isEmpty() ? QString() : "<title>" + c.title + "</title>");
    }
    const xml::Node root =
        load(merged,
             kBackboneHead + "<m2-common-technical-document-summaries><m2-3-quality-overall-summary>" + body.toUtf8()
                 + "</m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>");
    const QList<xml::Node> leaves = root.selectNodes("//leaf");
    // Each case contributed two leaves: number 2i belongs to the other file and number 2i+1 is the
    // case itself. The loop below relies on that pairing.
    ASSERT_EQ(leaves.size(), 2 * qsizetype(std::size(cases)));

    for (const bool walk : {true, false}) {
        // The optional lets one loop body run with and without the walk's checks: it is filled in
        // the first round and stays empty in the second. When filled, it ends with the round,
        // after the index has been taken back from the parser.
        std::optional<TContainerCheckScope> checks;
        if (walk) checks.emplace(*p);
        // The parser gets the address of a local index, which is why it is set back to null at the
        // end of the round.
        p->SetReadLeafIndex(&records);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + (walk ? " (walk)" : ""));
            // Has the same ID "L1" and operation as the reading's leaf but another container file.
            // It must therefore not be given that record, and parsing it changes the file the
            // parser met last before the case's own leaf comes.
            const TLeafInfo* other = p->ParseLeafNode(leaves[qsizetype(2 * i)], seq);
            EXPECT_EQ(other->containerFile, otherFile);
            EXPECT_NE(other, read);
            const TLeafInfo* leaf = p->ParseLeafNode(leaves[qsizetype(2 * i + 1)], seq);
            EXPECT_EQ(leaf == read, c.takesRecord);
            if (c.takesRecord) continue;
            if (QString(c.checksum).isEmpty()) {
                // A whole element: the record is the one made of it with no reading record.
                p->SetReadLeafIndex(nullptr);
                // With the index taken away the same element yields a record made from nothing but
                // itself. This gives the expected values, so the table need not repeat them for
                // whole elements; the index is put back at once for the cases that follow.
                const TLeafInfo* own = p->ParseLeafNode(leaves[qsizetype(2 * i + 1)], seq);
                p->SetReadLeafIndex(&records);
                EXPECT_NE(own, read);
                EXPECT_EQ(leaf->ID, own->ID);
                EXPECT_EQ(leaf->operation, own->operation);
                EXPECT_EQ(leaf->checksum(), own->checksum());
                EXPECT_EQ(leaf->checksum_type(), own->checksum_type());
                EXPECT_EQ(leaf->xlink_type(), own->xlink_type());
                EXPECT_EQ(leaf->xlink_href, own->xlink_href);
                EXPECT_EQ(leaf->application_version(), own->application_version());
                EXPECT_EQ(leaf->modified_file, own->modified_file);
                EXPECT_EQ(leaf->title, own->title);
                EXPECT_EQ(leaf->url, own->url);
                EXPECT_EQ(leaf->RelativePath(), own->RelativePath());
            } else {
                // A thinned element: its own values, the rest from the record.
                EXPECT_EQ(leaf->checksum(), c.checksum);
                EXPECT_EQ(leaf->checksum_type(), c.checksumType);
                EXPECT_EQ(leaf->modified_file, c.modified);
                EXPECT_EQ(leaf->xlink_href, read->xlink_href);
                EXPECT_EQ(leaf->xlink_type(), read->xlink_type());
                EXPECT_EQ(leaf->application_version(), read->application_version());
                EXPECT_EQ(leaf->title, read->title);
                EXPECT_EQ(leaf->url, read->url);
            }
            // Whether or not the record is shared, the leaf belongs to the reading's file and
            // sequence, never to the merged document it was parsed from.
            EXPECT_EQ(leaf->containerFile, index);
            EXPECT_EQ(leaf->OwnerFileName, index);
            EXPECT_EQ(leaf->SubmInfo, seq);
        }
        p->SetReadLeafIndex(nullptr);
    }
}

// The threads that make a view's leaf records ahead compare each with the reading's record as
// they make it; what the window may set on the reading's record after that (a verified checksum,
// a cross reference, an actual checksum) is compared when the walk takes the record. A leaf
// marked after its record was made ahead keeps a record of its own; the others share the
// reading's: with one thread (from the part's last leaf back) and with three (from its first on),
// from whole elements and from thinned ones (left without attributes or title, which the threads
// answer for as for the leaves of the section and file made before them, without a record of
// their own).
class MarkedAfterMadeAheadTest : public ParserTest, public ::testing::WithParamInterface<bool> { };

TEST_P(MarkedAfterMadeAheadTest, LeafMarkedAfterItsRecordWasMadeAheadGetsARecordOfItsOwn)
{
    const bool thinned = GetParam();
    TSubmissionInfo* seq = addSequence("0000");
    const QString index = app("0000/index.xml");
    struct Mark {
        const char* name;
        void (*set)(TLeafInfo&); // null: left as read
    };
    // Each mark changes one field of the reading's record, so a comparison that overlooks a single
    // field fails under that mark's name. The lambdas capture nothing and so convert to plain
    // function pointers. An unmarked leaf stands at either end, which shows that sharing resumes
    // after a marked one.
    const Mark marks[] = {
        {"unmarked", nullptr},
        {"verified checksum", [](TLeafInfo& l) { l.ChecksumVerifyStatus = cvsVerifiedSucc; }},
        {"checksum of a backbone", [](TLeafInfo& l) { l.ChecksumVerifyItem = cviBackboneFile; }},
        {"cross reference", [](TLeafInfo& l) { l.referSameFile = true; }},
        {"actual checksum", [](TLeafInfo& l) { l.EditExtras().ActualChecksum = QStringLiteral("0123abcd"); }},
        {"unmarked after the marked", nullptr},
    };
    constexpr int kMarks = int(std::size(marks));
    // Number 2, for example, gets ID "L2", href "m2/doc2.pdf", title "Doc 2" and a checksum of 31
    // zeros and a 2. The extra text goes in among the attributes, so the same leaves can be
    // written with or without a container file.
    const auto leavesText = [](const QString& extra) {
        QString body;
        for (int i = 0; i < kMarks; ++i)
            // MD5 digests, so that no record holds texts apart (extras) but the marked one.
            body += QStringLiteral("<leaf ID=\"L%1\" operation=\"new\" checksum=\"%3\" checksum-type=\"md5\" "
                                   "xlink:type=\"simple\" xlink:href=\"m2/doc%1.pdf\"%2><title>Doc %1</title></leaf>")
                        .arg(QString::number(i), extra, QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')));
        return kBackboneHead + "<m2-common-technical-document-summaries><m2-3-quality-overall-summary>" + body.toUtf8()
            + "</m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>";
    };
    const xml::Node readRoot = load(index, leavesText(QString()));
    const QList<xml::Node> readLeaves = readRoot.selectNodes("//leaf");
    ASSERT_EQ(readLeaves.size(), kMarks);
    std::vector<TLeafInfo*> read;
    // Sized once and never grown, because the sequence's list keeps the addresses of the elements;
    // a vector that reallocated would leave that list pointing at freed memory.
    std::vector<TItemNodeInfo> items(static_cast<std::size_t>(kMarks));
    for (int i = 0; i < kMarks; ++i) {
        read.push_back(p->ParseLeafNode(readLeaves[i], seq));
        items[std::size_t(i)].NodeType = ntLeaf;
        items[std::size_t(i)].LeafInfo = read.back();
        seq->ItemNodeInfoList.push_back(&items[std::size_t(i)]);
    }
    TReadLeafIndex records;
    records.Add(*seq, index);
    xml::Node root;
    if (thinned) {
        // The reading's own document, thinned as for a merge.
        root = readRoot;
        // The return value is the number of leaves thinned, and it must cover the whole set: a
        // leaf skipped here would go through the test as a whole element without being noticed.
        ASSERT_EQ(ThinReadLeaves(
                      root, *seq, true, [](const QString&) { return true; }, &records),
                  kMarks);
    } else {
        // The whole elements come from a second document elsewhere and point back to the reading's
        // file through container_file. In the thinned variant the elements are the reading's own
        // and no such attribute is needed.
        root = load(tmp.path() + "/merged/index.xml", leavesText(QStringLiteral(" container_file=\"%1\"").arg(index)));
    }
    const QList<xml::Node> leaves = root.selectNodes("//leaf");
    ASSERT_EQ(leaves.size(), kMarks);
    // Confirms that the two parameter values really give two shapes of element; otherwise both
    // runs could pass by testing the same thing.
    for (const xml::Node& leaf : leaves) EXPECT_EQ(leaf.isElementWithoutAttributes(), thinned);

    for (const int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<TLeafInfo> asRead;
        // The marks are set on the reading's own records, so these are copied first. The copies
        // serve as the expected unmarked values and restore the records before the next thread
        // count.
        for (const TLeafInfo* leaf : read) asRead.push_back(*leaf);
        std::vector<TLeafInfo*> rows;
        std::size_t taken = 0;
        {
            // The order matters: list the part, start the threads, wait until the part is done,
            // and only then change the reading's records. Marking earlier could have the threads
            // read a record while it is being written, and would test the comparison made by the
            // threads instead of the one made on taking.
            TLeafRecordsAhead ahead(*document, seq, 1, nullptr, threads);
            ahead.List(0, root);
            ahead.Start(&records);
            ahead.WaitForPart(0); // every record made, and compared with the reading's
            for (int i = 0; i < kMarks; ++i)
                if (marks[i].set) marks[i].set(*read[std::size_t(i)]);
            TContainerCheckScope checks(*p);
            p->SetReadLeafIndex(&records);
            // From here the parser takes finished records from this object. Before the object goes
            // out of scope at the end of the block the pointer is set back to null, and so is the
            // index.
            p->SetLeafRecordsAhead(&ahead);
            // Chooses the part whose records the following parses take; it has the number under
            // which the document was listed above.
            ahead.Enter(0);
            for (const xml::Node& leaf : leaves) rows.push_back(p->ParseLeafNode(leaf, seq));
            p->SetLeafRecordsAhead(nullptr);
            p->SetReadLeafIndex(nullptr);
            // Read while the object still exists, as it ends with this block and the check follows
            // after it.
            taken = ahead.Taken();
        }
        // A leaf whose record had not been made ahead would be parsed on the spot and could give
        // the same row. The count rules that out: without it the test could pass while the road it
        // is meant for was never used.
        EXPECT_EQ(taken, std::size_t(kMarks)) << "every record was made ahead";
        for (int i = 0; i < kMarks; ++i) {
            SCOPED_TRACE(marks[i].name);
            const TLeafInfo* row = rows[std::size_t(i)];
            ASSERT_NE(row, nullptr);
            // Identity is compared, not content: an unmarked leaf's row must be the reading's
            // record itself, a marked leaf's row must be another object.
            EXPECT_EQ(row == read[std::size_t(i)], marks[i].set == nullptr);
            EXPECT_EQ(row->ID, read[std::size_t(i)]->ID);
            EXPECT_EQ(row->checksum(), read[std::size_t(i)]->checksum());
            EXPECT_EQ(row->title, read[std::size_t(i)]->title);
            if (!marks[i].set) continue;
            // The record of its own holds what the leaf holds, without the mark.
            EXPECT_EQ(row->ChecksumVerifyStatus, cvsUnverified);
            EXPECT_EQ(row->ChecksumVerifyItem, cviLeafFile);
            EXPECT_FALSE(row->referSameFile);
            EXPECT_EQ(row->url, asRead[std::size_t(i)].url);
            EXPECT_TRUE(row->Extras().ActualChecksum.isEmpty());
        }
        // Assigning the contents back, instead of replacing the pointers, keeps the addresses held
        // by the items and the index valid. Without it the run with three threads would start from
        // records that are already marked.
        for (int i = 0; i < kMarks; ++i) *read[std::size_t(i)] = asRead[std::size_t(i)];
    }
}

// The generator names the runs by shape, so a failure reads "Whole" or "Thinned" instead of a bare
// parameter index.
INSTANTIATE_TEST_SUITE_P(WholeAndThinned, MarkedAfterMadeAheadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Thinned" : "Whole"; });

// The walk takes every record made ahead whatever order it asks for them in (it asks in the
// listed order; any other is found too), each once, and the same rows come out.
TEST_F(ParserTest, RecordsMadeAheadAreTakenInAnyOrder)
{
    TSubmissionInfo* seq = addSequence("0000");
    QByteArray body;
    for (int i = 0; i < 6; ++i)
        body += QStringLiteral("<leaf ID=\"L%1\" operation=\"new\" xlink:type=\"simple\" xlink:href=\"m2/d%1.pdf\">"
                               "<title>D %1</title></leaf>")
                    .arg(i)
                    .toUtf8();
    const xml::Node root =
        load(app("0000/index.xml"),
             kBackboneHead + "<m2-common-technical-document-summaries><m2-3-quality-overall-summary>" + body
                 + "</m2-3-quality-overall-summary></m2-common-technical-document-summaries>" + "</ectd:ectd>");
    const QList<xml::Node> leaves = root.selectNodes("//leaf");
    ASSERT_EQ(leaves.size(), 6);
    std::vector<QString> titles;
    // The expected titles come from records made directly, one by one on this thread, so the test
    // compares the two ways of making a record.
    for (const xml::Node& leaf : leaves) titles.push_back(p->MakeLeafRecord(leaf, seq).leaf->title);

    // The listed order, the reverse, and one with neighbours exchanged at two places (1 with 2, 4
    // with 5). The last reaches for a record out of turn and then returns to the order.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 2, 1, 3, 5, 4}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        // A new object for each order is needed because a record can be taken once. Nothing is
        // passed to Start, as there are no reading records to compare with here.
        TLeafRecordsAhead ahead(*document, seq, 1, nullptr, 2);
        ahead.List(0, root);
        ahead.Start(nullptr);
        ahead.WaitForPart(0);
        ahead.Enter(0);
        for (const int i : order) {
            TMadeLeaf made;
            ASSERT_TRUE(ahead.Take(leaves[i], seq, made)) << i;
            ASSERT_NE(made.leaf, nullptr);
            EXPECT_EQ(made.leaf->title, titles[std::size_t(i)]);
            // A second request for the same element is refused instead of handing the record out
            // twice, so two rows can never end up owning one record.
            EXPECT_FALSE(ahead.Take(leaves[i], seq, made)) << "taken once: " << i;
        }
        // Twelve requests were made, two for each leaf, and six were answered. Refused requests do
        // not count.
        EXPECT_EQ(ahead.Taken(), 6u);
    }
}

// Records made ahead with the lifecycle index have the status of each reading's record they share
// worked out there, the same as an index made afresh gives it; without the index none is.
TEST_F(ParserTest, RecordsMadeAheadWorkOutTheStatusesOfTheLeavesTheyShare)
{
    // Two sequences are needed because a leaf's status depends on later ones: "a" of 0000 is
    // replaced by "b" of 0001, and no leaf names "c".
    TSubmissionInfo* first = addSequence("0000");
    TSubmissionInfo* second = addSequence("0001");
    const auto backbone = [](const QByteArray& leaves) {
        return kBackboneHead + "<m2-common-technical-document-summaries><m2-3-quality-overall-summary>" + leaves
            + "</m2-3-quality-overall-summary></m2-common-technical-document-summaries></ectd:ectd>";
    };
    const auto leaf = [](const char* id, const char* operation, const char* modified, const QByteArray& extra) {
        return QByteArray("<leaf ID=\"") + id + "\" operation=\"" + operation + "\"" + modified
            + " xlink:type=\"simple\" xlink:href=\"m2/" + id + ".pdf\"" + extra + "><title>" + id + "</title></leaf>";
    };
    // The first sequence's "a" is replaced by the second's "b"; its "c" stays in force.
    const QString firstIndex = app("0000/index.xml");
    const auto firstLeaves = [&](const QByteArray& extra) {
        return backbone(leaf("a", "new", "", extra) + leaf("c", "new", "", extra));
    };
    // Three places for three leaves, fixed from the start since the sequences' lists point into
    // this vector. The filling order also sets the numbering used below: 0 is "a", 1 is "c" and 2
    // is "b".
    std::vector<TItemNodeInfo> items(3);
    std::vector<TLeafInfo*> read;
    const auto readInto = [&](TSubmissionInfo* seq, const xml::Node& root) {
        for (const xml::Node& element : root.selectNodes("//leaf")) {
            read.push_back(p->ParseLeafNode(element, seq));
            // The item's place follows from how many leaves have been read so far, across both
            // calls; a fourth leaf would run past the end of the vector.
            TItemNodeInfo& item = items[read.size() - 1];
            item.NodeType = ntLeaf;
            item.LeafInfo = read.back();
            seq->ItemNodeInfoList.push_back(&item);
        }
    };
    readInto(first, load(firstIndex, firstLeaves("")));
    readInto(second,
             load(app("0001/index.xml"), backbone(leaf("b", "replace", " modified-file=\"../0000/index.xml#a\"", ""))));
    ASSERT_EQ(read.size(), 3u);
    TReadLeafIndex records;
    // Only the first sequence's records are indexed, and the merged document holds only its
    // leaves. That is why "b" can never be reached by the threads below.
    records.Add(*first, firstIndex);
    const xml::Node merged = load(tmp.path() + "/merged/index.xml",
                                  firstLeaves(QStringLiteral(" container_file=\"%1\"").arg(firstIndex).toUtf8()));

    // The index given at the start, given once the threads wait for the part, or never.
    enum Given { Never, AtStart, Later };
    for (const Given given : {Never, AtStart, Later}) {
        SCOPED_TRACE(int(given));
        const bool withIndex = given != Never;
        // Drops the index kept for the document, so the round begins with one in which no status
        // has been worked out. Statuses kept from an earlier round would make the checks below
        // meaningless.
        InvalidateLifecycleIndex(*document);
        const std::shared_ptr<const TLifecycleIndex> lifecycle = LifecycleIndexOf(*document);
        {
            TLeafRecordsAhead ahead(*document, first, 1, nullptr, 2);
            // Here the threads are started before any part is listed and get the index while they
            // have nothing to do; listing comes last. An index handed over at that point must
            // still be used for the part that follows.
            if (given == Later) {
                ahead.Start(&records);
                ahead.SetStatuses(lifecycle);
                ahead.List(0, merged);
            } else {
                ahead.List(0, merged);
                ahead.Start(&records, given == AtStart ? lifecycle : nullptr);
            }
            ahead.WaitForPart(0);
            // Asks whether a status is already there without having it worked out. Asking for the
            // status itself at this point could not show who did the work.
            EXPECT_EQ(lifecycle->StatusKept(read[0]), withIndex) << "a";
            EXPECT_EQ(lifecycle->StatusKept(read[1]), withIndex) << "c";
            EXPECT_FALSE(lifecycle->StatusKept(read[2])) << "b, of another sequence, is not made there";
        }
        // In the round without the index these calls are what works the statuses out; in the other
        // two they return what the threads left. All three rounds must agree with an index built
        // from nothing.
        const std::uint8_t a = lifecycle->GetLeafLifecycleStatus(read[0]);
        const std::uint8_t c = lifecycle->GetLeafLifecycleStatus(read[1]);
        InvalidateLifecycleIndex(*document);
        const std::shared_ptr<const TLifecycleIndex> afresh = LifecycleIndexOf(*document);
        EXPECT_EQ(a, afresh->GetLeafLifecycleStatus(read[0]));
        EXPECT_EQ(c, afresh->GetLeafLifecycleStatus(read[1]));
        // "b" carries the operation "replace" and the modified file "../0000/index.xml#a", which
        // from 0001 leads to "a". Comparing only the two indexes with each other would not notice
        // if both were wrong in the same way.
        EXPECT_EQ(a, lsReplaced);
        EXPECT_NE(c, lsReplaced);
    }
}

// A section's title follows its list through every change made to it, also where titles asked
// for before are kept: each row asks twice, as rows of one section do.
TEST_F(ParserTest, SectionTitlesFollowTheirListThroughEveryChange)
{
    const QString name = "m2-3-quality-overall-summary";
    // A reference to the catalog's own list, so the steps change what the parser reads and not a
    // copy of it.
    StringList& list = catalog->USTitleList;
    ASSERT_GE(list.indexOfName(name), 0);
    // Copied before the first change, as the steps below overwrite the entry in the list.
    const QString shipped = list.value(name);
    TSubmissionInfo* seq = addSequence("0000");
    const xml::Node element = load(app("0000/index.xml"),
                                   kBackboneHead + "<m2-common-technical-document-summaries><" + name.toUtf8()
                                       + "/></m2-common-technical-document-summaries></ectd:ectd>")
                                  .selectSingleNode("//" + name);
    ASSERT_TRUE(element);
    struct Step {
        const char* change;
        std::function<void()> make;
        QString title;
    };
    // The steps build on one another and cannot be reordered. After the removal the section's name
    // stands in for the title. After the insertion the name occurs twice, and the earlier entry
    // wins, so "Inserted" shows over "Added". "Changed A" and "Changed B" have the same length,
    // and replacing one by the other leaves the number of entries alone, so neither could reveal
    // the change.
    const Step steps[] = {
        {"as shipped", [] {}, shipped},
        {"value replaced in place", [&] { list.setValue(name, "Changed A"); }, "Changed A"},
        {"replaced again", [&] { list.setValue(name, "Changed B"); }, "Changed B"},
        {"entry removed", [&] { list.removeAt(list.indexOfName(name)); }, name},
        {"entry added", [&] { list.add(name + "=Added"); }, "Added"},
        {"one inserted before it", [&] { list.insert(0, name + "=Inserted"); }, "Inserted"},
        {"list assigned",
         [&] {
             StringList copy = list;
             copy.setValue(name, "Copied");
             list = copy;
         },
         "Copied"},
        {"list cleared, then added to",
         [&] {
             list.clear();
             list.add(name + "=After clear");
         },
         "After clear"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        s.make();
        // The first question follows directly on the change and would show a title kept too long;
        // the second may be answered from what the first one kept.
        for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(p->GetTitleFromTitleList(name, "us", false), s.title);
        // The section's record has to follow the list as well, so a row made after a change never
        // shows the former title.
        TSectionInfo* section = p->CreateSectionInfo(element, seq);
        EXPECT_EQ(section->FriendlyName, s.title) << "the row of the section";
    }
}

TEST_F(ParserTest, CountryOfCountrySections)
{
    struct Case {
        const char* region;
        const char* section;
        const char* expected;
    };
    // The section's own country comes first, and a blank one counts as none. In the EU a leaf's
    // country fills the gap and a node-extension in between is looked through; in the US neither
    // happens, so those rows are empty. Sections that are not country sections, such as
    // m1-0-cover, give nothing even when a country is written on them.
    const Case cases[] = {
        {"us", R"(<specific country="de"><leaf country="fr"/></specific>)", "@de"},
        {"eu", R"(<specific><leaf country="fr"/></specific>)", "@fr"},
        {"eu", R"(<pi-doc xml:lang="en"><leaf country="it"/></pi-doc>)", "@it"},
        {"us", R"(<specific><leaf country="fr"/></specific>)", ""},
        {"eu", R"(<Specific country=" "><leaf country="fr"/></Specific>)", "@fr"},
        {"eu", R"(<specific country="de"><node-extension><leaf country="fr"/></node-extension></specific>)", "@de"},
        {"eu", R"(<specific><node-extension><leaf country="fr"/></node-extension></specific>)", "@fr"},
        {"us", R"(<specific country="de"><node-extension><leaf/></node-extension></specific>)", ""},
        {"eu", R"(<m1-0-cover><node-extension><leaf country="fr"/></node-extension></m1-0-cover>)", ""},
        {"eu", R"(<m1-0-cover country="de"><leaf/></m1-0-cover>)", ""},
    };
    for (const Case& c : cases) {
        // The region is set on the application, as no sequence is added or passed. The file's path
        // says "eu" throughout, so the US rows also show that the path does not decide.
        p->ApplicationInfo->Region = c.region;
        const xml::Node root =
            load(app("0000/m1/eu/eu-regional.xml"),
                 QByteArray("<eu:eu-backbone xmlns:eu=\"urn:eu\"><m1-eu>") + c.section + "</m1-eu></eu:eu-backbone>");
        TLeafInfo* leaf = p->ParseLeafNode(root.selectSingleNode("//leaf"), nullptr);
        QString expected = c.expected;
        if (expected.startsWith('@')) {
            expected = destination(expected.mid(1));
            // If the lookup gave the code back unchanged, the final comparison would pass even
            // though no name had been found. Adding 1 to the expected text skips its "@" marker.
            EXPECT_NE(expected, c.expected + 1) << "the shipped lists know the country";
        }
        EXPECT_EQ(leaf->Extras().SectionSpecificCountry, expected) << c.region << " " << c.section;
    }
}

TEST_F(ParserTest, LeafAttributeSuffixRunsFromLastToFirst)
{
    const xml::Node root = load(app("0000/m1/eu/eu-regional.xml"), R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink">
<leaf ID="x" a="first" country="de" operation="new" xlink:href="a.pdf" checksum="c"/>
<leaf xml:lang="fr" modified-leaf="m" CHECKSUM="c"/>
<leaf ID="only-listed"/></r>)");
    const QList<xml::Node> leaves = root.childElements("leaf");
    // Starts with a leftover text because the function writes into the caller's string: it has to
    // replace what is there, not append to it, and must also empty it when there is nothing to
    // show.
    QString text = "stale";
    p->GetLeafAttributeSuffix(leaves[0], text);
    // In the source "a" stands before "country"; the suffix is built from the last attribute to
    // the first, so country leads. ID, operation, href and checksum are listed leaf attributes and
    // are left out. The country shows its display name, while an unknown attribute shows its value
    // as written.
    EXPECT_EQ(text, " [country: " + destination("de") + "] [a: first]");
    p->GetLeafAttributeSuffix(leaves[1], text);
    // CHECKSUM is left out although it is in capitals, so the listed names are matched regardless
    // of case. modified-leaf is not a listed name and does appear.
    EXPECT_EQ(text, " [modified-leaf: m] [xml:lang: " + GetLanguageDisp(*p->UserSettings, "fr") + "]");
    EXPECT_NE(GetLanguageDisp(*p->UserSettings, "fr"), "fr");
    p->GetLeafAttributeSuffix(leaves[2], text);
    EXPECT_EQ(text, "");
    p->GetLeafAttributeSuffix(xml::Node(), text);
    EXPECT_EQ(text, "");

    // The names left out follow the settings' list as it is now, also when changed after a read.
    p->UserSettings->LeafAttrList.add("A");
    p->GetLeafAttributeSuffix(leaves[0], text);
    EXPECT_EQ(text, " [country: " + destination("de") + "]");
    // Finds the entry added as "A" by asking for "a", so this line counts on the list's lookup
    // ignoring case.
    p->UserSettings->LeafAttrList.removeAt(p->UserSettings->LeafAttrList.indexOf("a"));
    p->GetLeafAttributeSuffix(leaves[0], text);
    EXPECT_EQ(text, " [country: " + destination("de") + "] [a: first]");
}

TEST_F(ParserTest, SubmissionByContainerFile)
{
    TSubmissionInfo* s1 = addSequence("0001");
    TSubmissionInfo* s2 = addSequence("0002");
    // The sequence is recognised by its folder name within the path, with either separator and
    // wherever the path lies, so "C:\Other\Place\0002\INDEX.XML" belongs to 0002. A number that is
    // not open, and an empty path, give null.
    const std::pair<QString, TSubmissionInfo*> cases[] = {
        {app("0001/index.xml"), s1},
        {"C:\\Other\\Place\\0002\\INDEX.XML", s2},
        {"/x/0002/m1/us/us-regional.xml", s2},
        {"/x/0003/index.xml", nullptr},
        {"", nullptr},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(p->GetSubmissionByContainerFile(file), expected) << file.toStdString();
}

// While a view's walk keeps its container checks, each file's sequence is looked up once; a
// change of the sequence list meanwhile is still followed.
TEST_F(ParserTest, SubmissionByContainerFileWhileChecksAreKept)
{
    TSubmissionInfo* s1 = addSequence("0001");
    TSubmissionInfo* s2 = addSequence("0002");
    const QString first = app("0001/index.xml");
    const QString second = "/x/0002/m1/us/us-regional.xml";
    const QString third = app("0003/index.xml");
    TContainerCheckScope checks(*p);
    // The second round may be served from kept answers. That includes the null for the third file,
    // as "no such sequence" is an answer that can be kept too.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(p->GetSubmissionByContainerFile(first), s1);
        EXPECT_EQ(p->GetSubmissionByContainerFile(second), s2);
        EXPECT_EQ(p->GetSubmissionByContainerFile(third), nullptr);
    }
    // Removing one sequence and adding another leaves their number as it was, so comparing the
    // count alone would not reveal the change. Afterwards the second file must lose its sequence,
    // the third must gain one in place of a kept null, and the first must be unaffected.
    p->ApplicationInfo->DeleteSubmissionByIndex(p->ApplicationInfo->GetIndexBySubmission(s2));
    TSubmissionInfo* s3 = addSequence("0003");
    EXPECT_EQ(p->GetSubmissionByContainerFile(second), nullptr);
    EXPECT_EQ(p->GetSubmissionByContainerFile(third), s3);
    EXPECT_EQ(p->GetSubmissionByContainerFile(first), s1);
}

// ---------------------------------------------------------------------------------------------
// Section records

TEST_F(ParserTest, SectionRecords)
{
    TSubmissionInfo* us = addSequence("0000", "us", "3.3");
    // Gives the settings a known code with a display text. The attribute below is written " pt1 "
    // with blanks, so the value has to be trimmed before the code can be found.
    auto* type = new TUS33PromotionalMaterialType;
    type->Code = "pt1";
    type->Display = "Print advertisement";
    p->UserSettings->US33Feature.PromotionalMaterialTypes.append(type);

    const xml::Node root =
        load(app("0000/m1/us/us-regional.xml"), R"(<fda-regional:fda-regional xmlns:fda-regional="urn:fda">
<m1-regional>
 <m1-15-2-1-material issue-date="20190315" promotional-material-type=" pt1 " material-id="M-7" other="hidden"><leaf/></m1-15-2-1-material>
 <m1-15-2-1-material promotional-material-type="unknown" material-id=""/>
 <m1-15-2-1-material material-id="" issue-date=" "><leaf/></m1-15-2-1-material>
 <node-extension><title>My extension</title><leaf/></node-extension>
 <m2-3-quality-overall-summary/>
</m1-regional></fda-regional:fda-regional>)");
    const QList<xml::Node> sections = root.firstChildElement().childElements();

    TSectionInfo* material = p->CreateSectionInfo(sections[0], us);
    EXPECT_EQ(material->TagName, "m1-15-2-1-material");
    EXPECT_EQ(material->SubmInfo, us);
    EXPECT_FALSE(material->EmptySection);
    const QString title = p->GetTitleFromTitleList("m1-15-2-1-material", "us", false);
    EXPECT_EQ(material->FriendlyName, title);
    ASSERT_EQ(material->PropertyValueObjectList.size(), 3u) << "only the attributes the title list names";
    // In the order of the title list's names.
    EXPECT_EQ(material->PropertyValueObjectList[0]->PropertyName, "promotional-material-type");
    EXPECT_EQ(material->PropertyValueObjectList[0]->Value, "Print advertisement");
    EXPECT_EQ(material->PropertyValueObjectList[0]->DisplayName,
              p->GetAttrDisplayName("m1-15-2-1-material", "promotional-material-type", "us"));
    EXPECT_EQ(material->PropertyValueObjectList[1]->Value, "M-7");
    EXPECT_EQ(material->PropertyValueObjectList[2]->PropertyName, "issue-date");
    EXPECT_EQ(material->PropertyValueObjectList[2]->Value, "03/15/2019");
    // The values are joined by commas in the same order and put in angle brackets after the title.
    // The date has been turned from 20190315 into 03/15/2019, and the attribute "other" appears
    // nowhere.
    EXPECT_EQ(material->CompositeName, title + " <Print advertisement, M-7, 03/15/2019>");

    TSectionInfo* unknown = p->CreateSectionInfo(sections[1], us);
    // This section has attributes but no child elements, and that is what makes it empty. Its
    // blank material-id adds neither a value nor a stray comma to the composite name.
    EXPECT_TRUE(unknown->EmptySection);
    EXPECT_EQ(unknown->CompositeName, title + " <unknown>") << "an unknown code shows as it is";

    TSectionInfo* blank = p->CreateSectionInfo(sections[2], us);
    // Attributes with blank values still get property records, two here; they are merely passed
    // over when the composite name is put together.
    EXPECT_EQ(blank->PropertyValueObjectList.size(), 2u);
    EXPECT_EQ(blank->CompositeName, title) << "no value, no angle brackets";

    TSectionInfo* extension = p->CreateSectionInfo(sections[3], us);
    // A node-extension has no entry in the title list and takes its name from its own title
    // element.
    EXPECT_EQ(extension->FriendlyName, "My extension");
    EXPECT_EQ(extension->CompositeName, "My extension");

    // With no sequence passed, the region for the title lookup has to come from the application,
    // so it is set explicitly before the call.
    p->ApplicationInfo->Region = "us";
    TSectionInfo* noSequence = p->CreateSectionInfo(sections[4], nullptr);
    EXPECT_EQ(noSequence->FriendlyName, p->GetTitleFromTitleList("m2-3-quality-overall-summary", "us", false))
        << "without a sequence the application's region";
    EXPECT_TRUE(noSequence->PropertyValueObjectList.empty());
}

// The FDA codes of a promotional-material section show the FDA's texts from the shipped settings;
// a code the FDA has made inactive still shows its text in a submission that uses it.
TEST_F(ParserTest, PromotionalMaterialCodesShowTheFdaTexts)
{
    TSubmissionInfo* us = addSequence("0000", "us", "3.3");
    const xml::Node root =
        load(app("0000/m1/us/us-regional.xml"), R"(<fda-regional:fda-regional xmlns:fda-regional="urn:fda">
<m1-regional>
 <m1-15-promotional-material promotional-material-audience-type="fdapmat2"><leaf/></m1-15-promotional-material>
 <m1-15-2-materials promotional-material-doc-type="fdapmdt1"><leaf/></m1-15-2-materials>
 <m1-15-2-1-material promotional-material-type="fdapmt17" material-id="M-1"><leaf/></m1-15-2-1-material>
 <m1-15-2-1-material promotional-material-type="fdapmt47" material-id="M-2"><leaf/></m1-15-2-1-material>
</m1-regional></fda-regional:fda-regional>)");
    const QList<xml::Node> sections = root.firstChildElement().childElements();
    // Each row names a section by its position in the document and the text its first property
    // must show. The codes themselves stand in the XML above, under three different attribute
    // names.
    const struct {
        int section;
        const char* value;
    } cases[] = {{0, "Professional"}, {1, "Promotional 2253"}, {2, "Other"}, {3, "PDURS"}};
    for (const auto& c : cases) {
        const TSectionInfo* info = p->CreateSectionInfo(sections[c.section], us);
        ASSERT_FALSE(info->PropertyValueObjectList.empty()) << c.value;
        EXPECT_EQ(info->PropertyValueObjectList[0]->Value, c.value);
        // Only the beginning of the bracketed part is checked, because the last two sections also
        // carry a material-id and read, for instance, "<Other, M-1>".
        EXPECT_TRUE(info->CompositeName.contains(QString(" <") + c.value)) << info->CompositeName.toStdString();
    }
}

// The issue date of a promotional-material section is shown month/day/year whichever of the two
// written forms it comes in; a form that cannot be read as a date is shown as written.
TEST_F(ParserTest, IssueDatesOfEveryFormShowMonthDayYear)
{
    TSubmissionInfo* us = addSequence("0000", "us", "3.3");
    // Two forms are recognised once outer blanks are removed: eight digits, and four, two and two
    // digits joined by hyphens. Seven digits, a missing day, slashes or single-digit parts such as
    // "2024-3-1" fall outside them and pass through unchanged, so an odd date is never shown as a
    // wrong one.
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"20240301", "03/01/2024"},     {"2024-03-01", "03/01/2024"},
        {" 2024-12-31 ", "12/31/2024"}, {"2024", "2024"},
        {"2024-03", "2024-03"},         {"01 March 2024", "01 March 2024"},
        {"2024/03/01", "2024/03/01"},   {"2024-3-1", "2024-3-1"},
        {"2024030", "2024030"},
    };
    for (const auto& c : cases) {
        const xml::Node root =
            load(app("0000/m1/us/us-regional.xml"),
                 QStringLiteral("<fda-regional:fda-regional xmlns:fda-regional=\"urn:fda\"><m1-regional>"
                                "<m1-15-2-1-material issue-date=\"%1\"><leaf/></m1-15-2-1-material>"
                                "</m1-regional></fda-regional:fda-regional>")
                     .arg(QString::fromUtf8(c.written))
                     .toUtf8());
        TSectionInfo* material = p->CreateSectionInfo(root.firstChildElement().firstChildElement(), us);
        ASSERT_EQ(material->PropertyValueObjectList.size(), 1u) << c.written;
        EXPECT_EQ(material->PropertyValueObjectList[0]->Value, c.shown) << c.written;
        // The date is the section's only property, so it makes up the whole bracketed part at the
        // end of the name, with or without conversion.
        EXPECT_TRUE(material->CompositeName.endsWith(QStringLiteral(" <%1>").arg(QString::fromUtf8(c.shown))))
            << c.written << ": " << material->CompositeName.toStdString();
    }
}

TEST_F(ParserTest, SpecificSectionsOfTheEuGetStandInEnvelopes)
{
    struct Case {
        const char* version;
        const char* envelopeClass;
    };
    const Case cases[] = {
        {"2.0", "TEu20Envelope"}, {"3.0.1", "TEU30Envelope"}, {"3.0", "TEU30Envelope"}, {"3.1", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The rounds use the same number, 0004, so the previous round's sequence and its envelopes
        // have to go before the next version is tried.
        p->ApplicationInfo->ClearSubmissionList();
        TSubmissionInfo* eu = addSequence("0004", "eu", c.version);
        eu->SubmissionType = "variation-type2";
        eu->SequenceDescription = "Variation";
        eu->Applicant = "Pharma";
        const xml::Node root = load(app("0004/m1/eu/eu-regional.xml"), R"(<eu:eu-backbone xmlns:eu="urn:eu"><m1-eu>
<specific country="de"/><specific country="de"/><specific country="fr"><leaf/></specific></m1-eu></eu:eu-backbone>)");
        const QList<xml::Node> sections = root.firstChildElement().childElements();
        // Envelopes come about as a side effect of making section records. Three sections are
        // turned into records, two of them for "de", so a second section for the same country must
        // find the envelope already there; two envelopes are expected, not three.
        TSectionInfo* de = p->CreateSectionInfo(sections[0], eu);
        p->CreateSectionInfo(sections[1], eu);
        p->CreateSectionInfo(sections[2], eu);

        EXPECT_EQ(de->FriendlyName, "Specific");
        ASSERT_EQ(de->PropertyValueObjectList.size(), 1u);
        EXPECT_EQ(de->PropertyValueObjectList[0]->DisplayName, "Country");
        EXPECT_EQ(de->PropertyValueObjectList[0]->Value, destination("de"));
        EXPECT_EQ(de->CompositeName, "Specific <" + destination("de") + ">");

        if (!c.envelopeClass) {
            // The section records themselves are made for this version as for the others; only the
            // envelopes are missing, so the remaining checks do not apply.
            EXPECT_TRUE(eu->EuEnvelopeList.empty());
            continue;
        }
        ASSERT_EQ(eu->EuEnvelopeList.size(), 2u) << "one per country";
        EXPECT_TRUE(eu->EnvelopeList.empty());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(eu->EuEnvelopeList[i]->ClassName(), c.envelopeClass);
        // Entry 1 is the one for "fr", since "de" was met first. Both classes are filled from the
        // sequence's own fields, but the newer one keeps the submission type in a nested
        // Submission, which is asserted before use. The class names checked just before ensure
        // that one of the two branches is taken.
        if (auto* e = dynamic_cast<TEu20Envelope*>(eu->EuEnvelopeList[1])) {
            EXPECT_EQ(e->Country, "fr");
            EXPECT_EQ(e->SeqNumber, "0004");
            EXPECT_EQ(e->SubmissionType, "variation-type2");
            EXPECT_EQ(e->SubmissionDesc, "Variation");
            EXPECT_EQ(e->Applicant, "Pharma");
        } else if (auto* e3 = dynamic_cast<TEU30Envelope*>(eu->EuEnvelopeList[1])) {
            EXPECT_EQ(e3->Country, "fr");
            EXPECT_EQ(e3->SeqNumber, "0004");
            ASSERT_TRUE(e3->Submission);
            EXPECT_EQ(e3->Submission->SubType, "variation-type2");
            EXPECT_EQ(e3->SubmissionDesc, "Variation");
            EXPECT_EQ(e3->Applicant, "Pharma");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The walk of a section

TEST_F(ParserTest, WalkRecordsSectionsLeavesAndStudies)
{
    TSubmissionInfo* seq = addSequence("0000");
    const QString index = app("0000/index.xml");
    // Mixes the cases that are treated differently: a title below a node-extension, which is the
    // extension's name; a title below another section, which becomes a section itself; a section
    // without children; a study; and a leaf that names a container of its own.
    const xml::Node root = load(index, kBackboneHead + R"(
<m5-clinical-study-reports>
 <m5-3-clinical-study-reports>
  <node-extension><title>Study 1</title><leaf ID="a" xlink:href="m5/a.pdf"/></node-extension>
  <leaf ID="b" xlink:href="m5/b.pdf"><title>B</title></leaf>
  <m5-3-1><title>odd title section</title></m5-3-1>
  <m5-3-2/>
  <study/>
  <leaf ID="c" container_file="/elsewhere/0009/index.xml" xlink:href="m5/c.pdf"/>
 </m5-3-clinical-study-reports>
</m5-clinical-study-reports></ectd:ectd>)");
    const xml::Node top = root.firstChildElement();
    TSectionInfo* topSection = p->CreateSectionInfo(top, seq);
    auto* topRecord = ModelStore().New<TItemNodeInfo>();
    topRecord->NodeType = ntSection;
    topRecord->SectionInfo = topSection;

    // Records what lies below the given element, not the element itself, which is why its record
    // and section are made here first and passed in as parents.
    p->AddSectionChildrenToItemList(top, topRecord, topSection, seq);

    // Document order, a parent before its children.
    struct Expected {
        TNodeType type;
        const char* what;
        int parent;
    };
    // The parent is a position in the same list, and -1 stands for the record made above. Since a
    // parent comes before its children, that position is always smaller than the row's own: "a" at
    // 2 has parent 1, the extension, and "title" at 5 has parent 4.
    const Expected expected[] = {
        {ntSection, "m5-3-clinical-study-reports", -1},
        {ntSection, "node-extension", 0},
        {ntLeaf, "a", 1},
        {ntLeaf, "b", 0},
        {ntSection, "m5-3-1", 0},
        {ntSection, "title", 4},
        {ntSection, "m5-3-2", 0},
        {ntStudySection, "", 0},
        {ntLeaf, "c", 0},
    };
    const auto& list = seq->ItemNodeInfoList;
    // Asserted because the loop reads the expected table by the list's positions; a longer list
    // would read past its end.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const TItemNodeInfo* r = list[i];
        EXPECT_EQ(r->NodeType, expected[i].type);
        EXPECT_EQ(r->docType, dtOTHER);
        EXPECT_EQ(r->ParentItemNodeInfo, expected[i].parent < 0 ? topRecord : list[expected[i].parent]);
        if (r->NodeType == ntSection) {
            EXPECT_EQ(r->SectionInfo->TagName, expected[i].what);
        } else if (r->NodeType == ntLeaf) {
            EXPECT_EQ(r->LeafInfo->ID, expected[i].what);
        } else {
            EXPECT_NE(r->StudySection, nullptr);
        }
    }

    TSectionInfo* m53 = list[0]->SectionInfo;
    EXPECT_EQ(m53->parentSectionInfo, topSection);
    ASSERT_EQ(topSection->ChildECTDsList.size(), 1u);
    EXPECT_EQ(topSection->ChildECTDsList[0].As<TSectionInfo>(), m53);
    // Direct children only: of the nine records six belong here, while "a", the title section and
    // the section itself do not. The order mixes sections, leaves and studies as the document
    // does.
    ASSERT_EQ(m53->ChildECTDsList.size(), 6u);
    const TNodeType childTypes[] = {ntSection, ntLeaf, ntSection, ntSection, ntStudySection, ntLeaf};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m53->ChildECTDsList[i].objType, childTypes[i]) << i;
    EXPECT_EQ(m53->ChildECTDsList[5].As<TLeafInfo>(), list[8]->LeafInfo);
    EXPECT_TRUE(m53->HasEmptySection) << "m5-3-2 has no children";
    // The mark goes to the direct parent of the empty section and is not passed further up.
    EXPECT_FALSE(topSection->HasEmptySection);
    EXPECT_EQ(list[1]->SectionInfo->ChildECTDsList.size(), 1u) << "the extension's title makes no record";
    EXPECT_EQ(list[1]->SectionInfo->FriendlyName, "Study 1");

    // Locations: against the walked file, or against the leaf's own container.
    EXPECT_EQ(list[2]->LeafInfo->url, app("0000/m5/a.pdf"));
    // The leaf's container replaces the walked file as the base of its href, so the location lies
    // under /elsewhere/0009 and the relative path starts with that folder, although the leaf is
    // listed with sequence 0000.
    EXPECT_EQ(list[8]->LeafInfo->url, "/elsewhere/0009/m5/c.pdf");
    EXPECT_EQ(list[8]->LeafInfo->RelativePath(), "0009\\m5\\c.pdf");
    // A study element alone does not count as a study tagging file; none of these leaves refers to
    // one.
    EXPECT_FALSE(p->ApplicationInfo->ContainSTF);
}

TEST_F(ParserTest, WalkMarksApplicationsWithStudyTaggingFiles)
{
    TSubmissionInfo* seq = addSequence("0000");
    const xml::Node root = load(app("0000/index.xml"), kBackboneHead + R"(
<m4-nonclinical-study-reports><leaf ID="s" xlink:href="m4/stf-tox.xml"/></m4-nonclinical-study-reports></ectd:ectd>)");
    TSectionInfo* section = p->CreateSectionInfo(root.firstChildElement(), seq);
    // The parent record may be null. The href "m4/stf-tox.xml" has the name of a study tagging
    // file, and meeting such a leaf during the walk is what sets the application's mark.
    p->AddSectionChildrenToItemList(root.firstChildElement(), nullptr, section, seq);
    EXPECT_TRUE(p->ApplicationInfo->ContainSTF);
}

// ---------------------------------------------------------------------------------------------
// Leaves referenced from study tagging files

class LeafByHrefTest : public ParserTest {
public:
    TSubmissionInfo* s3 = nullptr;
    TSubmissionInfo* s7 = nullptr;
    TLeafInfo* l3Index = nullptr;
    TLeafInfo* r3Regional = nullptr;
    TLeafInfo* l7Index = nullptr;
    TLeafInfo* report7 = nullptr;
    QString stf7;

    // Builds a leaf record by hand with just the fields the lookup is tested on: ID, owning file,
    // location and sequence. It also links the record into the sequence's list, without which the
    // lookup could not find the leaf.
    TLeafInfo* addLeaf(TSubmissionInfo* s, const QString& id, const QString& owner, const QString& url)
    {
        auto* leaf = ModelStore().New<TLeafInfo>();
        leaf->ID = id;
        leaf->OwnerFileName = owner;
        leaf->url = url;
        leaf->SubmInfo = s;
        auto* r = ModelStore().New<TItemNodeInfo>();
        r->NodeType = ntLeaf;
        r->LeafInfo = leaf;
        s->ItemNodeInfoList.push_back(r);
        return leaf;
    }

    void SetUp() override
    {
        // The base class has to set up first, since the parser and the application folder used
        // below come from it.
        ParserTest::SetUp();
        // Sequence 0007 is added before 0003, so the lookup cannot count on the sequences being
        // listed in ascending order.
        s7 = addSequence("0007");
        s3 = addSequence("0003");
        // A section record first: only leaf records count.
        auto* section = ModelStore().New<TItemNodeInfo>();
        section->NodeType = ntSection;
        s3->ItemNodeInfoList.push_back(section);
        l3Index = addLeaf(s3, "L3", app("0003/index.xml"), app("0003/m5/l3.pdf"));
        r3Regional = addLeaf(s3, "R3", app("0003/m1/us/us-regional.xml"), app("0003/m1/us/r3.pdf"));
        stf7 = app("0007/m5/53-clin-stud-rep/stf-study-1.xml");
        // This leaf's location is the study tagging file itself, and that ties the file to
        // sequence 0007 when it is later given as the owner of a reference.
        addLeaf(s7, "S7", app("0007/index.xml"), stf7);
        // Uses the ID "L3" a second time, now in 0007. An ID alone is therefore ambiguous, and the
        // file named in the reference has to decide between the two leaves.
        l7Index = addLeaf(s7, "L3", app("0007/index.xml"), app("0007/m5/l7.pdf"));
        report7 = addLeaf(s7, "REP", app("0007/index.xml"), app("0007/m5/53-clin-stud-rep/report.pdf"));
    }
};

TEST_F(LeafByHrefTest, Lookups)
{
    // The expected leaf is given as a pointer to a member and read from the running test when the
    // row is checked; null stands for "not found".
    struct Case {
        const char* owner;
        const char* href;
        TLeafInfo* LeafByHrefTest::*expected;
    };
    // With a "#" the path is resolved from the owner's folder and must name the leaf's owning
    // file, the ID following: three steps up from 0007/m5/53-clin-stud-rep lead to the application
    // folder, so "../../../0003/index.xml#L3" finds 0003's leaf. "R3" belongs to the regional file
    // and is not found through index.xml. Without a "#" the leaf's own location is compared. An
    // owner that no sequence knows finds nothing.
    const Case cases[] = {
        {"@stf", "../../../0003/index.xml#L3", &LeafByHrefTest::l3Index},
        {"@stf", "..\\..\\..\\0003\\index.xml#L3", &LeafByHrefTest::l3Index},
        {"@stf", "../../../0003/index.xml#R3", nullptr},
        {"@stf", "../../../0003/m1/us/us-regional.xml#R3", &LeafByHrefTest::r3Regional},
        {"@stf", "../../../0003/other.xml#L3", nullptr},
        {"@stf", "../../index.xml#L3", &LeafByHrefTest::l7Index},
        {"@stf", "report.pdf", &LeafByHrefTest::report7},
        {"@stf", "../53-clin-stud-rep/report.pdf", nullptr},
        {"@stf", "  ", nullptr},
        {"/nowhere/stf.xml", "report.pdf", nullptr},
        // The backbone of a sequence also owns.
        {"@0003/index.xml", "m5/l3.pdf", &LeafByHrefTest::l3Index},
        {"@0003/index.xml", "m5/l7.pdf", nullptr},
    };
    for (const Case& c : cases) {
        QString owner = c.owner;
        if (owner == "@stf")
            owner = stf7;
        else if (owner.startsWith('@'))
            owner = app(owner.mid(1));
        TLeafInfo* expected = c.expected ? this->*c.expected : nullptr;
        EXPECT_EQ(p->GetLeafInfoByHref(owner, c.href), expected) << c.owner << " " << c.href;
    }
}

TEST_F(LeafByHrefTest, UsRegionalThreeThreeStaysInItsOwnSequence)
{
    // For a US sequence of version 3.3 the lookup does not leave the owner's sequence: the
    // reference names 0003, yet the leaf with ID "L3" in 0007 is returned. Changing the region
    // alone brings the ordinary lookup back, so both conditions are needed.
    s7->M1DTDVersion = "3.3";
    EXPECT_EQ(p->GetLeafInfoByHref(stf7, "../../../0003/index.xml#L3"), l7Index);
    s7->Region = "eu";
    EXPECT_EQ(p->GetLeafInfoByHref(stf7, "../../../0003/index.xml#L3"), l3Index);
}

TEST_F(LeafByHrefTest, SingleSequenceLooksOnlyAtTheOpenSequence)
{
    // With a single sequence open, 0007 is the only one looked at, although 0003 is still listed.
    // A reference into 0003 finds nothing, one within 0007 still works, and 0003's backbone is no
    // longer accepted as an owner.
    p->BackboneInfoManager->BackboneType = btSubmission;
    p->SubmissionInfo = s7;
    EXPECT_EQ(p->GetLeafInfoByHref(stf7, "../../../0003/index.xml#L3"), nullptr);
    EXPECT_EQ(p->GetLeafInfoByHref(stf7, "../../index.xml#L3"), l7Index);
    EXPECT_EQ(p->GetLeafInfoByHref(app("0003/index.xml"), "m5/l3.pdf"), nullptr);
}
