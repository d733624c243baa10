/*
 * Builds small eCTD applications in which one feature is blown up to a chosen size, giving input
 * for trying out how readers of such folders scale. ScaleCases() lists the cases by name with a
 * default size, and WriteScaleCase() turns one name and size into files. It first has
 * WriteApplication() write an ordinary application of one or two sequences, then uses a Patcher to
 * splice generated XML into those files or to overwrite them. The two functions are tied only by
 * the case names, which must match exactly. The first failure ends the work, puts its reason in
 * the caller's error string and leaves what was already written in place.
 */
#include "ScaleCases.h"

#include "EctdGenerator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace ectdgen {

namespace {

const QString kQosSection = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
const QString kIntroSection = QStringLiteral("m2-common-technical-document-summaries/m2-2-introduction");

LeafDescription NewLeaf(const QString& id, const QString& section, const QString& title)
{
    LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = title;
    return l;
}

// A small application of `sequences` sequences, one new leaf each.
ApplicationDescription Base(const QString& region, const QString& version, int sequences)
{
    ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    // Only the Japanese application is given a number here; for other regions the description
    // keeps its default.
    if (region == QLatin1String("jp")) app.applicationNumber = QStringLiteral("JP-0001");
    for (int s = 0; s < sequences; ++s) {
        SequenceDescription seq;
        // Pads to four digits, so 1 gives "0001". The patches address files by the literal folders
        // "0000/" and "0001/", so this format must stay in step with them.
        seq.number = QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
        // The zero before the month is fixed text, which gives valid dates for up to nine
        // sequences: s = 1 gives 2024-02-15.
        seq.date = QStringLiteral("2024-0%1-15").arg(s + 1);
        // The first sequence's leaf goes to a different section from the later ones, and its ID
        // carries the sequence number, so IDs do not repeat across sequences.
        seq.leaves = {NewLeaf(QStringLiteral("base-%1").arg(seq.number), s == 0 ? kQosSection : kIntroSection,
                              QStringLiteral("Document of %1").arg(seq.number))};
        app.sequences.append(seq);
    }
    return app;
}

QString EscapeAttribute(QString t)
{
    // The ampersand must go first. Replaced later, it would also hit the entities just made,
    // turning "<" into "&amp;lt;" instead of "&lt;". Line breaks pass through unchanged, which the
    // title-line-breaks case relies on.
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    t.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return t;
}

// Edits files below one folder, with paths given relative to it. Its bool methods return false
// through fail(), so calls can be chained with && and the first reason is the one kept. The error
// pointer is not owned, may be null and must outlive the object.
class Patcher {
public:
    Patcher(const QString& folder, QString* error) : m_folder(folder), m_error(error) { }

