#pragma once
// Generator of eCTD applications for tests, samples and benchmarks.
//
// An ApplicationDescription names the region and module-1 version, the application and its
// sequences; each sequence lists leaf operations. WriteApplication turns it into a folder of
// sequence folders ("0000", "0001", ...) holding index.xml, index-md5.txt, the regional XML,
// small PDF documents (which may link to each other), study tagging files and util/dtd/, with
// correct MD5 checksums everywhere, unless a fault of FaultOptions is asked for.
//
// Section paths name elements from the root of index.xml ("m2-common-technical-document-
// summaries/m2-3-quality-overall-summary") or from the module-1 element of the regional file
// ("m1-regional/m1-2-cover-letters"; a path starting with "m1-" that does not name the module-1
// element is taken as below it). Attributes follow the name in brackets, separated by ";":
// "m3-2-s-drug-substance[substance=examplinib;manufacturer=Example Chemicals]". Required
// attributes left out get a default. "node-extension[title=Text]" makes a node extension. In a
// US 3.3 application "form[form-type=fdaft2]" places the leaf in a form of the admin block.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ectdgen {

enum class Operation { New, Append, Replace, Delete };
QString OperationName(Operation op);

struct PdfLink {
    enum class Kind { GoToR, Launch, Uri };
    Kind kind = Kind::GoToR;
    // GoToR and Launch: the ID of a leaf of the application (a path relative to the linking
    // document when it contains "/" or ends with ".pdf"); Uri: the web address.
    QString target;
    QString targetSequence; // the sequence of the target leaf; empty: the newest one up to this sequence
    int page = 1; // GoToR: 1-based page of the target
    QString destination; // GoToR: a named destination of the target instead of the page
    QString text; // visible text; empty: made from the target
};

struct StudyCategory {
    QString name;
    QString infoType = QStringLiteral("ich");
    QString value;
};

struct StudyDocument {
    QString id; // leaf ID; empty: made from the study leaf's ID
    QString title;
    QString fileTag = QStringLiteral("study-report-body");
    QString fileTagInfoType; // empty: "ich" (DTD 2.2) or "ich-e3" (DTD 1.0)
    QString file; // relative to the sequence folder; empty: made in the study's folder
    QString blockTitle; // DTD 1.0: title of the content block ("A/B" nests B in A)
    QString siteIdentifier; // set: a "site-identifier" property of the document (info-type "ich")
    int pages = 1;
    QList<PdfLink> links;
};

struct StudyDescription {
    QString dtdVersion = QStringLiteral("2.2"); // "2.2", or "1.0" for the older form
    QString studyId;
    QString title;
    QList<StudyCategory> categories;
    QList<StudyDocument> documents; // each one also becomes a leaf of the study's section
};

struct LeafDescription {
    Operation operation = Operation::New;
    QString section; // empty for append/replace/delete: the section of the modified leaf
    QString id; // empty: made from the sequence number and position
    QString title; // empty for append/replace/delete: made from the modified leaf's title
    QString file; // relative to the sequence folder; empty: made from section and title
    QString modifiedId; // append/replace/delete: ID of the leaf of an earlier sequence
    QString modifiedSequence; // its sequence; empty: the newest earlier sequence holding that ID
    int pages = 1;
    QStringList destinations; // named destinations, "name" (page 1) or "name:page"
    QList<PdfLink> links;
    std::optional<StudyDescription> study; // set: this leaf is a study tagging file
};

struct SequenceDescription {
    QString number; // "0000"
    QString date; // "yyyy-mm-dd"; empty: made from the position
    QString submissionType; // regional code; empty: a default of the region
    QString submissionSubType; // US 3.3 sub-type, EU 3.0.1 submission unit; empty: a default
    QString description; // empty: made from the number
    QStringList relatedSequences;
    QList<LeafDescription> leaves;
};

struct ApplicationDescription {
    QString region = QStringLiteral("us"); // us eu ca jp au ch gc za th tw
    QString m1Version = QStringLiteral("3.3");
    QString applicationNumber = QStringLiteral("123456");
    QString applicationType; // empty: a default of the region ("fdaat1", "nda", ...)
    QString applicant = QStringLiteral("Example Pharma Inc.");
    QString productName = QStringLiteral("Exampla");
    QString inn = QStringLiteral("examplinib");
    QString country; // EU envelope country; empty: the agency of the version ("ema")
    QList<SequenceDescription> sequences;
};

