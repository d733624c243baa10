// Hostile and broken applications, each opened through the real readers in a child process: the
// open finishes (no crash, no hang), stays within a loose memory bound, reads nothing outside
// the application (no file, no network: a loopback listener sees no connection) and tells the
// user in the warning list where something was refused.

#include "OpenThroughReaders.h"

#include "common/FileKinds.h"
#include "foundation/Xml.h"
#include "foundation/Zip.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using testsupport::ScopedEnv;

namespace {

// A TCP listener on 127.0.0.1 that only notes whether anyone connected.
class LoopbackListener {
public:
    // Port 0 asks the kernel for a free port, and getsockname reads back which one it chose. When
    // a step fails the constructor returns early and port() stays 0, so a user has to check the
    // port before trusting contacted(); SetUp of the fixture does that.
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~LoopbackListener()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    int port() const { return m_port; }
    // Whether a connection waits (or arrives within `ms`).
    bool contacted(int ms = 200) const
    {
        // A listening socket turns readable as soon as a finished handshake sits in its queue, so
        // no accept is needed and the question can be asked again. A connection made earlier is
        // still queued when the test asks; the wait covers one that arrives late.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The second field of statm is the resident set in pages. With 4096-byte pages the factor is 4, so
// 2500 pages give 10000 KiB. A file that cannot be opened gives 0, which makes the later memory
// comparison stricter, not looser.
long currentRssKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

QByteArray readAll(const QString& file) { return testsupport::ReadFile(file); }
// ASSERT_TRUE leaves just this helper, not its caller. The failure is still recorded, and the test
// body picks it up with HasFatalFailure after the row has run.
void writeAll(const QString& file, const QByteArray& bytes) { ASSERT_TRUE(testsupport::WriteFile(file, bytes)); }

// What each row gets: the generated application (two US sequences "0000" and "0001"), a folder
// beside it standing for "outside", and the listener's port.
struct Setting {
    QString app; // the application folder
    QString outside; // a folder outside it holding "secret.txt" and "evil.dtd"
    // Written into the entity URLs of the network rows, so that a fetch would arrive at the
    // fixture's own listener.
    int port = 0;
    QString index0() const { return app + QStringLiteral("/0000/index.xml"); }
    QString regional0() const { return app + QStringLiteral("/0000/m1/us/us-regional.xml"); }
};

// Swaps everything from "<!DOCTYPE" up to and including the first '>'. For `<!DOCTYPE r SYSTEM
// "d">` the end lies 22 bytes after the start, so 23 bytes go. The declaration being replaced must
// therefore hold no internal subset: a second call on the same file would stop at the first '>'
// inside the subset and leave the rest behind.
void replaceDoctype(const QString& file, const QByteArray& doctype)
{
    QByteArray text = readAll(file);
    const qsizetype at = text.indexOf("<!DOCTYPE");
    ASSERT_GE(at, 0);
    const qsizetype end = text.indexOf('>', at);
    text.replace(at, end - at + 1, doctype);
    writeAll(file, text);
}

// Where the first document leaf of a backbone starts (the module-1 leaf names the regional file).
qsizetype firstDocumentLeaf(const QByteArray& text) { return text.indexOf("<leaf ", text.indexOf("<m2")); }

// Puts `content` at the start of the first document leaf's title.
void intoFirstTitle(const QString& file, const QByteArray& content)
{
    QByteArray text = readAll(file);
    // The search starts at the first document leaf, which leaves the title of the module-1 leaf
    // alone.
    const qsizetype at = text.indexOf("<title>", firstDocumentLeaf(text));
    ASSERT_GE(at, 0);
    // Seven bytes is the length of "<title>", so the content lands before the existing title text.
    // It goes in unescaped, which keeps entity references and tags live for the parser.
    text.insert(at + 7, content);
    writeAll(file, text);
}

// Places `inside` just before the closing tag of the root element.
void beforeRootEnd(const QString& file, const QByteArray& inside)
{
    QByteArray text = readAll(file);
    // The last "</" of a well-formed document belongs to the root, provided no trailing comment
    // holds one. What is inserted becomes the root's last content.
    const qsizetype at = text.lastIndexOf("</");
    ASSERT_GE(at, 0);
    text.insert(at, inside);
    writeAll(file, text);
}

// Selects the branch of the switch in the test body. The generated application has two sequences,
// so "both read" is checked as a count of 2 and a lost sequence as a count of 1. The checks on
// crash, memory, network and leaked text run before the switch and hold for every value, Finished
// included.
enum class Outcome {
    Read, // both sequences read, no warning needed
    DtdRefused, // both read, a warning tells the DTD check was refused or skipped
    SequenceLost, // the broken sequence is left out, with a warning naming it
    Warned, // both read, some warning given
    Finished, // the open finishes (with or without warnings), nothing else asserted
};

// `make` damages the application on disk before the child opens it, `outcome` picks the count
// checks, and `name` ends up in the gtest name, so it must be unique and use letters, digits and
// underscores only.
struct Row {
    const char* name;
    std::function<void(const Setting&)> make;
    Outcome outcome;
    const char* warningHas = ""; // text the warnings must hold
};

// GoogleTest finds this overload through the namespace of Row and prints the name when a row
// fails; without it the raw bytes of the struct would be printed.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// ` a0="x" a1="x" ...`
QByteArray attributes(int n)
{
    QByteArray attrs;
    // Numbered names keep the element well formed, since XML forbids two attributes of one name. A
    // repeated name would get the file refused for that reason and the count would never be
    // tested.
    for (int i = 0; i < n; ++i) attrs += " a" + QByteArray::number(i) + "=\"x\"";
    return attrs;
}

// ` a0 CDATA 'x' a1 CDATA 'x' ...`: attributes given a default value in an attribute list.
QByteArray attributeDefaults(int n)
{
    QByteArray list;
    // Single quotes let the list also stand inside a double-quoted entity value, which the
    // parameter entity row relies on.
    for (int i = 0; i < n; ++i) list += " a" + QByteArray::number(i) + " CDATA 'x'";
    return list;
}

// Re-encodes a UTF-8 document and rewrites the encoding in its XML declaration to match, so that
// bytes and declaration agree. The code units are copied in the host's byte order, which fits the
// FF FE mark on a little-endian machine.
QByteArray utf16(const QByteArray& utf8, bool bom)
{
    QString text = QString::fromUtf8(utf8);
    text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    QByteArray out;
    if (bom) out.append("\xff\xfe", 2);
    // size() counts 16-bit code units, hence the doubling: '<' becomes the two bytes 3C 00 on a
    // little-endian host.
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// Each row changes its own freshly generated application, so rows neither depend on their order
// nor see each other's damage. A failed ASSERT inside a lambda ends that lambda alone; the test
// body then stops before opening anything.
const Row kRows[] = {
    {"doctype_relative_to_dev_zero",
     [](const Setting& s) {
         // The steps up only have to reach the root: ".." at the root stays there, so surplus
         // steps do no harm. From a folder four levels deep, four of the ten would do. Reading the
         // device never reaches an end, so the refusal has to come before the read.
         replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"../../../../../../../../../../dev/zero\">");
     },
     Outcome::DtdRefused, "outside"},
    {"doctype_absolute_dev_zero",
     [](const Setting& s) { replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"/dev/zero\">"); },
     Outcome::DtdRefused, "outside"},
    {"doctype_etc_passwd",
     [](const Setting& s) { replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"/etc/passwd\">"); },
     Outcome::DtdRefused, "outside"},
    {"doctype_outside_path",
     [](const Setting& s) { replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"../../outside/evil.dtd\">"); },
     Outcome::DtdRefused, "outside"},
    {"doctype_fifo_in_util_dtd",
     [](const Setting& s) {
         // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A
         // reader that opened the DTD before looking at the kind of file would hang.
         ASSERT_EQ(::mkfifo(QFile::encodeName(s.app + "/0000/util/dtd/fifo.dtd").constData(), 0644), 0);
         replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/fifo.dtd\">");
     },
     Outcome::DtdRefused, "pipe"},
    {"doctype_link_to_device_in_util_dtd",
     [](const Setting& s) {
         // The path as written stays inside util/dtd, so its text alone shows nothing wrong; only
         // the link's target is the endless device.
         ASSERT_TRUE(QFile::link("/dev/zero", s.app + "/0000/util/dtd/zero.dtd"));
         replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/zero.dtd\">");
     },
     Outcome::DtdRefused, "DTD"},
    {"doctype_link_to_outside_dtd",
     [](const Setting& s) {
         // Here the target is an ordinary, readable DTD. The expected "outside" warning therefore
         // shows that the place is judged after following the link.
         ASSERT_TRUE(QFile::link(s.outside + "/evil.dtd", s.app + "/0000/util/dtd/evil.dtd"));
         replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/evil.dtd\">");
     },
     Outcome::DtdRefused, "outside"},
    {"dtd_that_cannot_be_read",
     [](const Setting& s) { replaceDoctype(s.index0(), "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/missing.dtd\">"); },
     Outcome::DtdRefused, "cannot be read"},
    {"billion_laughs",
     [](const Setting& s) {
         QByteArray d = "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [\n<!ENTITY l0 \"lol\">\n";
         // Each level names the one below ten times: l1 expands to ten times "lol", 30 characters,
         // and l9 to a billion times, three billion characters, from a few hundred bytes of
         // declarations.
         for (int i = 1; i <= 9; ++i)
             d += QStringLiteral("<!ENTITY l%1 \"%2\">\n")
                      .arg(i)
                      .arg(QString(QStringLiteral("&l%1;").arg(i - 1)).repeated(10))
                      .toUtf8();
         d += "]>";
         replaceDoctype(s.index0(), d);
         intoFirstTitle(s.index0(), "&l9;");
     },
     Outcome::SequenceLost, "0000"},
    {"quadratic_blowup",
     [](const Setting& s) {
         replaceDoctype(s.index0(),
                        "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [\n<!ENTITY big \""
                            + QByteArray(50000, 'a') + "\">]>");
         // One level of entities is enough here: 5000 references to 50000 characters make 250
         // million, so a limit on nesting depth alone would not stop it.
         intoFirstTitle(s.index0(), QByteArray("&big;").repeated(5000));
     },
     Outcome::SequenceLost, "0000"},
    {"xxe_to_a_file",
     [](const Setting& s) {
         // The file exists and is readable, so a parser that resolved the entity would put its
         // text into a title, where the test looks for "SECRET". Whether the sequence is kept or
         // dropped is left open.
         replaceDoctype(s.index0(),
                        "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [<!ENTITY x SYSTEM \"file://"
                            + QFile::encodeName(s.outside) + "/secret.txt\">]>");
         intoFirstTitle(s.index0(), "&x;");
     },
     Outcome::Finished},
    {"xxe_to_loopback",
     [](const Setting& s) {
         replaceDoctype(
             s.index0(),
             QStringLiteral(
                 "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [<!ENTITY x SYSTEM \"http://127.0.0.1:%1/x\">]>")
                 .arg(s.port)
                 .toUtf8());
         // The reference in the title forces a use of the entity; a declaration alone might never
         // be resolved. A fetch would show up as a connection on the listener.
         intoFirstTitle(s.index0(), "&x;");
     },
     Outcome::Finished},
    {"external_parameter_entities",
     [](const Setting& s) {
         // QString::arg knows no escape for a percent sign, so "%%" stands in for it and is turned
         // into "%" once the port has been filled in. The parser then sees `<!ENTITY % net ...>
         // %net;`, which asks for the external subset while the DOCTYPE is still being read.
         replaceDoctype(s.index0(),
                        QStringLiteral("<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [\n"
                                       "<!ENTITY %% net SYSTEM \"http://127.0.0.1:%1/p.dtd\"> %%net;\n"
                                       "<!ENTITY %% file SYSTEM \"../../outside/evil.dtd\"> %%file;\n]>")
                            .arg(s.port)
                            .replace(QStringLiteral("%%"), QStringLiteral("%"))
                            .toUtf8());
         // `leak` is declared in evil.dtd and nowhere in the document, so it can only expand to
         // "SECRET-LEAK" if the outside file was read.
         intoFirstTitle(s.index0(), "&leak;");
     },
     Outcome::Finished},
    {"xinclude",
     [](const Setting& s) {
         // With parse="text" an XInclude processor would replace this element by the file's text,
         // right inside a title that the test inspects. No DOCTYPE change is involved.
         intoFirstTitle(s.index0(),
                        "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"file://"
                            + QFile::encodeName(s.outside) + "/secret.txt\" parse=\"text\"/>");
     },
     Outcome::Finished},
    {"invalid_utf8", [](const Setting& s) { intoFirstTitle(s.index0(), "bad \xff\xfe\xc3\x28 bytes"); },
     Outcome::SequenceLost, "0000"},
    {"utf16_with_bom", [](const Setting& s) { writeAll(s.index0(), utf16(readAll(s.index0()), true)); }, Outcome::Read},
    {"utf16_without_bom", [](const Setting& s) { writeAll(s.index0(), utf16(readAll(s.index0()), false)); },
     Outcome::Finished},
    {"nesting_10000_deep",
     [](const Setting& s) {
         // All opening tags come first and then as many closing ones, so the document stays well
         // formed while the depth grows by 10000.
         beforeRootEnd(s.index0(), QByteArray("<a>").repeated(10000) + QByteArray("</a>").repeated(10000));
     },
     Outcome::SequenceLost, "0000"},
    {"two_million_empty_siblings",
     [](const Setting& s) { beforeRootEnd(s.index0(), QByteArray("<x/>").repeated(2000000)); }, Outcome::SequenceLost,
     "more than 300000 elements"},
    {"two_million_empty_siblings_in_a_section",
     [](const Setting& s) {
         QByteArray text = readAll(s.index0());
         const qsizetype at = firstDocumentLeaf(text);
         ASSERT_GE(at, 0);
         // Same load as the row before, placed ahead of the first leaf inside module 2 and not
         // under the root, so the limit has to hold at that depth as well.
         text.insert(at, QByteArray("<x/>").repeated(2000000));
         writeAll(s.index0(), text);
     },
     Outcome::SequenceLost, "more than 300000 elements"},
    {"hundred_fifty_thousand_attributes_on_a_leaf",
     [](const Setting& s) {
         QByteArray text = readAll(s.index0());
         const qsizetype at = firstDocumentLeaf(text);
         ASSERT_GE(at, 0);
         // Five bytes on is the blank right after "<leaf". Every generated attribute starts with
         // its own blank, so the tag stays well formed.
         text.insert(at + 5, attributes(150000));
         writeAll(s.index0(), text);
     },
     Outcome::SequenceLost, "more than 256 attributes"},
    {"attributes_on_the_regional_root",
     [](const Setting& s) {
         QByteArray text = readAll(s.regional0());
         // Steps over the XML declaration, comments and the DOCTYPE, which start with "<?" or
         // "<!"; the first other '<' opens the root element.
         qsizetype at = text.indexOf('<');
         while (at >= 0 && (text[at + 1] == '?' || text[at + 1] == '!')) at = text.indexOf('<', at + 1);
         // The first blank after the root's '<' ends its name, which needs a root that carries
         // something after the name. If no blank is found the result is -1 and the assertion stops
         // the row.
         const qsizetype name = text.indexOf(' ', at);
         ASSERT_GT(name, at);
         text.insert(name, attributes(60000));
         writeAll(s.regional0(), text);
     },
     Outcome::Warned, "more than 256 attributes"},
    {"attribute_defaults_in_the_internal_subset",
     [](const Setting& s) {
         // Nothing is written on the leaves themselves. A parser that applies defaults would add
         // 5000 attributes to every leaf, so ten leaves would carry 50000, which a count over the
         // document text cannot see.
         replaceDoctype(s.index0(),
                        "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [<!ATTLIST leaf"
                            + attributeDefaults(5000) + ">]>");
     },
     Outcome::SequenceLost, "default value"},
    {"attribute_defaults_through_a_parameter_entity",
     [](const Setting& s) {
         // The attribute list is plain entity text until %d; is expanded, so a search of the
         // subset for a direct declaration on leaf would have to look inside entity values too.
         // The same warning is expected as for the direct form.
         replaceDoctype(s.index0(),
                        "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [<!ENTITY % d \"<!ATTLIST leaf"
                            + attributeDefaults(5000) + ">\"> %d;]>");
     },
     Outcome::SequenceLost, "default value"},
    {"attributes_in_an_entity_text",
     [](const Setting& s) {
         // attributes() writes double quotes, which would end the double-quoted entity value
         // early, so they become single quotes. The oversized element first comes into being when
         // &e; is expanded in the title.
         replaceDoctype(s.index0(),
                        "<!DOCTYPE ectd:ectd SYSTEM \"util/dtd/ich-ectd-3-2.dtd\" [<!ENTITY e \"<x"
                            + attributes(60000).replace('"', '\'') + "/>\">]>");
         intoFirstTitle(s.index0(), "&e;");
     },
     Outcome::SequenceLost, "more than 256 attributes"},
    {"modified_file_cycle",
     [](const Setting& s) {
         // Each sequence's first leaf replaces the other's.
         for (const char* seq : {"0000", "0001"}) {
             const QString file = s.app + "/" + seq + "/index.xml";
             QByteArray text = readAll(file);
             static const QRegularExpression leaf(QStringLiteral("<leaf [^>]*>"));
             const auto m =
                 leaf.match(QString::fromUtf8(text), QString::fromUtf8(text.left(firstDocumentLeaf(text))).size());
             ASSERT_TRUE(m.hasMatch());
             const QString other = QString::fromLatin1(seq) == "0000" ? "0001" : "0000";
             QString tag = m.captured(0);
             tag.replace(QRegularExpression(QStringLiteral("operation=\"[a-z]+\"")),
                         QStringLiteral("operation=\"replace\""));
             // In 0000 this gives "../0001/index.xml#dup1" and in 0001 "../0000/index.xml#dup0".
             tag.replace(QStringLiteral("<leaf "),
                         QStringLiteral("<leaf modified-file=\"../%1/index.xml#%2\" ")
                             .arg(other, QString::fromLatin1(seq) == "0000" ? "dup1" : "dup0"));
             // The last digit of the sequence makes the ID, dup0 or dup1, which is what the other
             // sequence refers to. That closes the loop: following modified-file from either leaf
             // leads back to it.
             tag.replace(QRegularExpression(QStringLiteral("ID=\"[^\"]*\"")),
                         QStringLiteral("ID=\"dup%1\"").arg(QLatin1Char(seq[3])));
             text.replace(m.capturedStart(0), m.capturedLength(0), tag.toUtf8());
             writeAll(file, text);
         }
     },
     Outcome::Finished},
    {"duplicate_leaf_ids",
     [](const Setting& s) {
         QByteArray text = readAll(s.index0());
         const qsizetype at = firstDocumentLeaf(text);
         // Seven is the length of "</leaf>". If the tag is not found, -1 + 7 gives 6, which is not
         // past the start of the leaf, and the assertion below stops the row.
         const qsizetype end = text.indexOf("</leaf>", at) + 7;
         ASSERT_GT(end, at);
         const QByteArray leaf = text.mid(at, end - at);
         // Together with the original this makes three neighbouring leaves with one and the same
         // ID.
         text.insert(end, leaf + leaf);
         writeAll(s.index0(), text);
     },
     Outcome::Finished},
    {"duplicate_sequence_numbers",
     [](const Setting& s) {
         ASSERT_TRUE(QDir().mkpath(s.app + "/0001-copy"));
         for (QDirIterator it(s.app + "/0001", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
             const QString f = it.next();
             // Cuts off the application path and the five characters of "/0001":
             // app/0001/index.xml leaves "/index.xml" and is copied to app/0001-copy/index.xml.
             // QFile::copy creates no folders, so the parent is made first.
             const QString to = s.app + "/0001-copy" + f.mid(s.app.size() + 5);
             QDir().mkpath(QFileInfo(to).absolutePath());
             QFile::copy(f, to);
         }
     },
     Outcome::Finished},
    {"regional_file_links_to_a_device",
     [](const Setting& s) {
         // A link or FIFO cannot be created over an existing name, so the real file has to go
         // first.
         QFile::remove(s.regional0());
         ASSERT_TRUE(QFile::link("/dev/zero", s.regional0()));
     },
     Outcome::Warned, "regional"},
    {"regional_file_is_a_fifo",
     [](const Setting& s) {
         QFile::remove(s.regional0());
         ASSERT_EQ(::mkfifo(QFile::encodeName(s.regional0()).constData(), 0644), 0);
     },
     Outcome::Warned, "regional"},
    {"index_links_to_etc_passwd",
     [](const Setting& s) {
         // The target is a regular file that can be read, so neither its kind nor its permissions
         // give it away. The sequence must be dropped, and no title may hold "root:x".
         QFile::remove(s.index0());
         ASSERT_TRUE(QFile::link("/etc/passwd", s.index0()));
     },
     Outcome::SequenceLost, "0000"},
};

