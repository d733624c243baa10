#include "foundation/Xml.h"
#include "review/AnnotatedObject.h"
#include "review/AuthorityReviewNote.h"
#include "review/Note.h"
#include "review/ReviewStatus.h"
#include "review/Task.h"
#include "review/User.h"
#include "review/XmlModule.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Text with non-ASCII letters, the XML specials and CR LF line breaks.
const QString kAwkward = QStringLiteral("Zulassung \u00e4\u00f6\u00fc \u65e5\u672c & <b> \"q\" 'a'\r\nline two\r\n");

TAnnotatedObject sampleKey()
{
    TAnnotatedObject k;
    k.objectType = QStringLiteral("Leaf");
    k.ectdNum = QStringLiteral("123456 & Co <x>");
    k.ectdSeqNum = QStringLiteral("0003");
    k.sectionName = QStringLiteral("m2-3-s-drug-substance_\u00e9tude_Manufacturer & Sons");
    k.leafId = QStringLiteral("ID-42");
    k.relativePath = QStringLiteral("m2\\23-qos\\\u00fcbersicht <1>.pdf");
    k.pageNum = QStringLiteral("7");
    k.eCTDPath = QStringLiteral("/apps/123456 & more");
    k.ApplicationRegion = QStringLiteral("eu");
    return k;
}

void expectSameKey(const TAnnotatedObject& a, const TAnnotatedObject& b)
{
    EXPECT_EQ(a.objectType, b.objectType);
    EXPECT_EQ(a.ectdNum, b.ectdNum);
    EXPECT_EQ(a.ectdSeqNum, b.ectdSeqNum);
    EXPECT_EQ(a.sectionName, b.sectionName);
    EXPECT_EQ(a.leafId, b.leafId);
    EXPECT_EQ(a.relativePath, b.relativePath);
    EXPECT_EQ(a.pageNum, b.pageNum);
    EXPECT_EQ(a.eCTDPath, b.eCTDPath);
    EXPECT_EQ(a.ApplicationRegion, b.ApplicationRegion);
}

class ReviewRecords : public ::testing::Test {
protected:
    void SetUp() override { SetReviewUserName(QStringLiteral("j\u00f6rg")); }
    void TearDown() override { SetReviewUserName(QString()); }
};

} // namespace

TEST(ReviewText, WrapCDATA)
{
    EXPECT_EQ(WrapCDATA(QStringLiteral("a&b")), QStringLiteral("<![CDATA[a&b]]>"));
    // A text that looks wrapped already is wrapped all the same: it is a text like any other.
    EXPECT_EQ(WrapCDATA(QStringLiteral("<![CDATA[x]]>")), QStringLiteral("<![CDATA[<![CDATA[x]]]]><![CDATA[>]]>"));
    EXPECT_EQ(WrapCDATA(QStringLiteral("<![CDATA[x")), QStringLiteral("<![CDATA[<![CDATA[x]]>"));
    EXPECT_EQ(WrapCDATA(QStringLiteral("<![cdata[x]]>")), QStringLiteral("<![CDATA[<![cdata[x]]]]><![CDATA[>]]>"));
    EXPECT_EQ(WrapCDATA(QString()), QStringLiteral("<![CDATA[]]>"));
}