    // Inserts `text` before the last occurrence of `marker` (or after the first with `after`).
    bool insert(const QString& file, const QString& marker, const QString& text, bool after = false)
    {
        QFile f(m_folder + u'/' + file);
        if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + f.fileName());
        QString x = QString::fromUtf8(f.readAll());
        f.close();
        // Searching from the end finds the root's closing tag, so new content lands as the root's
        // last child. Searching from the start finds the root's opening tag, where attributes can
        // be added.
        const qsizetype at = after ? x.indexOf(marker) : x.lastIndexOf(marker);
        if (at < 0) return fail(QStringLiteral("%1 holds no %2").arg(file, marker));
        x.insert(after ? at + marker.size() : at, text);
        return write(file, x.toUtf8());
    }
    bool write(const QString& file, const QByteArray& bytes)
    {
        const QString path = m_folder + u'/' + file;
        // Creates missing folders first, since a case may write into one the application did not
        // need, such as 0000/m5. The path always holds a slash because one was just added after
        // the folder.
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile f(path);
        // Truncates, so an existing file is replaced whole; a short write counts as a failure too.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write ") + path);
        return true;
    }
    // The DTD file that a sequence's index.xml names.
    QString backboneDtd(const QString& sequence)
    {
        QFile f(m_folder + u'/' + sequence + QStringLiteral("/index.xml"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Only the first 4096 bytes are searched, so the DOCTYPE must lie within them. An
        // unreadable file or a missing match gives an empty string without setting the error; the
        // caller has to report it.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<!DOCTYPE [^ ]+ SYSTEM \"([^\"]+)\""))
                                              .match(QString::fromUtf8(f.read(4096)));
        // The system identifier is relative to index.xml, so the sequence folder is put in front:
        // "util/a.dtd" in 0001 becomes "0001/util/a.dtd", a path write() accepts.
        return m.hasMatch() ? sequence + u'/' + m.captured(1) : QString();
    }
    // Always returns false, so a caller can record the reason and return in one statement.
    bool fail(const QString& why)
    {
        if (m_error) *m_error = why;
        return false;
    }

private:
    QString m_folder;
    QString* m_error;
};

// A backbone module of its own, appended to the backbone root: `body` inside the element path.
QString Module(const QStringList& path, const QString& body)
{
    QString x;
    for (const QString& p : path) x += u'<' + p + u'>';
    x += body;
    // Closes the elements in reverse order. An entry of the path may carry attributes after a
    // space; the opening tag takes it whole, while the closing tag takes only the first word.
    for (auto it = path.crbegin(); it != path.crend(); ++it) x += QStringLiteral("</") + it->section(u' ', 0, 0) + u'>';
    return x + u'\n';
}

// Builds one leaf element as text. The href, modified-file and title are escaped here, but the ID
// and operation go in as they are and must hold no markup characters. An empty `modified` omits
// the modified-file attribute, as a new leaf needs.
QString ChainLeaf(const QString& id, const QString& op, const QString& modified, const QString& title,
                  const QString& href = QStringLiteral("m3/32-body-data/document.pdf"))
{
    QString x = QStringLiteral("<leaf ID=\"%1\" operation=\"%2\" xlink:type=\"simple\" xlink:href=\"%3\"")
                    .arg(id, op, EscapeAttribute(href));
    if (!modified.isEmpty()) x += QStringLiteral(" modified-file=\"%1\"").arg(EscapeAttribute(modified));
    return x + QStringLiteral("><title>%1</title></leaf>\n").arg(EscapeAttribute(title));
}

QString NamespaceDeclarations(int n)
{
    QString x;
    // One declaration takes 16 characters plus the number twice, so 28 covers numbers of up to six
    // digits and the string need not be reallocated while it grows.
    x.reserve(qsizetype(n) * 28);
    for (int i = 0; i < n; ++i) x += QStringLiteral(" xmlns:p%1=\"urn:p%1\"").arg(i);
    return x;
}

} // namespace

namespace {

// Fills one table entry. `studyFile` is a path relative to the case's folder and stays empty for
// cases without a study file.
ScaleCase Case(const QString& name, const QString& description, int size, bool dtdCheck = false,
               const QString& studyFile = {})
{
    ScaleCase c;
    c.name = name;
    c.description = description;
    c.defaultSize = size;
    c.dtdCheck = dtdCheck;
    c.studyFile = studyFile;
    return c;
}

} // namespace

// A new case needs an entry here and a branch of the same name in WriteScaleCase(), and a place in
// that function's list of one-sequence cases if it does not patch 0001. The dtdCheck flag is set
// for the cases that replace the DTD itself. The sizes are defaults only: WriteScaleCase() uses
// the size it is passed.
QList<ScaleCase> ScaleCases()
{
    return {
        Case(QStringLiteral("sibling-node-extensions"),
             QStringLiteral("two sequences each holding the same `size` sibling node extensions"), 4000),
        Case(QStringLiteral("sibling-drug-substances"),
             QStringLiteral("two sequences each holding the same `size` drug substance sections, each of its own "
                            "attributes"),
             4000),
        Case(QStringLiteral("new-drug-substances"),
             QStringLiteral("two sequences each holding `size`/2 drug substance sections that the other lacks"), 4000),
        Case(QStringLiteral("jp-content-blocks"),
             QStringLiteral("a Japanese application of two sequences, `size` content blocks in each regional file"),
             4000),
        Case(QStringLiteral("append-chain"),
             QStringLiteral("one sequence of `size` leaves, each appending to the one before"), 3000),
        Case(QStringLiteral("replace-one-leaf"),
             QStringLiteral("`size` leaves of a second sequence replacing one leaf"), 3000),
        Case(QStringLiteral("namespaces-backbone"),
             QStringLiteral("an index.xml root declaring `size` namespace prefixes"), 100000),
        Case(QStringLiteral("namespaces-regional"),
             QStringLiteral("a regional root declaring `size` namespace prefixes"), 20000),
        Case(QStringLiteral("title-line-breaks"), QStringLiteral("a leaf title of `size` line breaks"), 200000),
        Case(QStringLiteral("stf-references"),
             QStringLiteral("a study tagging file of `size` references matching none of `size` leaves"), 5000, false,
             QStringLiteral("0000/m5/study-unmatched.xml")),
        Case(QStringLiteral("dtd-self-include"),
             QStringLiteral("a sequence's DTD of `size` declarations that includes itself"), 20000, true),
        Case(QStringLiteral("dtd-wide-choice"),
             QStringLiteral("a sequence's DTD whose root content model is a `size`-way choice"), 10000, true),
    };
}

bool WriteScaleCase(const QString& name, int size, const QString& folder, QString* error)
{
    Patcher p(folder, error);
    const bool jp = name == QLatin1String("jp-content-blocks");
    // Cases that touch only 0000 get one sequence; the rest need 0001 to exist, since they patch
    // it as well. An unlisted name gets two.
    const int sequences = name == QLatin1String("append-chain") || name.startsWith(QLatin1String("namespaces"))
            || name == QLatin1String("title-line-breaks") || name == QLatin1String("stf-references")
        ? 1
        : 2;
    const ApplicationDescription app = jp ? Base(QStringLiteral("jp"), QStringLiteral("1.0"), sequences)
                                          : Base(QStringLiteral("us"), QStringLiteral("3.3"), sequences);
    WriteOptions options;
    options.replaceExisting = true;
    // The application is written before the name is matched, so even an unknown name leaves an
    // unpatched one behind. Writing it anew on each run matters because insert() adds to whatever
    // a file already holds.
    const WriteResult written = WriteApplication(app, folder, options);
    if (!written.ok) return p.fail(written.error);
    const QString root = QStringLiteral("</ectd:ectd>");

    if (name == QLatin1String("sibling-node-extensions")) {
        QString body;
        for (int i = 0; i < size; ++i)
            body += QStringLiteral("<node-extension><title>Extension %1</title></node-extension>\n").arg(i);
        // The same text goes into both sequences, so every extension in 0001 has a counterpart
        // with the same title in 0000.
        const QString m = Module({QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")}, body);
        return p.insert(QStringLiteral("0000/index.xml"), root, m)
            && p.insert(QStringLiteral("0001/index.xml"), root, m);
    }
    if (name == QLatin1String("sibling-drug-substances")) {
        QString body;
        // The substance name alone keeps the sections distinct, because the maker repeats every
        // seven: 1 and 8 are both "maker 1" but differ in substance.
        for (int i = 0; i < size; ++i)
            body += QStringLiteral("<m3-2-s-drug-substance substance=\"substance %1\" manufacturer=\"maker %2\"/>\n")
                        .arg(i)
                        .arg(i % 7);
        const QString m = Module({QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")}, body);
        return p.insert(QStringLiteral("0000/index.xml"), root, m)
            && p.insert(QStringLiteral("0001/index.xml"), root, m);
    }
    if (name == QLatin1String("new-drug-substances")) {
        // Each sequence's sections are its own: the later one's are all new to the merge.
        auto substances = [&](int from, int to) {
            QString body;
            for (int i = from; i < to; ++i)
                body +=
                    QStringLiteral("<m3-2-s-drug-substance substance=\"substance %1\" manufacturer=\"maker %2\"/>\n")
                        .arg(i)
                        .arg(i % 7);
            return Module({QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")}, body);
        };
        // The two half-open ranges meet without overlap, and an odd size puts the extra section in
        // 0001: size 5 gives 0 and 1 to the first, 2 to 4 to the second.
        return p.insert(QStringLiteral("0000/index.xml"), root, substances(0, size / 2))
            && p.insert(QStringLiteral("0001/index.xml"), root, substances(size / 2, size));
    }
    if (jp) {
        QString body;
        for (int i = 0; i < size; ++i)
            body += QStringLiteral(
                        "<content-block param=\"block-%1\"><block-title>Block %1</block-title></content-block>\n")
                        .arg(i);
        const QString regional = RegionalFilePath(QStringLiteral("jp"));
        // Inserting after the block's title makes the new blocks children of the "m1" block. The
        // marker has to match the written regional file character for character, or insert()
        // fails.
        const QString marker = QStringLiteral("<content-block param=\"m1\"><block-title>m1</block-title>");
        return p.insert(QStringLiteral("0000/") + regional, marker, body, true)
            && p.insert(QStringLiteral("0001/") + regional, marker, body, true);
    }
    if (name == QLatin1String("append-chain")) {
        // The chain needs a start that modifies nothing, so this leaf is written even when size is
        // 0.
        QString body = ChainLeaf(QStringLiteral("chain-0"), QStringLiteral("new"), QString(), QStringLiteral("Link 0"));
        // Each leaf points back into the index.xml that holds it: chain-3 modifies
        // ../0000/index.xml#chain-2. Resolving the last one therefore means following size - 1
        // links.
        for (int i = 1; i < size; ++i)
            body +=
                ChainLeaf(QStringLiteral("chain-%1").arg(i), QStringLiteral("append"),
                          QStringLiteral("../0000/index.xml#chain-%1").arg(i - 1), QStringLiteral("Link %1").arg(i));
        return p.insert(QStringLiteral("0000/index.xml"), root,
                        Module({QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")}, body));
    }
    if (name == QLatin1String("replace-one-leaf")) {
        const QStringList path{QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")};
        QString body;
        for (int i = 0; i < size; ++i)
            body += ChainLeaf(QStringLiteral("replacement-%1").arg(i), QStringLiteral("replace"),
                              QStringLiteral("../0000/index.xml#replaced"), QStringLiteral("Replacement %1").arg(i));
        // The target must be in 0000 under the ID "replaced", as every leaf that 0001 receives
        // names exactly that one in its modified-file.
        return p.insert(QStringLiteral("0000/index.xml"), root,
                        Module(path,
                               ChainLeaf(QStringLiteral("replaced"), QStringLiteral("new"), QString(),
                                         QStringLiteral("Replaced"))))
            && p.insert(QStringLiteral("0001/index.xml"), root, Module(path, body));
    }
    // The marker stops before the end of the start tag, so the declarations land among the root's
    // attributes. Each begins with a space, which separates it from the element name.
    if (name == QLatin1String("namespaces-backbone"))
        return p.insert(QStringLiteral("0000/index.xml"), QStringLiteral("<ectd:ectd"), NamespaceDeclarations(size),
                        true);
    if (name == QLatin1String("namespaces-regional"))
        return p.insert(QStringLiteral("0000/") + RegionalFilePath(QStringLiteral("us")),
                        QStringLiteral("<fda-regional:fda-regional"), NamespaceDeclarations(size), true);
    if (name == QLatin1String("title-line-breaks")) {
        QString title = QStringLiteral("Many lines");
        // The breaks sit between two words, so they are inside the title and not at its edge,
        // where trimming would remove them. The title is size + 13 characters long.
        title += QString(size, QLatin1Char('\n'));
        title += QStringLiteral("end");
        return p.insert(QStringLiteral("0000/index.xml"), root,
                        Module({QStringLiteral("m3-quality"), QStringLiteral("m3-2-body-of-data")},
                               ChainLeaf(QStringLiteral("lines"), QStringLiteral("new"), QString(), title)));
    }
    if (name == QLatin1String("stf-references")) {
        QString leaves;
        // These leaves point to m5/documents/doc-N.pdf while the references below name
        // elsewhere/missing-N.pdf, so no pair can match and a plain search compares size times
        // size.
        for (int i = 0; i < size; ++i)
            leaves += ChainLeaf(QStringLiteral("doc-%1").arg(i), QStringLiteral("new"), QString(),
                                QStringLiteral("Document %1").arg(i), QStringLiteral("m5/documents/doc-%1.pdf").arg(i));
        QString stf = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ectd:study xmlns:ectd=\"http://www.ich.org/ectd\" "
            "xmlns:xlink=\"http://www.w3c.org/1999/xlink\" xml:lang=\"en\" dtd-version=\"2.2\">\n"
            "<study-identifier><title>Unmatched study</title><study-id>UN-1</study-id>"
            "<category name=\"species\" info-type=\"ich\">rat</category></study-identifier>\n<study-document>\n");
        for (int i = 0; i < size; ++i)
            stf += QStringLiteral("<doc-content xlink:href=\"elsewhere/missing-%1.pdf\"><title>Missing %1</title>"
                                  "<file-tag name=\"study-report-body\" info-type=\"ich\"/></doc-content>\n")
                       .arg(i);
        stf += QStringLiteral("</study-document>\n</ectd:study>\n");
        const QStringList path{QStringLiteral("m5-clinical-study-reports"),
                               QStringLiteral("m5-3-clinical-study-reports")};
        // This path must equal the studyFile given for the case in ScaleCases().
        return p.insert(QStringLiteral("0000/index.xml"), root, Module(path, leaves))
            && p.write(QStringLiteral("0000/m5/study-unmatched.xml"), stf.toUtf8());
    }
    if (name == QLatin1String("dtd-self-include") || name == QLatin1String("dtd-wide-choice")) {
        bool ok = true;
        // Each sequence has its own DTD path, so both are replaced; the loop stops at the first
        // failed write, whose reason write() has already recorded.
        for (int s = 0; s < sequences && ok; ++s) {
            const QString sequence = QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
            const QString dtd = p.backboneDtd(sequence);
            if (dtd.isEmpty()) return p.fail(sequence + QStringLiteral("/index.xml names no DTD"));
            // A relative system identifier in a DTD is resolved against the file that declares it,
            // so the bare file name makes the entity point at this very DTD.
            const QString fileName = dtd.section(u'/', -1);
            QString x;
            if (name == QLatin1String("dtd-self-include")) {
                for (int i = 0; i < size; ++i)
                    x += QStringLiteral("<!ENTITY % padding%1 \"padding text %1\">\n").arg(i);
                // Reading %self; brings in the same text, which again declares and references
                // %self;, so a reader has to detect the recursion to finish. The padding before it
                // makes each pass costly.
                x += QStringLiteral("<!ENTITY % self SYSTEM \"%1\">\n%self;\n").arg(fileName);
                x += QStringLiteral("<!ELEMENT ectd:ectd ANY>\n");
            } else {
                x += QStringLiteral("<!ELEMENT ectd:ectd (");
                // The separator goes before every name but the first: size 3 gives (c0|c1|c2)*.
                // Each name is then declared as an empty element below.
                for (int i = 0; i < size; ++i)
                    x += (i ? QStringLiteral("|") : QString()) + QStringLiteral("c%1").arg(i);
                x += QStringLiteral(")*>\n");
                for (int i = 0; i < size; ++i) x += QStringLiteral("<!ELEMENT c%1 EMPTY>\n").arg(i);
            }
            ok = p.write(dtd, x.toUtf8());
        }
        return ok;
    }
    return p.fail(QStringLiteral("unknown case ") + name);
}

} // namespace ectdgen