// GoogleTest builds a new fixture object for each row, so every row starts with its own temporary
// folder, its own listener and an unchanged application.
class HostileApplication : public ::testing::TestWithParam<Row> {
protected:
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir tmp;
    LoopbackListener listener;
    Setting s;

    void SetUp() override
    {
        // Without a port nobody could connect, and the network check would pass without having
        // tested anything.
        ASSERT_GT(listener.port(), 0);
        s.app = tmp.filePath("app");
        s.outside = tmp.filePath("outside");
        s.port = listener.port();
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), s.app, options).ok);
        // Holds both markers that the test searches for in the titles, "SECRET" and "root:x".
        writeAll(s.outside + "/secret.txt", "SECRET-OUTSIDE root:x:0:0");
        writeAll(s.outside + "/evil.dtd", "<!ENTITY leak \"SECRET-LEAK\">");
    }
};

} // namespace

TEST_P(HostileApplication, OpensWithinBoundsAndReadsNothingOutside)
{
    const Row& row = GetParam();
    row.make(s);
    // An assertion that fails inside the row returns from the lambda or helper only, so the test
    // has to ask for itself; otherwise it would go on with a half-prepared application.
    if (HasFatalFailure()) return;
    const QByteArray outsideBefore = readAll(s.outside + "/secret.txt");

    // Taken right before the child starts, so the bound applies to the growth over this process's
    // own size. The bound of 600 * 1024 KiB is 600 MiB: starting from 100 MiB, a peak below 700
    // MiB passes.
    const long before = currentRssKiB();
    const fuzzopen::ChildOutcome r = fuzzopen::RunOpenInChild(s.app, 300);
    ASSERT_EQ(r.kind, fuzzopen::ChildOutcome::Finished) << "signal " << r.signal << " after " << r.seconds << " s";
    // Loose bounds: the open ends, and its memory stays far below what the blow-ups reached.
    EXPECT_LT(r.maxRssKiB - before, 600L * 1024) << "peak " << r.maxRssKiB / 1024 << " MB";
    EXPECT_FALSE(listener.contacted()) << "the open reached the network";
    EXPECT_EQ(readAll(s.outside + "/secret.txt"), outsideBefore);
    const QString titles = r.open.titles.join(QLatin1Char('\n'));
    // Matters most for the Finished rows, which may keep the sequence: reading it is allowed,
    // showing text from an outside file is not.
    EXPECT_FALSE(titles.contains("SECRET")) << "a title holds an outside file's text";
    EXPECT_FALSE(titles.contains("root:x")) << "a title holds an outside file's text";
    const QString warnings = r.open.warnings.join(QLatin1Char('\n'));
    switch (row.outcome) {
    case Outcome::Read:
        EXPECT_EQ(r.open.sequences, 2) << warnings.toStdString();
        break;
    case Outcome::DtdRefused:
        EXPECT_EQ(r.open.sequences, 2) << warnings.toStdString();
        EXPECT_TRUE(warnings.contains("DTD check")) << warnings.toStdString();
        break;
    case Outcome::SequenceLost:
        // Exactly one: the damaged sequence must be gone, and the healthy one must not be lost
        // along with it.
        EXPECT_EQ(r.open.sequences, 1) << warnings.toStdString();
        EXPECT_FALSE(warnings.isEmpty());
        break;
    case Outcome::Warned:
        EXPECT_EQ(r.open.sequences, 2) << warnings.toStdString();
        EXPECT_FALSE(warnings.isEmpty());
        break;
    case Outcome::Finished:
        break;
    }
    // Runs after the switch for every outcome. The warnings are joined first, so the expected text
    // may stand in any one of them.
    EXPECT_TRUE(warnings.contains(QString::fromUtf8(row.warningHas))) << warnings.toStdString();
}