TEST(ReviewText, DecodeXMLEntitiesInOnePass)
{
    EXPECT_EQ(DecodeXMLEntities(QStringLiteral("&amp;&lt;&gt;&apos;&quot;")), QStringLiteral("&<>'\""));
    // What a replacement gives is not read again: an escaped entity reads as the entity.
    EXPECT_EQ(DecodeXMLEntities(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(DecodeXMLEntities(QStringLiteral("&amp;amp;")), QStringLiteral("&amp;"));
    EXPECT_EQ(DecodeXMLEntities(QStringLiteral("&#38; &unknown; & &amp")), QStringLiteral("&#38; &unknown; & &amp"));
}

// Texts that must come back from every writer and reader as they went in.
const QString kAwkwardTexts[] = {
    QStringLiteral("ends ]]> here ]]]]> and ]]"),
    QStringLiteral("<![CDATA[ opens a section"),
    QStringLiteral("<![CDATA[whole]]>"),
    QStringLiteral("R&D & QA &amp; &lt;b&gt; &#38; &#x26; &#1; &#x1F; &quot;q&quot; &apos;"),
    QStringLiteral("bell \x07 tab\t vt \x0B ff \x0C esc \x1B us \x1F so \x0E"),
    QString::fromUcs4(U"astral \U0001F600 \U00020000 and \U0010FFFD"),
    QStringLiteral("non-characters \uFFFE \uFFFF"),
    QStringLiteral("a lone high \xD800 and a lone low \xDC00 half"),
    QStringLiteral("<tag attr=\"v\"> 'quoted' \"double\" </tag>"),
    QStringLiteral("carriage\rreturn, \r\nbreak and\nfeed"),
};

TEST(ReviewText, EncodedTextsReadBackAsTheyWere)
{
    for (const QString& text : kAwkwardTexts) {
        SCOPED_TRACE(text.toStdString());
        // Every way a field is written and read gives the text back.
        for (const QString& element :
             {PlainElement(QStringLiteral("x"), text), CDATAElementAsIs(QStringLiteral("x"), text)}) {
            xml::Document doc;
            ASSERT_TRUE(doc.loadFromBytes(element.toUtf8())) << element.toStdString();
            EXPECT_EQ(ChildText(doc.documentElement()), text);
        }
        xml::Document doc;
        const QString decoded = CDATAElement(QStringLiteral("x"), text);
        ASSERT_TRUE(doc.loadFromBytes(decoded.toUtf8())) << decoded.toStdString();
        EXPECT_EQ(DecodeXMLEntities(ChildText(doc.documentElement())), text);
    }
    // A text without those characters goes out as it always did.
    EXPECT_EQ(CDATAElement(QStringLiteral("x"), QStringLiteral("a & b < c")),
              QStringLiteral("<x><![CDATA[a & b < c]]></x>"));
    EXPECT_EQ(PlainElement(QStringLiteral("x"), QStringLiteral("a & b")), QStringLiteral("<x>a &amp; b</x>"));
    // The characters XML cannot carry travel as references a peer can show.
    EXPECT_EQ(CDATAElement(QStringLiteral("x"), QStringLiteral("a\x01z")),
              QStringLiteral("<x><![CDATA[a&#x1;z]]></x>"));
    EXPECT_EQ(EncodeReviewText(QStringLiteral("&#1;"), false), QStringLiteral("&#x26;#1;"));
    EXPECT_EQ(DecodeReviewText(QStringLiteral("&#x26;#1; &#65; &#x10FFFF; &#x110000; &#xZ; &#;")),
              QStringLiteral("&#1; A ") + QString::fromUcs4(U"\U0010FFFF") + QStringLiteral(" &#x110000; &#xZ; &#;"));
}

// How a reader of the existing protocol reads a decoded field: the five entities replaced one
// after the other over the whole text.
QString sequentialDecode(QString s)
{
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return s;
}

TEST(ReviewText, PeersOfTheExistingProtocolReadAndAreRead)
{
    // What such a peer writes: raw CDATA, "]]>" split, ampersands as they are.
    TNote fromPeer;
    fromPeer.FromXML(QStringLiteral("<note><comment><![CDATA[R&D <b> & \"q\" ]]]]><![CDATA[> end]]></comment>"
                                    "<author><![CDATA[j\u00f6rg & co]]></author></note>"));
    EXPECT_EQ(fromPeer.comment, QStringLiteral("R&D <b> & \"q\" ]]> end"));
    EXPECT_EQ(fromPeer.author, QStringLiteral("j\u00f6rg & co"));
    // What it reads of ours: every text it could carry reads as before.
    for (const QString& text : {QStringLiteral("R&D <b> & \"q\" 'a' ]]> end"), QStringLiteral("<![CDATA[x"),
                                QStringLiteral("\u00e4\u65e5 ") + QString::fromUcs4(U"\U0001F600")}) {
        TNote n;
        n.comment = text;
        n.author = text;
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromBytes(n.ToXML().toUtf8()));
        const xml::Node root = doc.documentElement();
        EXPECT_EQ(sequentialDecode(root.firstChildElement(QStringLiteral("comment")).text()), text);
        EXPECT_EQ(sequentialDecode(root.firstChildElement(QStringLiteral("author")).text()), text);
    }
    // A character XML cannot carry reaches it as a reference it shows; it never breaks the XML.
    TNote control;
    control.comment = QStringLiteral("a\x01z");
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(control.ToXML().toUtf8()));
    EXPECT_EQ(sequentialDecode(doc.documentElement().firstChildElement(QStringLiteral("comment")).text()),
              QStringLiteral("a&#x1;z"));
}

