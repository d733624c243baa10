// The eCTD generator of tools/ectdgen: what it writes must be valid input for the parser, with
// correct checksums, lifecycle references that resolve, and PDFs that PDF tools accept.

#include "EctdGenerator.h"
#include "PdfBuilder.h"

#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace ectdgen;

namespace {

// exitCode stays -1 when the tool cannot start, runs out of time or crashes, so a caller that
// tests for a non-zero code covers those cases as well as a failure the tool reports itself.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The external tools are optional on a test machine. Callers ask this first and skip the check
// when the tool is absent, because RunTool would return -1 and the check would report a problem
// where there is none.
bool HaveTool(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

ToolRun RunTool(const QString& program, const QStringList& args, const QString& workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, args);
    ToolRun r;
    // The 30 seconds cover starting and running together, and a program that cannot be started
    // also ends up here. The second wait after kill() lets the process end before the QProcess is
    // destroyed. Output gathered so far is dropped, so out and err are empty in this case.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() carries no meaning after a crash, so a crash is mapped to the same -1 as a failed
    // start.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The digest is lowercase hex and is compared as plain text further down, so a checksum written in
// uppercase would count as wrong.
QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Md5File(const QString& path) { return Md5(testsupport::ReadFile(path)); }

// Returns the names in sorted order, so tests can compare them with a fixed list. A folder without
// an index.xml is not treated as a sequence.
QStringList SequenceFolders(const QString& app)
{
    QStringList out;
    for (const QString& name : QDir(app).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(app + u'/' + name + QStringLiteral("/index.xml"))) out.append(name);
    return out;
}

// Every leaf element of one XML file of a sequence.
struct XmlLeaf {
    QString container; // absolute path of the XML file
    QString sequence;
    // These are the attribute texts as written. href and modifiedFile are relative to the folder
    // of the container, not to the application folder, so they must go through Resolve before use;
    // modifiedFile also carries a "#id" part that has to be cut off first.
    QString id, operation, href, checksum, modifiedFile, title;
};

// A file that does not load gives an empty list, and the parser's message is passed on only if the
// caller supplies error.
QList<XmlLeaf> LeavesOf(const QString& container, const QString& sequence, QString* error = nullptr)
{
    QList<XmlLeaf> out;
    xml::Document doc;
    xml::ParseError pe;
    if (!doc.load(container, &pe)) {
        if (error) *error = pe.message;
        return out;
    }
    // The search goes to any depth, so leaves inside nested sections are found as well as those
    // directly below the root.
    for (const xml::Node& n : doc.documentElement().selectNodes(QStringLiteral(".//leaf"))) {
        XmlLeaf l;
        l.container = container;
        l.sequence = sequence;
        l.id = n.attribute(QStringLiteral("ID"));
        l.operation = n.attribute(QStringLiteral("operation"));
        l.href = n.attribute(QStringLiteral("xlink:href"));
        l.checksum = n.attribute(QStringLiteral("checksum"));
        l.modifiedFile = n.attribute(QStringLiteral("modified-file"));
        l.title = n.firstChildElement(QStringLiteral("title")).text();
        out.append(l);
    }
    return out;
}

// The regional file named by the first leaf of the backbone's module-1 element.
QString RegionalFileOf(const QString& seqDir)
{
    xml::Document doc;
    if (!doc.load(seqDir + QStringLiteral("/index.xml"))) return QString();
    const xml::Node leaf = doc.documentElement().selectSingleNode(
        QStringLiteral("m1-administrative-information-and-prescribing-information/leaf"));
    // The path is built from the href alone, without looking at the disk. The missing_regional
    // case relies on that: it expects the path of a file that is not there. An empty string means
    // that the backbone did not load or has no such leaf.
    return leaf ? seqDir + u'/' + leaf.attribute(QStringLiteral("xlink:href")) : QString();
}

// Leaves of the backbone and regional file of every sequence.
QList<XmlLeaf> AllLeaves(const QString& app)
{
    QList<XmlLeaf> out;
    for (const QString& seq : SequenceFolders(app)) {
        const QString dir = app + u'/' + seq;
        out += LeavesOf(dir + QStringLiteral("/index.xml"), seq);
        const QString regional = RegionalFileOf(dir);
        // A regional file that is named but missing adds no leaves of its own. It still comes to
        // light, because the backbone leaf naming it is in the list and ChecksumProblems looks for
        // its file.
        if (QFileInfo::exists(regional)) out += LeavesOf(regional, seq);
    }
    return out;
}

// For example, container "/a/0001/index.xml" with href "../0000/m4/x.pdf" gives
// "/a/0000/m4/x.pdf". The path is cleaned as text, so this also works for files that do not exist,
// and two references to one file give equal strings that can serve as map keys.
QString Resolve(const QString& container, const QString& href)
{
    return QDir::cleanPath(QFileInfo(container).absolutePath() + u'/' + href);
}

// index-md5.txt against index.xml, and every leaf's checksum against its file.
QStringList ChecksumProblems(const QString& app)
{
    QStringList problems;
    for (const QString& seq : SequenceFolders(app)) {
        const QString dir = app + u'/' + seq;
        // White space around the digest is tolerated here; the broken_index case further down
        // compares the bytes without trimming.
        if (testsupport::ReadFile(dir + QStringLiteral("/index-md5.txt")).trimmed()
            != Md5File(dir + QStringLiteral("/index.xml")).toLatin1())
            problems.append(seq + QStringLiteral(": index-md5.txt"));
    }
    for (const XmlLeaf& l : AllLeaves(app)) {
        // A delete leaf only withdraws an earlier document and brings no file, so an href is
        // itself a problem and there is no checksum to compare.
        if (l.operation == QLatin1String("delete")) {
            if (!l.href.isEmpty())
                problems.append(l.sequence + u'/' + l.id + QStringLiteral(": delete leaf with a file"));
            continue;
        }
        const QString file = Resolve(l.container, l.href);
        // Existence is tested first, so a missing file is reported as missing and not as a wrong
        // checksum. The fault cases compare these messages by their start, their end or as a
        // whole, so a change of wording here must be made there too.
        if (!QFileInfo::exists(file))
            problems.append(l.sequence + u'/' + l.id + QStringLiteral(": missing ") + l.href);
        else if (Md5File(file) != l.checksum)
            problems.append(l.sequence + u'/' + l.id + QStringLiteral(": checksum"));
    }
    return problems;
}

// Every append/replace/delete names, through modified-file, an existing leaf ID of an earlier sequence.
QStringList LifecycleProblems(const QString& app)
{
    QStringList problems;
    // Keyed by the resolved path, so a backbone that many later leaves modify is parsed once and
    // not again for each of them.
    QHash<QString, QList<XmlLeaf>> cache;
    for (const XmlLeaf& l : AllLeaves(app)) {
        const QString where = l.sequence + u'/' + l.id;
        if (l.operation == QLatin1String("new")) {
            if (!l.modifiedFile.isEmpty()) problems.append(where + QStringLiteral(": new leaf with modified-file"));
            continue;
        }
        // The test is for <= 0 and not < 0: -1 means there is no '#', and 0 means an ID without a
        // file, which cannot point into another sequence.
        const qsizetype hash = l.modifiedFile.indexOf(u'#');
        if (hash <= 0) {
            problems.append(where + QStringLiteral(": modified-file without #id: ") + l.modifiedFile);
            continue;
        }
        // For example, "../0000/index.xml#m2-x" in app/0001/index.xml gives the target
        // app/0000/index.xml, the ID "m2-x" and the sequence "0000", which is the first part of
        // the target's path relative to app.
        const QString target = Resolve(l.container, l.modifiedFile.left(hash));
        const QString targetId = l.modifiedFile.mid(hash + 1);
        const QString targetSeq = QDir(app).relativeFilePath(target).section(u'/', 0, 0);
        // Comparing as text gives numeric order because sequence names are four digits with
        // leading zeros: "0002" sorts before "0010". Equal names fail too, so a leaf cannot modify
        // one of its own sequence.
        if (!(targetSeq < l.sequence)) {
            problems.append(where + QStringLiteral(": modifies a leaf of sequence ") + targetSeq);
            continue;
        }
        if (!cache.contains(target)) cache.insert(target, LeavesOf(target, targetSeq));
        bool found = false;
        // A delete leaf with the right ID does not count, since it holds no document that could be
        // replaced, appended to or deleted.
        for (const XmlLeaf& t : cache.value(target))
            found = found || (t.id == targetId && t.operation != QLatin1String("delete"));
        if (!found) problems.append(where + QStringLiteral(": no leaf ") + l.modifiedFile);
    }
    return problems;
}

// xmllint --valid over every index.xml and every regional file that declares a DTD.
QStringList DtdProblems(const QString& app)
{
    QStringList problems;
    for (const QString& seq : SequenceFolders(app)) {
        const QString dir = app + u'/' + seq;
        QStringList files = {dir + QStringLiteral("/index.xml")};
        const QString regional = RegionalFileOf(dir);
        // A regional file without a DOCTYPE has no DTD that --valid could check it against, so it
        // is left out.
        if (testsupport::ReadFile(regional).contains("<!DOCTYPE")) files.append(regional);
        for (const QString& f : files) {
            // With --nonet xmllint does not fetch DTDs over the network, so they must be found
            // locally. --noout suppresses the document itself, leaving the messages on stderr, of
            // which the first 300 characters go into the report.
            const ToolRun r =
                RunTool(QStringLiteral("xmllint"),
                        {QStringLiteral("--valid"), QStringLiteral("--noout"), QStringLiteral("--nonet"), f});
            if (r.exitCode != 0) problems.append(f + QStringLiteral(": ") + QString::fromUtf8(r.err).left(300));
        }
    }
    return problems;
}

// The suffix is compared with its case. QDirIterator promises no order, so the result is sorted to
// keep reports and comparisons stable.
QStringList FilesBelow(const QString& dir, const QString& suffix)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(suffix)) out.append(f);
    }
    out.sort();
    return out;
}