// Controlled faults for tests; each names the sequence it applies to (empty: none).
struct FaultOptions {
    QString brokenIndexSequence; // index.xml cut off in the middle of an element
    QString missingRegionalSequence; // the regional XML is not written (the backbone still names it)
    QString httpDtdSequence; // index.xml declares its DTD by an http address
    QString wrongChecksumSequence; // the first document leaf of the sequence states a wrong MD5
    QString duplicateOfSequence; // one more sequence folder repeating this sequence and its number
};

struct WriteOptions {
    QString dtdDir; // folder with ich-ectd-3-2.dtd (and eu-2.0/, gc-1.1/...); empty: DefaultDtdDir()
    bool replaceExisting = false; // remove existing sequence folders of the same names first
    FaultOptions faults;
};

struct WrittenLeaf {
    QString sequence;
    QString id;
    QString operation;
    QString title;
    QString section; // element path
    QString container; // XML file holding the leaf, relative to the application folder
    QString href; // as written, relative to the container's folder; empty for delete
    QString file; // relative to the application folder; empty for delete
    QString modifiedFile; // as written
    QString checksum; // as written
    bool studyFile = false;
};

struct WriteResult {
    bool ok = false;
    QString error;
    QList<WrittenLeaf> leaves; // every document leaf, in writing order (not the regional-XML leaves)
    QStringList sequenceFolders; // relative to the application folder
    int fileCount = 0;
    qint64 byteCount = 0;
    QString wrongChecksumLeaf; // "<sequence>/<leaf ID>" of the wrong-checksum fault
    QString duplicateFolder; // folder made by the duplicate-sequence fault
};

class EctdGenerator {
public:
    explicit EctdGenerator(WriteOptions options = {});
    // Writes every sequence of `app` into `folder` (created when missing).
    WriteResult write(const ApplicationDescription& app, const QString& folder);

private:
    WriteOptions m_options;
};

// The program's DTD folder in the source tree ("system/DTDFile").
QString DefaultDtdDir();
WriteResult WriteApplication(const ApplicationDescription& app, const QString& folder,
                             const WriteOptions& options = {});

// Path of the regional XML of a region, relative to a sequence folder ("m1/us/us-regional.xml").
QString RegionalFilePath(const QString& region);
// Name of the regional file's root element ("fda-regional:fda-regional").
QString RegionalRootElement(const QString& region);

// A new document leaf with its ID, section path and title (empty: made from them), of `pages`
// pages.
LeafDescription Leaf(const QString& id, const QString& section, const QString& title, int pages = 1);
// A leaf that replaces, appends to or deletes the leaf `modifiedId` of an earlier sequence (its
// section, and its title when empty, made from that leaf's).
LeafDescription Modify(Operation op, const QString& id, const QString& modifiedId, const QString& title = {});

// Presets.
// The bundled sample: a US 3.3 application of four sequences.
ApplicationDescription SampleUsApplication();
// The bundled EU sample: one EU 2.0 sequence.
ApplicationDescription SampleEuSequence();
// Two small sequences of any region and module-1 version: regional and backbone leaves, a
// replacement, an append and a deletion.
ApplicationDescription SmallApplication(const QString& region, const QString& m1Version);
// A US application of four sequences whose leaves share files: "qos" of 0000 is named again by a
// leaf of 0001 and one of 0002 (three leaves), "intro" of 0000 by a leaf of 0001 whose reference
// differs only in case; "limits" of 0000 is appended (0001), replaced (0002) and the replacement
// deleted (0003).
ApplicationDescription SharedFilesApplication();
// `sequences` sequences holding `leaves` document leaves in all (study documents included):
// every lifecycle operation in backbone and regional sections, study tagging files of both
// DTD versions, links between documents. Deterministic.
ApplicationDescription LargeApplication(int sequences, int leaves, const QString& region = QStringLiteral("us"),
                                        const QString& m1Version = QStringLiteral("3.3"));

} // namespace ectdgen