TEST(ReviewText, BareAmpersandsOfAPeerAreEscapedOutsideSections)
{
    const QString bare = QStringLiteral("<list>A & B &amp; &#38; &#x26; &lt;<x><![CDATA[C & D]]></x></list>");
    EXPECT_FALSE(IsWellFormedXML(bare));
    const QString fixed = EscapeBareAmpersands(bare);
    EXPECT_EQ(fixed, QStringLiteral("<list>A &amp; B &amp; &#38; &#x26; &lt;<x><![CDATA[C & D]]></x></list>"));
    EXPECT_TRUE(IsWellFormedXML(fixed));
    EXPECT_TRUE(IsWellFormedXML(QStringLiteral("<a>&amp;</a>")));
    EXPECT_FALSE(IsWellFormedXML(QStringLiteral("<null/")));
}

TEST(ReviewText, LineBreaksBecomeCRLF)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\nb", "a\r\nb"},           {"a\r\nb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"a\n\nb\r", "a\r\n\r\nb\r\n"},
                 {"\r\n\n\r", "\r\n\r\n\r\n"}, {"plain", "plain"}};
    for (const auto& c : cases) EXPECT_EQ(ToCRLF(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// The 2000-byte limit of notes and task descriptions counts the UTF-8 bytes of the text, not its
// UTF-16 units.
TEST(ReviewText, LimitsCountUtf8Bytes)
{
    const QString umlauts(1000, QChar(0x00e4));
    const struct {
        QString text;
        int bytes;
        bool over;
    } cases[] = {
        {QString(), 0, false},
        {QStringLiteral("\u00e4"), 2, false},
        {QStringLiteral("\u65e5"), 3, false},
        {QString(2000, QLatin1Char('a')), 2000, false},
        {QString(2001, QLatin1Char('a')), 2001, true},
        // 1000 two-byte letters fill the limit exactly; one more ASCII letter passes it.
        {umlauts, 2000, false},
        {umlauts + QLatin1Char('a'), 2001, true},
        {QString(667, QChar(0x65e5)), 2001, true}, // a CJK character: three bytes
        {QString::fromUtf8("\xF0\x9F\x98\x80"), 4, false}, // outside the BMP: a surrogate pair, four bytes
        {QStringLiteral("a\r\nb"), 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(8).toStdString());
        EXPECT_EQ(ReviewTextBytes(c.text), c.bytes);
        EXPECT_EQ(ReviewTextExceedsLimit(c.text), c.over);
    }
}

TEST(ReviewText, DatesWrittenAndReadLeniently)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(FormatReviewDateTime(t), QStringLiteral("03-04-2026 05:06:07"));
    EXPECT_EQ(FormatReviewDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0))), QStringLiteral("03-04-2026 00:00:00"));
    EXPECT_EQ(FormatReviewDate(QDate(2026, 12, 31)), QStringLiteral("12-31-2026"));
    EXPECT_EQ(FormatReviewDateTime(QDateTime()), QString());

    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"03-04-2026 05:06:07", t},
        {"3-4-2026 5:6:7", t},
        {"03/04/2026 05:06:07", t},
        {" 03-04-2026 05:06:07.0 ", t},
        {"2026-03-04 05:06:07", t},
        {"03-04-2026 05:06", QDateTime(QDate(2026, 3, 4), QTime(5, 6))},
        {"03-04-2026", QDateTime(QDate(2026, 3, 4), QTime(0, 0))},
        {"13-04-2026", QDateTime()},
        {"02-30-2026", QDateTime()},
        {"03-04-2026 25:00:00", QDateTime()},
        {"yesterday", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime got = ParseReviewDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
    // What is written reads back.
    EXPECT_EQ(ParseReviewDateTime(FormatReviewDateTime(t)), t);
}