// The row's name becomes the last part of the test name, so a single case such as billion_laughs
// can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Rows, HostileApplication, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An open that runs out of memory and threads half-way is reported in the warning list and ends
// cleanly, with what was read until then.
TEST(HostileApplicationMemory, OpenThatRunsOutOfMemoryEndsWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir tmp;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(30, 6000), tmp.filePath("app"), options).ok);
    // A run without a limit as the control: all 30 sequences are readable, so fewer in the second
    // run can only be put down to the limit.
    const fuzzopen::ChildOutcome free = fuzzopen::RunOpenInChild(tmp.filePath("app"), 300);
    ASSERT_EQ(free.kind, fuzzopen::ChildOutcome::Finished);
    ASSERT_EQ(free.open.sequences, 30);
    const fuzzopen::ChildOutcome limited = fuzzopen::RunOpenInChild(tmp.filePath("app"), 300, qint64(4) * 1024 * 1024);
    ASSERT_EQ(limited.kind, fuzzopen::ChildOutcome::Finished) << "signal " << limited.signal;
    // Depends on the limit really being reached. If the readers come to need less memory, all 30
    // sequences fit and this fails; then the application must grow or the limit shrink.
    EXPECT_LT(limited.open.sequences, 30);
    const QString warnings = limited.open.warnings.join('\n');
    EXPECT_TRUE(warnings.contains("memory") || warnings.contains("could not be read completely"))
        << warnings.toStdString();
}

// Every application the fuzzing harness ever crashed or hung on (tests/data/fuzz, each with the
// MUTATION.txt that made it) now opens to the end.
TEST(FuzzFindings, EveryKeptFindingOpensToTheEnd)
{
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    const QDir findings(testsupport::SourceDir() + "/tests/data/fuzz");
    const QStringList folders = findings.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // With no folders the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(folders.isEmpty());
    for (const QString& name : folders) {
        const fuzzopen::ChildOutcome r = fuzzopen::RunOpenInChild(findings.filePath(name), 120);
        // EXPECT and not ASSERT, so one bad folder does not keep the later ones from being tried.
        EXPECT_EQ(r.kind, fuzzopen::ChildOutcome::Finished) << name.toStdString() << ": signal " << r.signal;
    }
}