// Each object offset of the cross-reference table points at "n 0 obj".
bool XrefIsExact(const QByteArray& pdf)
{
    // The last startxref is the one in force in a PDF. The 10 added below is the length of
    // "startxref\n", which leads to the start of the number.
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    if (sx < 0) return false;
    // Text that is not a number converts to 0. The next check then fails, because a PDF begins
    // with its header and not with "xref".
    const qsizetype xref = pdf.mid(sx + 10).split('\n').value(0).toLongLong();
    // Expects one table that starts at object 0, so the entry of object i can be found by counting
    // from the first line.
    if (!pdf.mid(xref).startsWith("xref\n0 ")) return false;
    // "xref\n" takes 5 bytes and "0 " another 2, so the count runs from xref + 7 to the end of the
    // line. For "xref\n0 6\n" that is 6: the free entry 0 and the objects 1 to 5.
    const qsizetype lineEnd = pdf.indexOf('\n', xref + 5);
    const int count = pdf.mid(xref + 7, lineEnd - xref - 7).toInt();
    for (int i = 1; i < count; ++i) {
        // An entry is exactly 20 bytes with its line end, and its first 10 are the offset. Object
        // 3 therefore has its entry 60 bytes after the end of the count line. Entry 0 heads the
        // list of free objects and points at no object, so the loop starts at 1.
        const qsizetype entry = lineEnd + 1 + 20 * i;
        const qsizetype offset = pdf.mid(entry, 10).toLongLong();
        if (!pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj")) return false;
    }
    // A count of 1 would be a table without objects, and 0 is what an unreadable count converts
    // to; neither passes.
    return count > 1;
}

// The PDFs of an application: exact cross-reference, pdfinfo without complaint, pdftotext finds the
// leaf title, link files exist and named destinations exist in their target.
QStringList PdfProblems(const QString& app)
{
    QStringList problems;
    // Maps the resolved path of a file to the title of the leaf that names it. Delete leaves have
    // no href and are skipped. If several leaves name one file, the last one wins.
    QHash<QString, QString> titles;
    for (const XmlLeaf& l : AllLeaves(app))
        if (!l.href.isEmpty()) titles.insert(Resolve(l.container, l.href), l.title);
    // Group 2 is the file and group 3 a named destination. A page destination such as "/D [2
    // /Fit]" does not fit the optional part, so group 3 is empty and only the file is checked. Web
    // links use /URI and are not matched.
    static const QRegularExpression fileRe(QStringLiteral("/S /(GoToR|Launch) /F \\(([^)]*)\\)(?: /D \\(([^)]*)\\))?"));
    for (const QString& pdf : FilesBelow(app, QStringLiteral(".pdf"))) {
        const QByteArray bytes = testsupport::ReadFile(pdf);
        if (!XrefIsExact(bytes)) problems.append(pdf + QStringLiteral(": cross-reference table"));
        // Latin-1 turns each byte into one character, so binary parts of the PDF cannot upset the
        // conversion.
        auto it = fileRe.globalMatch(QString::fromLatin1(bytes));
        while (it.hasNext()) {
            const auto m = it.next();
            // Link paths are relative to the folder of the PDF that holds them, which is how
            // Resolve treats its container. A named destination is then looked for in the target's
            // bytes as "(name) [", the name followed by its destination array.
            const QString target = Resolve(pdf, m.captured(2));
            if (!QFileInfo::exists(target)) {
                problems.append(pdf + QStringLiteral(": link to missing ") + m.captured(2));
            } else if (!m.captured(3).isEmpty()
                       && !testsupport::ReadFile(target).contains("(" + m.captured(3).toLatin1() + ") [")) {
                problems.append(pdf + QStringLiteral(": no destination ") + m.captured(3));
            }
        }
        if (HaveTool(QStringLiteral("pdfinfo"))) {
            const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
            // Text on stderr counts as a problem even when the exit code is 0, so warnings do not
            // go unnoticed.
            if (info.exitCode != 0 || !info.err.isEmpty())
                problems.append(pdf + QStringLiteral(": pdfinfo ") + QString::fromUtf8(info.err).left(200));
        }
        if (HaveTool(QStringLiteral("pdftotext"))) {
            const ToolRun text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            // A PDF that no leaf names gets an empty title. That is tested for explicitly below,
            // since contains() with an empty string is true for whatever text was extracted.
            const QString title = titles.value(QDir::cleanPath(pdf));
            if (text.exitCode != 0 || title.isEmpty() || !QString::fromUtf8(text.out).contains(title))
                problems.append(pdf + QStringLiteral(": text does not name ") + title);
        }
    }
    return problems;
}

// Returns an empty string on success, so a test can stop with ASSERT_TRUE(Write(...).isEmpty()).
// The reason for a failure is recorded here through EXPECT_TRUE, because gtest's ASSERT macros
// cannot be used in a function that returns a value. A dtdDir set by the caller is overwritten.
QString Write(const ApplicationDescription& app, const QString& dir, const WriteOptions& options = {})
{
    WriteOptions o = options;
    o.dtdDir = testsupport::DtdDir();
    const WriteResult r = WriteApplication(app, dir, o);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return r.ok ? QString() : r.error;
}

// IDs that start with "regional-" are left out, so the counts are of documents. An operation that
// does not occur has no key, so comparing the whole map also proves that no other operation is
// present.
QMap<QString, int> OperationsOf(const QList<XmlLeaf>& leaves, const QString& sequence)
{
    QMap<QString, int> ops;
    for (const XmlLeaf& l : leaves)
        if (l.sequence == sequence && !l.id.startsWith(QLatin1String("regional-"))) ++ops[l.operation];
    return ops;
}

} // namespace