TEST_F(ReviewRecords, AnnotatedObjectRoundTrip)
{
    const TAnnotatedObject k = sampleKey();
    TAnnotatedObject back;
    back.FromXML(k.ToXML());
    expectSameKey(back, k);
}

TEST_F(ReviewRecords, AnnotatedObjectWriting)
{
    TAnnotatedObject k = sampleKey();
    k.pageNum.clear();
    EXPECT_FALSE(k.ToXML().contains(QStringLiteral("pageNum")));
    k.pageNum = QStringLiteral("   ");
    EXPECT_FALSE(k.ToXML().contains(QStringLiteral("pageNum")));
    k.pageNum = QStringLiteral("3");
    EXPECT_TRUE(k.ToXML().contains(QStringLiteral("<pageNum>3</pageNum>")));
    // Element order and the CDATA fields.
    EXPECT_TRUE(
        k.ToXML().startsWith(QStringLiteral("<annotatedObject><objectType>Leaf</objectType><ectdNum><![CDATA[")));
    EXPECT_TRUE(k.ToXML().endsWith(QStringLiteral("<region>eu</region></annotatedObject>")));
    // A plain field holding "&" or "<" still gives well-formed XML and reads back whole.
    TAnnotatedObject odd;
    odd.objectType = QStringLiteral("Leaf");
    odd.leafId = QStringLiteral("a<b&c");
    TAnnotatedObject back;
    back.FromXML(odd.ToXML());
    EXPECT_EQ(back.leafId, odd.leafId);
}