TEST(GeneratorTest, SampleApplicationIsValidInput)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/us");
    ASSERT_TRUE(Write(SampleUsApplication(), app).isEmpty());

    // Since only folders with an index.xml are listed, this also shows that each of the four
    // sequences has its backbone.
    EXPECT_EQ(SequenceFolders(app), QStringList({"0000", "0001", "0002", "0003"}));
    EXPECT_EQ(ChecksumProblems(app), QStringList());
    EXPECT_EQ(LifecycleProblems(app), QStringList());
    if (HaveTool(QStringLiteral("xmllint"))) {
        EXPECT_EQ(DtdProblems(app), QStringList());
    }
    EXPECT_EQ(PdfProblems(app), QStringList());

    // The lifecycle the sample promises: 0001 replaces one leaf and appends to another,
    // 0002 deletes one, each next to its cover letter.
    const QList<XmlLeaf> leaves = AllLeaves(app);
    EXPECT_EQ(OperationsOf(leaves, "0001"), (QMap<QString, int>{{"new", 1}, {"replace", 1}, {"append", 1}}));
    EXPECT_EQ(OperationsOf(leaves, "0002"), (QMap<QString, int>{{"new", 1}, {"delete", 1}}));
    // Module 1 of 0000 holds a cover letter and forms (admin block of the regional file).
    const QByteArray regional = testsupport::ReadFile(app + QStringLiteral("/0000/m1/us/us-regional.xml"));
    EXPECT_TRUE(regional.contains("<m1-2-cover-letters>"));
    EXPECT_TRUE(regional.contains("<form form-type="));
}