TEST_F(ReviewRecords, TaskRoundTrip)
{
    TTask t;
    t.id = QStringLiteral("17");
    t.AnnotatedObject = sampleKey();
    t.taskCategory = QStringLiteral("Q&A");
    t.jobDescription = kAwkward + QStringLiteral(" ]]> end");
    t.assignedTo = QStringLiteral("m\u00fcller & sons");
    t.dueDate = QStringLiteral("03-04-2026");
    t.notification = QStringLiteral("1");
    t.status = QStringLiteral("In Progress");
    t.createTime = QStringLiteral("03-01-2026 10:11:12");
    t.createdBy = QStringLiteral("j\u00f6rg");
    t.isPublic = QStringLiteral("0");
    const QString x = t.ToXML();
    EXPECT_TRUE(
        x.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><task><id>17</id><annotatedObject>")));
    EXPECT_FALSE(x.contains(QStringLiteral("isValid")));
    TTask back;
    back.FromXML(x);
    EXPECT_EQ(back.id, t.id);
    expectSameKey(back.AnnotatedObject, t.AnnotatedObject);
    EXPECT_EQ(back.taskCategory, t.taskCategory);
    EXPECT_EQ(back.jobDescription, t.jobDescription);
    EXPECT_EQ(back.assignedTo, t.assignedTo);
    EXPECT_EQ(back.dueDate, t.dueDate);
    EXPECT_EQ(back.notification, t.notification);
    EXPECT_EQ(back.status, t.status);
    EXPECT_EQ(back.createTime, t.createTime);
    EXPECT_EQ(back.createdBy, t.createdBy);
    EXPECT_EQ(back.isPublic, QStringLiteral("0"));
    // A new task is public.
    EXPECT_EQ(TTask().isPublic, QStringLiteral("1"));
}

TEST_F(ReviewRecords, NoteRoundTripWithLineBreaksInEitherForm)
{
    TNote n;
    n.id = QStringLiteral("5");
    n.pid = QStringLiteral("4");
    n.annotatedObject = sampleKey();
    n.comment = kAwkward;
    n.author = QStringLiteral("\u00e5sa <admin>");
    n.Status = QStringLiteral("0");
    n.createTime = QStringLiteral("03-04-2026 05:06:07");
    const QString x = n.ToXML();
    // CR LF goes out as written.
    EXPECT_TRUE(x.contains(QStringLiteral("'a'\r\nline two\r\n]]>")));
    TNote back;
    back.FromXML(x);
    EXPECT_EQ(back.id, n.id);
    EXPECT_EQ(back.pid, n.pid);
    expectSameKey(back.annotatedObject, n.annotatedObject);
    EXPECT_EQ(back.comment, n.comment);
    EXPECT_EQ(back.author, n.author);
    EXPECT_EQ(back.Status, n.Status);
    EXPECT_EQ(back.createTime, n.createTime);
    EXPECT_EQ(back.isPublic, QStringLiteral("1"));
    EXPECT_FALSE(back.hasAddedToTree);

    // A comment that arrives with LF alone is kept with CR LF.
    TNote lf;
    lf.FromXML(QStringLiteral("<note><comment><![CDATA[one\ntwo]]></comment></note>"));
    EXPECT_EQ(lf.comment, QStringLiteral("one\r\ntwo"));
    // A comment typed with LF goes out with CR LF.
    TNote typed;
    typed.comment = QStringLiteral("x\ny");
    EXPECT_TRUE(typed.ToXML().contains(QStringLiteral("<![CDATA[x\r\ny]]>")));
}

TEST_F(ReviewRecords, NoteAttachmentsAndTheLastContentFiles)
{
    TNote n;
    n.FromXML(QStringLiteral(
        "<note><hasContent>1</hasContent><isValid>1</isValid>"
        "<contentFiles><contentFile><id>1</id><baseContent><fileName>a.pdf</fileName><itemIndex>0</itemIndex>"
        "</baseContent></contentFile></contentFiles>"
        "<contentFiles><contentFile><id>2</id><baseContent><fileName>b.pdf</fileName><itemIndex>1</itemIndex>"
        "</baseContent></contentFile><other><id>3</id></other></contentFiles></note>"));
    ASSERT_EQ(n.contentFiles.size(), 2);
    EXPECT_EQ(n.contentFiles[0].id, QStringLiteral("2"));
    EXPECT_EQ(n.contentFiles[0].baseContent.filename, QStringLiteral("b.pdf"));
    EXPECT_EQ(n.contentFiles[0].baseContent.itemIndex, QStringLiteral("1"));
    // A child of another name still becomes an attachment; its wrong root reads nothing.
    EXPECT_EQ(n.contentFiles[1].id, QString());
    EXPECT_EQ(n.hasContent, QStringLiteral("1"));
    EXPECT_EQ(n.isValid, QStringLiteral("1"));
    EXPECT_FALSE(n.ToXML().contains(QStringLiteral("contentFiles")));
    EXPECT_FALSE(n.ToXML().contains(QStringLiteral("hasContent")));
}

TEST_F(ReviewRecords, ReviewStatusCarriesTheLoggedInUser)
{
    TReviewStatus r;
    r.id = QStringLiteral("9");
    r.status = QStringLiteral("Q.C. Pass");
    r.annotatedObject = sampleKey();
    r.username = QStringLiteral("someone else");
    const QString x = r.ToXML();
    EXPECT_TRUE(x.startsWith(QStringLiteral("<reviewStatus><id>9</id><username><![CDATA[j\u00f6rg]]></username>")));
    TReviewStatus back;
    back.FromXML(x);
    EXPECT_EQ(back.username, QStringLiteral("j\u00f6rg"));
    EXPECT_EQ(back.status, r.status);
    EXPECT_EQ(back.id, r.id);
    expectSameKey(back.annotatedObject, r.annotatedObject);
}

TEST_F(ReviewRecords, MyReviewStatusRoundTrip)
{
    TMyReviewStatus m;
    m.userName = QStringLiteral("b\u00e9a & <co>");
    m.reviewStatus.status = QStringLiteral("Need Attention");
    m.reviewStatus.annotatedObject = sampleKey();
    const QString x = m.ToXML();
    EXPECT_FALSE(x.contains(QStringLiteral("<id>")));
    TMyReviewStatus back;
    back.FromXML(x);
    EXPECT_EQ(back.userName, m.userName);
    EXPECT_EQ(back.reviewStatus.status, m.reviewStatus.status);
    EXPECT_EQ(back.reviewStatus.username, QStringLiteral("j\u00f6rg"));
    expectSameKey(back.reviewStatus.annotatedObject, m.reviewStatus.annotatedObject);
}

TEST_F(ReviewRecords, AuthorityReviewNoteRoundTrip)
{
    TAuthorityReviewNote a;
    a.id = QStringLiteral("3");
    a.annotatedObject = sampleKey();
    a.status = QStringLiteral("Approved");
    a.description = kAwkward;
    a.modifiedUser = QStringLiteral("\u00f8le & <x>");
    a.modifiedDate = QStringLiteral("03-04-2026 05:06:07");
    a.createTime = QStringLiteral("03-01-2026 05:06:07");
    a.dateOfSubmission = QStringLiteral("01-02-2026");
    a.dateOfApproval = QStringLiteral("02-03-2026");
    const QString x = a.ToXML();
    EXPECT_TRUE(x.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><authorityReviewNote>")));
    TAuthorityReviewNote back;
    back.FromXML(x);
    EXPECT_EQ(back.id, a.id);
    expectSameKey(back.annotatedObject, a.annotatedObject);
    EXPECT_EQ(back.status, a.status);
    EXPECT_EQ(back.description, a.description);
    EXPECT_EQ(back.modifiedUser, a.modifiedUser);
    EXPECT_EQ(back.modifiedDate, a.modifiedDate);
    EXPECT_EQ(back.createTime, a.createTime);
    EXPECT_EQ(back.dateOfSubmission, a.dateOfSubmission);
    EXPECT_EQ(back.dateOfApproval, a.dateOfApproval);
}

TEST_F(ReviewRecords, UserReading)
{
    TUser u;
    u.FromXML(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><user><id>4</id><groupId>2</groupId><groupName>QA</groupName>"
        "<isAdminUser>yes</isAdminUser><isActive>1</isActive><isInlineUser>-1</isInlineUser><password>pw</password>"
        "<privilege><reviewNote>2</reviewNote><createTask>1</createTask><reviewStatus>0</reviewStatus></privilege>"
        "<displayName><firstName><![CDATA[J&amp;rg]]></firstName><middleName>M</middleName>"
        "<lastName><![CDATA[M\u00fcller]]></lastName></displayName>"
        "<domain__username><![CDATA[dom\\j&amp;m]]></domain__username><domainName>dom</domainName>"
        "<using__agent>1</using__agent><userName>ignored</userName></user>"));
    EXPECT_EQ(u.id, QStringLiteral("4"));
    EXPECT_EQ(u.groupId, QStringLiteral("2"));
    EXPECT_EQ(u.groupName, QStringLiteral("QA"));
    EXPECT_FALSE(u.isAdminUser) << "only \"1\" counts";
    EXPECT_TRUE(u.isActive);
    EXPECT_FALSE(u.isInlineUser);
    EXPECT_TRUE(u.usingAgent);
    EXPECT_EQ(u.privilege.reviewNote, QStringLiteral("2"));
    EXPECT_EQ(u.privilege.createTask, QStringLiteral("1"));
    EXPECT_EQ(u.privilege.reviewStatus, QStringLiteral("0"));
    EXPECT_EQ(u.displayName.firstName, QStringLiteral("J&rg"));
    EXPECT_EQ(u.displayName.midName, QStringLiteral("M"));
    EXPECT_EQ(u.displayName.lastName, QStringLiteral("M\u00fcller"));
    EXPECT_EQ(u.domainUserName, QStringLiteral("dom\\j&m"));
    EXPECT_EQ(u.userName, u.domainUserName);
    EXPECT_EQ(u.domainName, QStringLiteral("dom"));
}

TEST_F(ReviewRecords, WrongRootOrBrokenTextReadsNothing)
{
    testsupport::LogCapture log;
    TTask t;
    t.FromXML(QStringLiteral("<Task><id>1</id></Task>"));
    EXPECT_EQ(t.id, QString());
    EXPECT_TRUE(log.lines().isEmpty()) << "a wrong root is not logged";

    TNote n;
    n.id = QStringLiteral("kept");
    n.FromXML(QStringLiteral("<note><id>2</id><comment>a & b</comment></note>"));
    EXPECT_EQ(n.id, QStringLiteral("kept"));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().contains(QStringLiteral("Error message: "))) << log.lines().last();

    // A name given twice keeps the later value.
    TReviewStatus r;
    r.FromXML(QStringLiteral("<reviewStatus><status>A</status><status>B</status></reviewStatus>"));
    EXPECT_EQ(r.status, QStringLiteral("B"));
}