TEST(GeneratorTest, StudyTaggingFilePointsAtLeavesOfItsSequence)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/us");
    ASSERT_TRUE(Write(SampleUsApplication(), app).isEmpty());
    const QStringList stfs = FilesBelow(app + QStringLiteral("/0003/m5"), QStringLiteral(".xml"));
    // This must be an ASSERT, as first() below needs a list that is not empty.
    ASSERT_EQ(stfs.size(), 1);

    xml::Document doc;
    ASSERT_TRUE(doc.load(stfs.first()));
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("dtd-version")), QStringLiteral("2.2"));
    const QList<xml::Node> contents = doc.documentElement().selectNodes(QStringLiteral("study-document/doc-content"));
    EXPECT_GE(contents.size(), 3);
    QSet<QString> ids;
    // Only the backbone's leaves are collected, because the references checked below must lead to
    // index.xml.
    for (const XmlLeaf& l : LeavesOf(app + QStringLiteral("/0003/index.xml"), "0003")) ids.insert(l.id);
    for (const xml::Node& c : contents) {
        const QString href = c.attribute(QStringLiteral("xlink:href"));
        const qsizetype hash = href.indexOf(u'#');
        ASSERT_GT(hash, 0) << href.toStdString();
        // The reference is relative to the study tagging file deep below m5, so it has to climb
        // back to the sequence folder. It must reach the backbone of 0003 itself and not that of
        // an earlier sequence.
        EXPECT_EQ(Resolve(stfs.first(), href.left(hash)), QDir::cleanPath(app + QStringLiteral("/0003/index.xml")));
        EXPECT_TRUE(ids.contains(href.mid(hash + 1))) << href.toStdString();
        EXPECT_FALSE(c.firstChildElement(QStringLiteral("file-tag")).attribute(QStringLiteral("name")).isEmpty());
    }
}

TEST(GeneratorTest, CommittedSamplesAreCurrentAndValid)
{
    struct Case {
        const char* folder;
        std::function<ApplicationDescription()> make;
    };
    const Case cases[] = {{"samples/us-application", SampleUsApplication}, {"samples/eu-sequence", SampleEuSequence}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString committed = testsupport::SourceDir() + u'/' + QLatin1String(c.folder);
        ASSERT_TRUE(QFileInfo(committed).isDir());
        // The committed files are checked as they stand before they are compared with fresh ones,
        // so damage shows up with its cause and not only as a difference.
        EXPECT_EQ(ChecksumProblems(committed), QStringList());
        EXPECT_EQ(LifecycleProblems(committed), QStringList());
        if (HaveTool(QStringLiteral("xmllint"))) {
            EXPECT_EQ(DtdProblems(committed), QStringList());
        }

        // A fresh generation gives the same files, byte for byte.
        QTemporaryDir tmp;
        // The temporary folder itself takes the place of the sample folder, so the relative paths
        // of both trees line up.
        ASSERT_TRUE(Write(c.make(), tmp.path()).isEmpty());
        const QStringList files = testsupport::ListFilesRecursive(tmp.path());
        // Comparing the lists finds files that exist on one side only; the loop below then
        // compares contents. This holds only while the generator's output depends on nothing but
        // the description. A change to the generator or to a sample description that alters the
        // output means the committed samples must be written again.
        EXPECT_EQ(testsupport::ListFilesRecursive(committed), files);
        for (const QString& f : files)
            EXPECT_EQ(Md5File(committed + u'/' + f), Md5File(tmp.path() + u'/' + f)) << f.toStdString();
    }
}

struct RegionCase {
    const char* region;
    // Used twice: it is given to SmallApplication and is then expected back as the version
    // attribute of the regional file's root element.
    const char* version;
    const char* regionalFile; // relative to the sequence folder
    // Compared with the full element name, so it includes the namespace prefix where the region
    // uses one.
    const char* rootElement;
};

// gtest finds this by argument lookup and prints the region and version of a failing case. Without
// it the struct would be shown as raw bytes.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << ' ' << c.version; }

class GeneratorRegionTest : public ::testing::TestWithParam<RegionCase> { };

TEST_P(GeneratorRegionTest, RegionalFileAndBackboneAreSound)
{
    const RegionCase c = GetParam();
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/app");
    ASSERT_TRUE(Write(SmallApplication(c.region, c.version), app).isEmpty());

    for (const QString& seq : {QStringLiteral("0000"), QStringLiteral("0001")}) {
        const QString regional = app + u'/' + seq + u'/' + QLatin1String(c.regionalFile);
        xml::Document doc;
        ASSERT_TRUE(doc.load(regional)) << regional.toStdString();
        EXPECT_EQ(doc.documentElement().name(), QLatin1String(c.rootElement));
        // The version the parser reads the envelope with.
        const xml::Node root = doc.documentElement();
        // The presence of the attribute decides, not its value: an empty dtd-version fails the
        // comparison below and does not fall back to schema-version.
        const QString version = root.hasAttribute(QStringLiteral("dtd-version"))
            ? root.attribute(QStringLiteral("dtd-version"))
            : root.attribute(QStringLiteral("schema-version"));
        EXPECT_EQ(version, QLatin1String(c.version));
        // RegionalFileOf does not clean its result, so this holds only if the backbone writes the
        // href in plain form, such as "m1/us/us-regional.xml".
        EXPECT_EQ(RegionalFileOf(app + u'/' + seq), QDir::cleanPath(regional));
    }
    EXPECT_EQ(ChecksumProblems(app), QStringList());
    // The jp case leaves out the lifecycle check only; the checks of sequence 0001 at the end of
    // this test still run for it.
    if (QLatin1String(c.region) != QLatin1String("jp")) {
        EXPECT_EQ(LifecycleProblems(app), QStringList());
    }
    if (HaveTool(QStringLiteral("xmllint"))) {
        EXPECT_EQ(DtdProblems(app), QStringList());
    }

    // Sequence 0001 deletes a module-1 document of 0000 and changes two backbone leaves.
    const QByteArray regional1 = testsupport::ReadFile(app + QStringLiteral("/0001/") + QLatin1String(c.regionalFile));
    // A plain text search does not depend on how the region's file names or nests its elements.
    EXPECT_TRUE(regional1.contains("delete")) << regional1.constData();
    // Only the leaves of index.xml go in, so changes made in the regional file cannot make up for
    // one missing in the backbone.
    const QMap<QString, int> ops = OperationsOf(LeavesOf(app + QStringLiteral("/0001/index.xml"), "0001"), "0001");
    EXPECT_EQ(ops.value("replace"), 1);
    EXPECT_EQ(ops.value("append"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, GeneratorRegionTest,
    ::testing::Values(RegionCase{"us", "3.3", "m1/us/us-regional.xml", "fda-regional:fda-regional"},
                      RegionCase{"us", "2.01", "m1/us/us-regional.xml", "fda-regional:fda-regional"},
                      RegionCase{"eu", "1.4", "m1/eu/eu-regional.xml", "eu:eu-backbone"},
                      RegionCase{"eu", "2.0", "m1/eu/eu-regional.xml", "eu:eu-backbone"},
                      RegionCase{"eu", "3.0.1", "m1/eu/eu-regional.xml", "eu:eu-backbone"},
                      RegionCase{"ca", "2.2", "m1/ca/ca-regional.xml", "hcsc:ectd"},
                      RegionCase{"ca", "1.0", "m1/ca/ca-regional.xml", "hcsc:ectd"},
                      RegionCase{"ch", "1.4", "m1/ch/ch-regional.xml", "ch:ch-backbone"},
                      RegionCase{"za", "2.1", "m1/za/za-regional.xml", "mcc:za-backbone"},
                      RegionCase{"gc", "1.1", "m1/gc/gc-regional.xml", "gc:gc-backbone"},
                      RegionCase{"tw", "1.0", "m1/tw/tw-regional.xml", "doh:doh"},
                      RegionCase{"jp", "1.0", "m1/jp/jp-regional-index.xml", "universal"},
                      RegionCase{"th", "1.0", "m1/th/th-regional.xml", "th_ectd"},
                      RegionCase{"au", "3.1", "m1/au/au-regional.xml", "tga_ectd"}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
        // gtest allows only letters, digits and underscores in test names, and they must be unique
        // within the suite. "us" with "2.01" becomes "us_2_01"; region and version are both
        // needed, since some regions occur with several versions.
        return (QLatin1String(info.param.region) + u'_' + QString::fromLatin1(info.param.version).replace(u'.', u'_'))
            .toStdString();
    });

// One way of damaging the output on request. set switches the fault on before writing, and check
// looks at the files afterwards. It also gets the WriteResult, because the generator reports there
// which leaf or folder some faults ended up in.
struct FaultCase {
    const char* name;
    std::function<void(FaultOptions&)> set;
    // Checks the application written with the fault.
    std::function<void(const QString& app, const WriteResult& result)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class GeneratorFaultTest : public ::testing::TestWithParam<FaultCase> { };

TEST_P(GeneratorFaultTest, FaultShowsWhereAsked)
{
    const FaultCase& c = GetParam();
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/app");
    WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    c.set(options.faults);
    // Calls WriteApplication directly and not through Write, because check needs the result. A
    // fault that was asked for is not an error, so the result must still be ok.
    const WriteResult result = WriteApplication(SampleUsApplication(), app, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    c.check(app, result);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GeneratorFaultTest,
    ::testing::Values(
        FaultCase{
            "broken_index", [](FaultOptions& f) { f.brokenIndexSequence = "0001"; },
            [](const QString& app, const WriteResult&) {
                // The neighbouring sequences are loaded too, to show that the fault stays in 0001:
                // load() must fail for that one and succeed for the others.
                for (const QString& seq : {QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0002")}) {
                    xml::Document doc;
                    EXPECT_EQ(doc.load(app + u'/' + seq + QStringLiteral("/index.xml")), seq != QLatin1String("0001"))
                        << seq.toStdString();
                }
                // Only the XML is broken: its MD5 file still matches it.
                EXPECT_EQ(testsupport::ReadFile(app + QStringLiteral("/0001/index-md5.txt")),
                          Md5File(app + QStringLiteral("/0001/index.xml")).toLatin1());
            }},
        FaultCase{"missing_regional", [](FaultOptions& f) { f.missingRegionalSequence = "0002"; },
                  [](const QString& app, const WriteResult&) {
                      EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/0002/m1/us/us-regional.xml")));
                      EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/0001/m1/us/us-regional.xml")));
                      EXPECT_EQ(RegionalFileOf(app + QStringLiteral("/0002")),
                                app + QStringLiteral("/0002/m1/us/us-regional.xml"));
                      // The backbone still names it: the one problem is the missing file.
                      const QStringList problems = ChecksumProblems(app);
                      // There is exactly one entry because AllLeaves does not read a regional file
                      // that is absent. The count is asserted since first() needs an entry.
                      ASSERT_EQ(problems.size(), 1);
                      EXPECT_TRUE(problems.first().startsWith(QLatin1String("0002/")));
                      EXPECT_TRUE(problems.first().endsWith(QLatin1String("missing m1/us/us-regional.xml")));
                  }},
        FaultCase{"http_dtd", [](FaultOptions& f) { f.httpDtdSequence = "0000"; },
                  [](const QString& app, const WriteResult&) {
                      // Group 1 captures the system identifier, the location of the DTD.
                      const QRegularExpression doctype(QStringLiteral("<!DOCTYPE ectd:ectd SYSTEM \"([^\"]+)\""));
                      const QString id0 =
                          doctype
                              .match(QString::fromUtf8(testsupport::ReadFile(app + QStringLiteral("/0000/index.xml"))))
                              .captured(1);
                      const QString id1 =
                          doctype
                              .match(QString::fromUtf8(testsupport::ReadFile(app + QStringLiteral("/0001/index.xml"))))
                              .captured(1);
                      EXPECT_TRUE(id0.startsWith(QLatin1String("http://"))) << id0.toStdString();
                      EXPECT_TRUE(id0.endsWith(QLatin1String("/ich-ectd-3-2.dtd")));
                      // The sequence that was not asked for keeps its relative path to the DTD.
                      EXPECT_EQ(id1, QStringLiteral("util/dtd/ich-ectd-3-2.dtd"));
                      // The local copy that an http identifier falls back on is there.
                      EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/0000/util/dtd/ich-ectd-3-2.dtd")));
                      xml::Document doc;
                      // The document must still load with the http identifier in place.
                      EXPECT_TRUE(doc.load(app + QStringLiteral("/0000/index.xml")));
                  }},
        FaultCase{"wrong_checksum", [](FaultOptions& f) { f.wrongChecksumSequence = "0001"; },
                  [](const QString& app, const WriteResult& result) {
                      ASSERT_TRUE(result.wrongChecksumLeaf.startsWith(QLatin1String("0001/")));
                      // wrongChecksumLeaf has the form "sequence/id" that ChecksumProblems also
                      // builds, so the whole list can be compared. This proves that one leaf is
                      // wrong and that the index-md5.txt files, 0001 included, still match.
                      EXPECT_EQ(ChecksumProblems(app),
                                QStringList({result.wrongChecksumLeaf + QStringLiteral(": checksum")}));
                  }},
        FaultCase{"duplicate_sequence", [](FaultOptions& f) { f.duplicateOfSequence = "0002"; },
                  [](const QString& app, const WriteResult& result) {
                      // The sample uses 0000 to 0003, so the copy lands in 0004 and there are five
                      // folders.
                      EXPECT_EQ(result.duplicateFolder, QStringLiteral("0004"));
                      EXPECT_EQ(SequenceFolders(app).size(), 5);
                      xml::Document a, b;
                      ASSERT_TRUE(a.load(app + QStringLiteral("/0002/m1/us/us-regional.xml")));
                      ASSERT_TRUE(
                          b.load(app + u'/' + result.duplicateFolder + QStringLiteral("/m1/us/us-regional.xml")));
                      // The copy is a duplicate because of what it says inside: the folder is
                      // called 0004, but its regional file still gives the sequence number 0002.
                      const QString path = QStringLiteral(".//sequence-number");
                      EXPECT_EQ(a.documentElement().selectText(path), QStringLiteral("0002"));
                      EXPECT_EQ(b.documentElement().selectText(path), QStringLiteral("0002"));
                      EXPECT_EQ(ChecksumProblems(app), QStringList());
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(GeneratorTest, LargePresetUsesEveryOperationAndBothStudyFileVersions)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/large");
    const int sequences = 24, leaves = 1200;
    ASSERT_TRUE(Write(LargeApplication(sequences, leaves), app).isEmpty());
    EXPECT_EQ(SequenceFolders(app).size(), sequences);

    const QList<XmlLeaf> all = AllLeaves(app);
    QMap<QString, int> ops;
    QMap<QString, int> regionalOps;
    int documentLeaves = 0;
    for (const XmlLeaf& l : all) {
        // As in OperationsOf, these are not documents and do not count towards the number asked
        // for.
        if (l.id.startsWith(QLatin1String("regional-"))) continue;
        ++documentLeaves;
        ++ops[l.operation];
        // index.xml lies directly in the sequence folder, so a container path with "/m1/" in it
        // belongs to a regional file.
        if (l.container.contains(QLatin1String("/m1/"))) ++regionalOps[l.operation];
    }
    EXPECT_EQ(documentLeaves, leaves);
    for (const char* op : {"new", "append", "replace", "delete"}) {
        EXPECT_GT(ops.value(op), 0) << op;
    }
    EXPECT_GT(regionalOps.value("new"), 0);
    // Module 1 must contain some change to an earlier document, but which of the three operations
    // it uses is left open.
    EXPECT_GT(regionalOps.value("replace") + regionalOps.value("append") + regionalOps.value("delete"), 0);

    QSet<QString> stfVersions;
    for (const QString& f : FilesBelow(app, QStringLiteral(".xml"))) {
        if (!QFileInfo(f).fileName().startsWith(QLatin1String("stf-"))) continue;
        xml::Document doc;
        ASSERT_TRUE(doc.load(f)) << f.toStdString();
        stfVersions.insert(doc.documentElement().attribute(QStringLiteral("dtd-version")));
    }
    // Comparing sets demands that both versions occur and that no third one does.
    EXPECT_EQ(stfVersions, (QSet<QString>{"2.2", "1.0"}));
    EXPECT_EQ(ChecksumProblems(app), QStringList());
    EXPECT_EQ(LifecycleProblems(app), QStringList());
    if (HaveTool(QStringLiteral("xmllint"))) {
        EXPECT_EQ(DtdProblems(app), QStringList());
    }
}

TEST(GeneratorTest, PdfCarriesLinksDestinationsAndText)
{
    PdfDocument doc;
    // Parentheses and the backslash delimit or escape text in a PDF string, so they must be
    // escaped when written. The tools below must give the title back unchanged, with a single
    // backslash (doubled here for C++).
    doc.title = QStringLiteral("Summary (draft) of study \\ EX-1");
    doc.lines = {QStringLiteral("Second line")};
    doc.pages = 2;
    doc.date = QStringLiteral("2024-06-30");
    // The names are given out of alphabetical order and refer to pages 1 and 0 of a two-page
    // document.
    doc.destinations = {{QStringLiteral("results"), 1}, {QStringLiteral("methods"), 0}};
    // One link of each kind. The first GoToR link goes to a page and the second to a name: the
    // checks below expect "/D [2 /Fit]" for the one and "/D (tables)" for the other, where the
    // name is used and not the number.
    doc.links = {
        {PdfLinkAnnotation::Action::GoToR, QStringLiteral("../other/a.pdf"), 2, QString(), QStringLiteral("page link")},
        {PdfLinkAnnotation::Action::GoToR, QStringLiteral("b.pdf"), 0, QStringLiteral("tables"),
         QStringLiteral("named link")},
        {PdfLinkAnnotation::Action::Launch, QStringLiteral("c.pdf"), 0, QString(), QStringLiteral("launch link")},
        {PdfLinkAnnotation::Action::Uri, QStringLiteral("https://www.ich.org/"), 0, QString(),
         QStringLiteral("web link")}};
    const QByteArray pdf = BuildPdf(doc);
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(XrefIsExact(pdf));
    EXPECT_EQ(BuildPdf(doc), pdf); // deterministic
    EXPECT_TRUE(pdf.contains("/S /GoToR /F (../other/a.pdf) /D [2 /Fit]"));
    EXPECT_TRUE(pdf.contains("/S /GoToR /F (b.pdf) /D (tables)"));
    EXPECT_TRUE(pdf.contains("/S /Launch /F (c.pdf)"));
    EXPECT_TRUE(pdf.contains("/S /URI /URI (https://www.ich.org/)"));
    EXPECT_EQ(pdf.count("/Subtype /Link"), 4);

    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/doc.pdf");
    ASSERT_TRUE(testsupport::WriteFile(path, pdf));
    if (HaveTool(QStringLiteral("pdfinfo"))) {
        const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {path});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_TRUE(info.err.isEmpty()) << info.err.constData();
        // The padding belongs to the column layout of pdfinfo's output and has to match exactly.
        EXPECT_TRUE(info.out.contains("Pages:           2"));
        EXPECT_TRUE(info.out.contains("Title:           Summary (draft) of study \\ EX-1"));
        const ToolRun dests = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-dests"), path});
        EXPECT_TRUE(dests.out.contains("\"results\""));
        EXPECT_TRUE(dests.out.contains("\"methods\""));
    }
    if (HaveTool(QStringLiteral("pdftotext"))) {
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(text.out.contains("Summary (draft) of study \\ EX-1"));
        // The label of a link must be real text on the page, not just part of the annotation.
        EXPECT_TRUE(text.out.contains("named link"));
    }
}

TEST(GeneratorTest, RefusesUnsoundDescriptions)
{
    struct Case {
        const char* name;
        std::function<void(ApplicationDescription&)> change;
    };
    // Each change breaks the sample description in one way. The changes address sequences and
    // leaves by position, so reordering the sample may make a case test something else:
    // sequences[1] is 0001, and the leaf at index 1 there is one that modifies another.
    const Case cases[] = {
        {"unknown region", [](ApplicationDescription& a) { a.region = "xx"; }},
        {"sequence number not four digits", [](ApplicationDescription& a) { a.sequences[1].number = "12"; }},
        {"sequence described twice", [](ApplicationDescription& a) { a.sequences[2].number = "0001"; }},
        {"modifies an unknown leaf",
         [](ApplicationDescription& a) { a.sequences[1].leaves[1].modifiedId = "no-such-leaf"; }},
        {"modifies a leaf of its own sequence",
         [](ApplicationDescription& a) {
             // The ID and the sequence are both set, so the reference points from 0001 into 0001
             // itself, where LifecycleProblems demands an earlier sequence.
             a.sequences[1].leaves[1].modifiedId = "m1-cover-0001";
             a.sequences[1].leaves[1].modifiedSequence = "0001";
         }},
        {"section the DTD does not allow there",
         [](ApplicationDescription& a) {
             // In the ICH DTD m3-quality is a sibling of the module 2 element and not its child.
             a.sequences[0].leaves[4].section = "m2-common-technical-document-summaries/m3-quality";
         }},
        {"link to a deleted document",
         [](ApplicationDescription& a) {
             // The target is a delete leaf, which carries no file that a link could open.
             PdfLink l;
             l.target = "m4-tox-rdt-delete";
             a.sequences[2].leaves[0].links = {l};
         }},
        {"leaf ID twice in a sequence",
         [](ApplicationDescription& a) { a.sequences[0].leaves[2].id = "m1-cover-0000"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh description for each case, so that the changes do not add up and a refusal comes
        // from the one under test.
        ApplicationDescription app = SampleUsApplication();
        c.change(app);
        QTemporaryDir tmp;
        WriteOptions o;
        o.dtdDir = testsupport::DtdDir();
        // Write is not used here, because it would record the expected refusal as a test failure.
        const WriteResult r = WriteApplication(app, tmp.path() + QStringLiteral("/app"), o);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }

    // An existing sequence folder is kept unless replacing is asked for.
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/app");
    // The file stands for earlier content: 0000 is also the first sequence of the sample, so the
    // folders collide.
    ASSERT_TRUE(testsupport::WriteFile(app + QStringLiteral("/0000/keep.txt"), "x"));
    WriteOptions o;
    o.dtdDir = testsupport::DtdDir();
    EXPECT_FALSE(WriteApplication(SampleUsApplication(), app, o).ok);
    EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/0000/keep.txt")));
    o.replaceExisting = true;
    // The folder is replaced as a whole and not merged with the new files, which is why keep.txt
    // must be gone afterwards.
    EXPECT_TRUE(WriteApplication(SampleUsApplication(), app, o).ok);
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/0000/keep.txt")));
}