TEST_F(ReviewRecords, ReadingExpandsNoEntities)
{
    TNote n;
    n.FromXML(QStringLiteral(
        "<!DOCTYPE note [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><note><comment>&x;</comment></note>"));
    EXPECT_FALSE(n.comment.contains(QStringLiteral("root:")));
}

TEST(AnnotatedObjectEquality, ByObjectType)
{
    const auto key = [](const char* type) {
        TAnnotatedObject k = sampleKey();
        k.objectType = QString::fromLatin1(type);
        return k;
    };
    struct Case {
        const char* type;
        const char* field; // the field changed in the second key
        bool equal;
    };
    const Case cases[] = {
        {"Leaf", "pageNum", true},           {"Leaf", "eCTDPath", true},
        {"Leaf", "leafId", false},           {"Leaf", "relativePath", false},
        {"Leaf", "sectionName", false},      {"STFLeaf", "leafId", false},
        {"STFComposite", "pageNum", true},   {"Section", "leafId", true},
        {"Section", "relativePath", false},  {"NeeSSection", "sectionName", false},
        {"Document", "sectionName", true},   {"Document", "relativePath", false},
        {"Module", "relativePath", true},    {"Module", "sectionName", false},
        {"Submission", "sectionName", true}, {"Submission", "ectdSeqNum", false},
        {"Submission", "region", false},     {"", "nothing", false},
        {"Other", "nothing", false},
    };
    for (const Case& c : cases) {
        const TAnnotatedObject a = key(c.type);
        TAnnotatedObject b = key(c.type);
        const QString f = QString::fromLatin1(c.field);
        if (f == QLatin1String("pageNum")) b.pageNum = QStringLiteral("99");
        if (f == QLatin1String("eCTDPath")) b.eCTDPath = QStringLiteral("/elsewhere");
        if (f == QLatin1String("leafId")) b.leafId = QStringLiteral("other");
        if (f == QLatin1String("relativePath")) b.relativePath = QStringLiteral("other.pdf");
        if (f == QLatin1String("sectionName")) b.sectionName = QStringLiteral("other");
        if (f == QLatin1String("ectdSeqNum")) b.ectdSeqNum = QStringLiteral("0004");
        if (f == QLatin1String("region")) b.ApplicationRegion = QStringLiteral("us");
        EXPECT_EQ(a.EqualTo(&b), c.equal) << c.type << " / " << c.field;
    }
    // Different object types, case included, never match.
    const TAnnotatedObject lower = key("leaf");
    EXPECT_FALSE(key("Leaf").EqualTo(&lower));
    testsupport::LogCapture log;
    EXPECT_FALSE(key("Leaf").EqualTo(nullptr));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().endsWith(QStringLiteral("OtherAnnotatedObject is null.")));
}
