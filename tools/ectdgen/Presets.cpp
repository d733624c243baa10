// Ready-made application descriptions: the bundled samples, a small application of any region
// and the large application of the benchmarks.

#include "EctdGenerator.h"

#include <QDate>

#include <utility>
#include <vector>

namespace ectdgen {

namespace {

// Section paths are built by joining, and constants at namespace scope in one source file are
// initialised from top to bottom. A path must therefore stand below the ones it is made from, or
// it would be joined from strings that do not exist yet.
const QString kM2 = QStringLiteral("m2-common-technical-document-summaries");
const QString kIntro = kM2 + QStringLiteral("/m2-2-introduction");
const QString kQos = kM2 + QStringLiteral("/m2-3-quality-overall-summary");
const QString kNonclinicalOverview = kM2 + QStringLiteral("/m2-4-nonclinical-overview");
const QString kClinicalOverview = kM2 + QStringLiteral("/m2-5-clinical-overview");
const QString kBody = QStringLiteral("m3-quality/m3-2-body-of-data");
// The attributes in brackets are part of the prefix, so each path built on this one carries the
// same substance and manufacturer. Spelling them differently in one place would describe another
// drug substance element.
const QString kSubstance =
    kBody + QStringLiteral("/m3-2-s-drug-substance[substance=examplinib;manufacturer=Example Chemicals]");
const QString kSubstanceLimits =
    kSubstance + QStringLiteral("/m3-2-s-4-control-of-drug-substance/m3-2-s-4-1-specification");
const QString kProduct = kBody
    + QStringLiteral("/m3-2-p-drug-product[product-name=Exampla;dosageform=tablet;manufacturer=Example Manufacturing]");
const QString kProductDescription =
    kProduct + QStringLiteral("/m3-2-p-1-description-and-composition-of-the-drug-product");
const QString kToxicology = QStringLiteral("m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology");
const QString kRepeatDose = kToxicology + QStringLiteral("/m4-2-3-2-repeat-dose-toxicity");
const QString kClinical = QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports");
// The indication sits on the middle element of the path, and the section that takes the leaves
// lies below it. Clinical study reports and the tagging files of clinical studies both go here.
const QString kControlled = kClinical
    + QStringLiteral("/m5-3-5-reports-of-efficacy-and-safety-studies[indication=hypertension]"
                     "/m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");

// The kind stays at its default, GoToR. The target is a leaf ID, so the leaf may be defined later
// or belong to another sequence. targetSequence stays empty, which picks the newest match up to
// the linking sequence; a caller that needs a certain sequence sets it on the result. A
// destination, when given, is used instead of the page.
PdfLink GoTo(const QString& target, int page = 1, const QString& destination = QString())
{
    PdfLink l;
    l.target = target;
    l.page = page;
    l.destination = destination;
    return l;
}

// The target is a leaf ID as in GoTo, but no page or destination can be given, since a launch
// action opens the file as a whole.
PdfLink Launch(const QString& target)
{
    PdfLink l;
    l.kind = PdfLink::Kind::Launch;
    l.target = target;
    return l;
}

// The one helper that sets the visible text; for the other two it stays empty and is made from the
// target.
PdfLink Uri(const QString& address, const QString& text)
{
    PdfLink l;
    l.kind = PdfLink::Kind::Uri;
    l.target = address;
    l.text = text;
    return l;
}

// Submission type and sub-type stay empty, which means the region's defaults. Callers that want
// certain codes set them on the result, and they also add the leaves.
SequenceDescription Sequence(const QString& number, const QString& date, const QString& description,
                             const QStringList& related = {})
{
    SequenceDescription s;
    s.number = number;
    s.date = date;
    s.description = description;
    s.relatedSequences = related;
    return s;
}

// Two regional sections of each region, relative to its module-1 element: a cover letter and a form.
std::pair<QString, QString> RegionalSections(const QString& region, const QString& version)
{
    // The paths start below the module-1 element, so the same code serves regions whose element
    // names differ. The version matters for the US alone, where 3.3 keeps forms in the admin block
    // and other versions get an ordinary module-1 section.
    if (region == QLatin1String("us"))
        return {QStringLiteral("m1-2-cover-letters"),
                version == QLatin1String("3.3") ? QStringLiteral("form[form-type=fdaft2]")
                                                : QStringLiteral("m1-1-forms/m1-1-2-fda-form-356h")};
    if (region == QLatin1String("eu"))
        return {QStringLiteral("m1-0-cover/specific[country=common]"),
                QStringLiteral("m1-2-form/specific[country=common]")};
    if (region == QLatin1String("ca"))
        return {QStringLiteral("m1-0-correspondence/m1-0-1-cover-letter"),
                QStringLiteral("m1-2-administrative-information/m1-2-1-application-forms")};
    if (region == QLatin1String("ch")) return {QStringLiteral("m1-0-cover"), QStringLiteral("m1-2-applvar")};
    if (region == QLatin1String("gc"))
        return {QStringLiteral("m1-0-cover/specific[country=sa]"), QStringLiteral("m1-2-form/specific[country=sa]")};
    if (region == QLatin1String("za"))
        return {QStringLiteral("m1-0-application-letter"),
                QStringLiteral("m1-2-application-form/m1-2-1-application-form")};
    if (region == QLatin1String("th"))
        return {QStringLiteral("m1-0-correspondence/m1-0-2-cover-letter"), QStringLiteral("m1-2-1-form")};
    if (region == QLatin1String("au"))
        return {QStringLiteral("m1-0-correspondence/m1-0-1-cover"), QStringLiteral("m1-2-admin-info/m1-2-1-app-form")};
    if (region == QLatin1String("tw"))
        return {QStringLiteral("m1-2-Application-Form/m1-2-1-The-Original-Of-Application-Form"),
                QStringLiteral("m1-1-Application-Fee")};
    if (region == QLatin1String("jp")) return {QStringLiteral("m1-2"), QStringLiteral("m1-3")};
    // A region not listed above gets two empty paths, and the presets use them as sections without
    // a check. A new region therefore needs an entry here before the presets can describe it.
    return {};
}

QString ApplicationNumberOf(const QString& region)
{
    if (region == QLatin1String("eu")) return QStringLiteral("EMEA/H/C/001234");
    if (region == QLatin1String("ca")) return QStringLiteral("e123456");
    if (region == QLatin1String("au")) return QStringLiteral("e012345");
    // Regions without a format of their own above share the number that ApplicationDescription has
    // as its default.
    return QStringLiteral("123456");
}

// Fills in identity and categories but no documents. The categories depend on `clinical` and not
// on the DTD version, so a caller must pass the two in a combination that suits the section of its
// study leaf.
StudyDescription Study(const QString& version, const QString& id, const QString& title, bool clinical)
{
    StudyDescription st;
    st.dtdVersion = version;
    st.studyId = id;
    st.title = title;
    if (clinical) {
        st.categories = {{QStringLiteral("route-of-admin"), QStringLiteral("ich"), QStringLiteral("oral")},
                         {QStringLiteral("type-of-control"), QStringLiteral("ich"), QStringLiteral("placebo")}};
    } else {
        st.categories = {{QStringLiteral("species"), QStringLiteral("ich"), QStringLiteral("rat")},
                         {QStringLiteral("route-of-admin"), QStringLiteral("ich"), QStringLiteral("oral")},
                         {QStringLiteral("duration"), QStringLiteral("ich"), QStringLiteral("medium")}};
    }
    return st;
}

// The ID stays empty and is then made from the study leaf's ID. A document that links should reach
// needs an explicit one, as in SampleUsApplication. The block title matters for DTD 1.0 alone.
StudyDocument StudyDoc(const QString& title, const QString& tag, int pages = 1, const QString& block = QString())
{
    StudyDocument d;
    d.title = title;
    d.fileTag = tag;
    d.pages = pages;
    d.blockTitle = block;
    return d;
}

} // namespace

// The operation keeps its default, New. File, destinations, links and study are left for the
// caller to set on the returned copy.
LeafDescription Leaf(const QString& id, const QString& section, const QString& title, int pages)
{
    LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = title;
    l.pages = pages;
    return l;
}

// Nothing is copied from the modified leaf here: the section stays empty, the page count stays 1,
// and there are no destinations or links. With modifiedSequence empty, the newest earlier sequence
// holding the ID is meant. The new leaf has an ID of its own, so later sequences can modify it in
// turn.
LeafDescription Modify(Operation op, const QString& id, const QString& modifiedId, const QString& title)
{
    LeafDescription l;
    l.operation = op;
    l.id = id;
    l.modifiedId = modifiedId;
    l.title = title;
    return l;
}

// Walks one application through its life: 0000 files the documents, 0001 replaces one and appends
// to another, 0002 deletes a third, and 0003 adds a study with a tagging file. Links and
// modifications tie the sequences together by leaf ID, so renaming an ID means changing each place
// that names it, here and in later sequences.
ApplicationDescription SampleUsApplication()
{
    ApplicationDescription app;
    // These values equal the defaults of ApplicationDescription. Stating them keeps the sample as
    // it is when a default changes.
    app.region = QStringLiteral("us");
    app.m1Version = QStringLiteral("3.3");
    app.applicationNumber = QStringLiteral("123456");
    app.applicant = QStringLiteral("Example Pharma Inc.");
    app.productName = QStringLiteral("Exampla");
    app.inn = QStringLiteral("examplinib");

    const QString cover = QStringLiteral("m1-regional/m1-2-cover-letters");
    const QString debarment =
        QStringLiteral("m1-regional/m1-3-administrative-information/m1-3-3-debarment-certification");
    const QString labeling =
        QStringLiteral("m1-regional/m1-14-labeling/m1-14-1-draft-labeling/m1-14-1-3-draft-labeling-text");

    SequenceDescription s0 =
        Sequence(QStringLiteral("0000"), QStringLiteral("2024-01-15"), QStringLiteral("Original new drug application"));
    // All four sequences share this type. The sub-type differs: the first has its own and the
    // three that follow share another.
    s0.submissionType = QStringLiteral("fdast1");
    s0.submissionSubType = QStringLiteral("fdasst2");
    // This section has no module-1 prefix because the leaf goes into the admin block, which ties
    // the sample to version 3.3.
    LeafDescription form =
        Leaf(QStringLiteral("m1-form-356h"), QStringLiteral("form[form-type=fdaft2]"), QStringLiteral("Form FDA 356h"));
    LeafDescription cover0 = Leaf(QStringLiteral("m1-cover-0000"), cover, QStringLiteral("Cover letter"));
    // The first two targets are defined further down, which works because links hold IDs and not
    // positions. The second opens page 2 of the study report, and the clinical overview opens page
    // 3, so the report must keep its three pages.
    cover0.links = {GoTo(QStringLiteral("m2-qos")), GoTo(QStringLiteral("m5-csr-ex301"), 2),
                    Uri(QStringLiteral("https://www.fda.gov/drugs"), QStringLiteral("FDA drugs web site"))};
    LeafDescription label = Leaf(QStringLiteral("m1-label-text"), labeling, QStringLiteral("Draft labeling text"), 2);
    // Named by a link of the clinical overview below; the ":2" needs the two pages given above.
    label.destinations = {QStringLiteral("dosage-and-administration:2")};
    label.links = {GoTo(QStringLiteral("m2-co"))};
    LeafDescription qos = Leaf(QStringLiteral("m2-qos"), kQos, QStringLiteral("Quality overall summary"), 2);
    // Both names are used by links: the drug substance limits point to the first and the clinical
    // overview to the second. Renaming one here means renaming it there.
    qos.destinations = {QStringLiteral("drug-substance:1"), QStringLiteral("drug-product:2")};
    // Two links of the usual kind and the sample's one launch link, so a single document shows
    // both.
    qos.links = {GoTo(QStringLiteral("m3-s-limits")), GoTo(QStringLiteral("m3-p-desc")),
                 Launch(QStringLiteral("m2-co"))};
    LeafDescription co = Leaf(QStringLiteral("m2-co"), kClinicalOverview, QStringLiteral("Clinical overview"), 2);
    co.links = {GoTo(QStringLiteral("m5-csr-ex301"), 3),
                GoTo(QStringLiteral("m2-qos"), 1, QStringLiteral("drug-product")),
                GoTo(QStringLiteral("m1-label-text"), 1, QStringLiteral("dosage-and-administration"))};
    LeafDescription limits =
        Leaf(QStringLiteral("m3-s-limits"), kSubstanceLimits, QStringLiteral("Drug substance tests and limits"));
    limits.links = {GoTo(QStringLiteral("m2-qos"), 1, QStringLiteral("drug-substance"))};
    LeafDescription csr =
        Leaf(QStringLiteral("m5-csr-ex301"), kControlled, QStringLiteral("Clinical study report EX-301"), 3);
    csr.links = {GoTo(QStringLiteral("m2-co"))};
    // The order of this list is the order of the leaves in the sequence. Links do not depend on
    // it, because they name IDs.
    s0.leaves = {
        form,
        cover0,
        Leaf(QStringLiteral("m1-debarment"), debarment, QStringLiteral("Debarment certification")),
        label,
        Leaf(QStringLiteral("m2-intro"), kIntro, QStringLiteral("Introduction to the summaries")),
        qos,
        co,
        limits,
        Leaf(QStringLiteral("m3-p-desc"), kProductDescription,
             QStringLiteral("Description and composition of the drug product")),
        Leaf(QStringLiteral("m4-tox-rdt"), kRepeatDose, QStringLiteral("28-day repeat-dose toxicity study in rats")),
        csr};

    SequenceDescription s1 = Sequence(QStringLiteral("0001"), QStringLiteral("2024-03-01"),
                                      QStringLiteral("Response to information request"), {QStringLiteral("0000")});
    s1.submissionType = QStringLiteral("fdast1");
    s1.submissionSubType = QStringLiteral("fdasst3");
    LeafDescription cover1 = Leaf(QStringLiteral("m1-cover-0001"), cover, QStringLiteral("Cover letter"));
    cover1.links = {GoTo(QStringLiteral("m2-qos-0001")), GoTo(QStringLiteral("m2-co-addendum"))};
    // The replacement has a new ID, and from here on it is the current summary. Links that name
    // "m2-qos" still mean the document of 0000.
    LeafDescription qos1 = Modify(Operation::Replace, QStringLiteral("m2-qos-0001"), QStringLiteral("m2-qos"),
                                  QStringLiteral("Quality overall summary (updated)"));
    // Modify gives one page and no destinations, so both are set again. Without the second page,
    // "drug-product:2" would have no page of its own in the description.
    qos1.pages = 2;
    qos1.destinations = {QStringLiteral("drug-substance:1"), QStringLiteral("drug-product:2")};
    qos1.links = {GoTo(QStringLiteral("m3-s-limits")), GoTo(QStringLiteral("m3-p-desc"))};
    LeafDescription coAdd = Modify(Operation::Append, QStringLiteral("m2-co-addendum"), QStringLiteral("m2-co"),
                                   QStringLiteral("Clinical overview addendum"));
    // Points back into 0000. No leaf of 0001 has that ID, so the newest match is the document
    // being added to, which has the two pages this link needs.
    coAdd.links = {GoTo(QStringLiteral("m2-co"), 2)};
    s1.leaves = {cover1, qos1, coAdd};

    SequenceDescription s2 =
        Sequence(QStringLiteral("0002"), QStringLiteral("2024-05-10"),
                 QStringLiteral("Withdrawal of a nonclinical study report"), {QStringLiteral("0000")});
    s2.submissionType = QStringLiteral("fdast1");
    s2.submissionSubType = QStringLiteral("fdasst3");
    LeafDescription cover2 = Leaf(QStringLiteral("m1-cover-0002"), cover, QStringLiteral("Cover letter"));
    cover2.links = {GoTo(QStringLiteral("m5-csr-ex301"))};
    // No title is passed, so the deletion takes one from the deleted report. It has its own ID but
    // no document, so nothing links to it.
    s2.leaves = {cover2, Modify(Operation::Delete, QStringLiteral("m4-tox-rdt-delete"), QStringLiteral("m4-tox-rdt"))};

    SequenceDescription s3 = Sequence(QStringLiteral("0003"), QStringLiteral("2024-07-01"),
                                      QStringLiteral("New controlled study EX-302"), {QStringLiteral("0000")});
    s3.submissionType = QStringLiteral("fdast1");
    s3.submissionSubType = QStringLiteral("fdasst3");
    LeafDescription cover3 = Leaf(QStringLiteral("m1-cover-0003"), cover, QStringLiteral("Cover letter"));
    cover3.links = {GoTo(QStringLiteral("m5-ex302-body"), 2), GoTo(QStringLiteral("m5-ex302-synopsis"))};
    // The empty title is left to be made. What turns this leaf into a study tagging file is the
    // `study` member set further down.
    LeafDescription stf = Leaf(QStringLiteral("m5-stf-ex302"), kControlled, QString());
    StudyDescription study =
        Study(QStringLiteral("2.2"), QStringLiteral("EX-302"),
              QStringLiteral("Placebo-controlled study of examplinib in hypertension (EX-302)"), true);
    StudyDocument synopsis = StudyDoc(QStringLiteral("EX-302 synopsis"), QStringLiteral("synopsis"));
    // The documents get explicit IDs because the cover letter of 0003 and the documents themselves
    // link to them. An ID made from the study leaf's would have to be guessed at those places.
    synopsis.id = QStringLiteral("m5-ex302-synopsis");
    synopsis.links = {GoTo(QStringLiteral("m5-ex302-body"))};
    StudyDocument body = StudyDoc(QStringLiteral("EX-302 study report body"), QStringLiteral("study-report-body"), 3);
    body.id = QStringLiteral("m5-ex302-body");
    // Two targets lie within the study and one in sequence 0000, so links of a study document
    // cross both files and sequences.
    body.links = {GoTo(QStringLiteral("m5-ex302-protocol")), GoTo(QStringLiteral("m5-ex302-sap")),
                  GoTo(QStringLiteral("m5-csr-ex301"), 2)};
    StudyDocument protocol =
        StudyDoc(QStringLiteral("EX-302 protocol and amendments"), QStringLiteral("protocol-or-amendment"), 2);
    protocol.id = QStringLiteral("m5-ex302-protocol");
    StudyDocument sap = StudyDoc(QStringLiteral("EX-302 statistical analysis plan"),
                                 QStringLiteral("statistical-methods-interim-analysis-plan"));
    sap.id = QStringLiteral("m5-ex302-sap");
    study.documents = {synopsis, body, protocol, sap};
    // This stores a copy, so the documents must be complete before this line; a later change to
    // `study` would not reach the leaf.
    stf.study = study;
    s3.leaves = {cover3, stf};

    // Oldest first: a modifying leaf names a leaf of an earlier sequence, so the modified one has
    // to come before it.
    app.sequences = {s0, s1, s2, s3};
    return app;
}

// With a single sequence there is nothing earlier to modify, so all leaves are new and all links
// between documents stay inside the sequence. Region, version, number and applicant differ from
// the defaults and must be set.
ApplicationDescription SampleEuSequence()
{
    ApplicationDescription app;
    app.region = QStringLiteral("eu");
    app.m1Version = QStringLiteral("2.0");
    app.applicationNumber = QStringLiteral("EMEA/H/C/001234");
    app.applicant = QStringLiteral("Example Pharma Europe B.V.");
    app.productName = QStringLiteral("Exampla");
    app.inn = QStringLiteral("examplinib");

    SequenceDescription s0 = Sequence(QStringLiteral("0000"), QStringLiteral("2024-02-01"),
                                      QStringLiteral("Initial marketing authorisation application"));
    s0.submissionType = QStringLiteral("initial-maa");
    LeafDescription cover =
        Leaf(QStringLiteral("eu-cover"), QStringLiteral("m1-eu/m1-0-cover/specific[country=common]"),
             QStringLiteral("Cover letter"));
    cover.links = {GoTo(QStringLiteral("eu-form")), GoTo(QStringLiteral("eu-pi"), 1, QStringLiteral("package-leaflet")),
                   Uri(QStringLiteral("https://www.ema.europa.eu/"), QStringLiteral("European Medicines Agency"))};
    // The element takes three attributes, separated by semicolons. "xml:lang" contains a colon,
    // which is part of the attribute's name.
    LeafDescription pi =
        Leaf(QStringLiteral("eu-pi"),
             QStringLiteral("m1-eu/m1-3-pi/m1-3-1-spc-label-pl/pi-doc[xml:lang=en;type=combined;country=common]"),
             QStringLiteral("Product information"), 2);
    // The clinical overview links to the first name and the cover letter to the second, so the
    // names and the two pages belong together.
    pi.destinations = {QStringLiteral("spc:1"), QStringLiteral("package-leaflet:2")};
    LeafDescription co = Leaf(QStringLiteral("eu-m2-co"), kClinicalOverview, QStringLiteral("Clinical overview"), 2);
    co.links = {GoTo(QStringLiteral("eu-m5-csr"), 2), GoTo(QStringLiteral("eu-pi"), 1, QStringLiteral("spc"))};
    LeafDescription qos = Leaf(QStringLiteral("eu-m2-qos"), kQos, QStringLiteral("Quality overall summary"));
    qos.links = {GoTo(QStringLiteral("eu-m3-limits"))};
    // The cover letter comes first although it links to the form and the product information
    // behind it; the targets are found by ID.
    s0.leaves = {
        cover,
        Leaf(QStringLiteral("eu-form"), QStringLiteral("m1-eu/m1-2-form/specific[country=common]"),
             QStringLiteral("Application form")),
        pi,
        Leaf(QStringLiteral("eu-expert-quality"), QStringLiteral("m1-eu/m1-4-expert/m1-4-1-quality"),
             QStringLiteral("Information about the expert - quality")),
        qos,
        co,
        Leaf(QStringLiteral("eu-m3-limits"), kSubstanceLimits, QStringLiteral("Drug substance tests and limits")),
        Leaf(QStringLiteral("eu-m5-csr"), kControlled, QStringLiteral("Clinical study report EX-301"), 2)};
    app.sequences = {s0};
    return app;
}

// The content is the same for every region: IDs, titles and links do not change. What varies is
// the application number and the two regional sections, so one test can run over many regions and
// look for the same IDs.
ApplicationDescription SmallApplication(const QString& region, const QString& m1Version)
{
    ApplicationDescription app;
    app.region = region;
    app.m1Version = m1Version;
    app.applicationNumber = ApplicationNumberOf(region);
    const auto [cover, form] = RegionalSections(region, m1Version);

    SequenceDescription s0 = Sequence(QStringLiteral("0000"), QStringLiteral("2024-01-15"), QString());
    LeafDescription c0 = Leaf(QStringLiteral("cover-0000"), cover, QStringLiteral("Cover letter"));
    // The first link gives both a page and a destination; the destination is what counts, and it
    // lies on that same page 2.
    c0.links = {GoTo(QStringLiteral("qos"), 2, QStringLiteral("drug-product")), GoTo(QStringLiteral("form"))};
    LeafDescription qos = Leaf(QStringLiteral("qos"), kQos, QStringLiteral("Quality overall summary"), 2);
    qos.destinations = {QStringLiteral("drug-substance:1"), QStringLiteral("drug-product:2")};
    qos.links = {GoTo(QStringLiteral("limits")), Launch(QStringLiteral("csr"))};
    LeafDescription stf = Leaf(QStringLiteral("stf-ex301"), kControlled, QString());
    StudyDescription st = Study(QStringLiteral("2.2"), QStringLiteral("EX-301"), QStringLiteral("Study EX-301"), true);
    // No IDs are set because nothing links to these two documents; their IDs come from
    // "stf-ex301".
    st.documents = {StudyDoc(QStringLiteral("EX-301 synopsis"), QStringLiteral("synopsis")),
                    StudyDoc(QStringLiteral("EX-301 study report body"), QStringLiteral("study-report-body"), 2)};
    stf.study = st;
    s0.leaves = {c0,
                 Leaf(QStringLiteral("form"), form, QStringLiteral("Application form")),
                 qos,
                 Leaf(QStringLiteral("limits"), kSubstanceLimits, QStringLiteral("Drug substance tests and limits")),
                 Leaf(QStringLiteral("csr"), kControlled, QStringLiteral("Clinical study report EX-300"), 2),
                 stf};

    SequenceDescription s1 =
        Sequence(QStringLiteral("0001"), QStringLiteral("2024-02-20"), QString(), {QStringLiteral("0000")});
    LeafDescription c1 = Leaf(QStringLiteral("cover-0001"), cover, QStringLiteral("Cover letter"));
    c1.links = {GoTo(QStringLiteral("qos-0001"))};
    // The second study uses DTD 1.0 and the nonclinical categories, while the one in 0000 uses 2.2
    // and the clinical ones, so both forms occur in this small application.
    LeafDescription stf10 = Leaf(QStringLiteral("stf-tox-101"), kRepeatDose, QString());
    StudyDescription st10 = Study(QStringLiteral("1.0"), QStringLiteral("TOX-101"),
                                  QStringLiteral("13-week oral toxicity study in rats"), false);
    // The slash nests blocks: the second document goes into a block "Appendices" inside the block
    // "Study report" that holds the first.
    st10.documents = {StudyDoc(QStringLiteral("TOX-101 report"), QStringLiteral("pre-clinical-study-report"), 2,
                               QStringLiteral("Study report")),
                      StudyDoc(QStringLiteral("TOX-101 histopathology"), QStringLiteral("pre-clinical-study-report"), 1,
                               QStringLiteral("Study report/Appendices"))};
    stf10.study = st10;
    // Covers the remaining operations. The replacement and the append change backbone leaves,
    // whereas the deletion removes the regional form, so both XML files hold a modified leaf. The
    // append and the deletion pass no title and get one from the leaf they modify.
    s1.leaves = {c1,
                 Modify(Operation::Replace, QStringLiteral("qos-0001"), QStringLiteral("qos"),
                        QStringLiteral("Quality overall summary (updated)")),
                 Modify(Operation::Append, QStringLiteral("limits-append"), QStringLiteral("limits")),
                 Modify(Operation::Delete, QStringLiteral("form-delete"), QStringLiteral("form")), stf10};
    app.sequences = {s0, s1};
    return app;
}

// Describes the sequences one by one while keeping a pool of documents that are still current.
// Each sequence picks its targets from the pool and hands its own documents over at its end, so a
// target comes from an earlier sequence. All choices come from one seeded generator, so equal
// arguments give equal descriptions.
ApplicationDescription LargeApplication(int sequenceCount, int leafCount, const QString& region,
                                        const QString& m1Version)
{
    ApplicationDescription app;
    app.region = region;
    app.m1Version = m1Version;
    app.applicationNumber = ApplicationNumberOf(region);
    // Sequence numbers have four digits, 0000 to 9999, hence the limit of 10000. At least one leaf
    // per sequence is needed for its cover letter, so 5 sequences with 3 leaves asked for become 5
    // leaves.
    sequenceCount = qBound(1, sequenceCount, 10000);
    leafCount = qMax(sequenceCount, leafCount);

    const auto [cover, form] = RegionalSections(region, m1Version);
    // Regions other than the US and the EU have just the form section, so their regional documents
    // all land there. Like the form, the added paths start below the module-1 element.
    QStringList regional = {form};
    if (region == QLatin1String("us")) {
        regional << QStringLiteral("m1-3-administrative-information/m1-3-3-debarment-certification")
                 << QStringLiteral("m1-14-labeling/m1-14-1-draft-labeling/m1-14-1-3-draft-labeling-text")
                 << QStringLiteral("m1-12-other-correspondence/m1-12-1-pre-ind-correspondence");
    } else if (region == QLatin1String("eu")) {
        regional << QStringLiteral("m1-3-pi/m1-3-1-spc-label-pl/pi-doc[xml:lang=en;type=combined;country=common]")
                 << QStringLiteral("m1-4-expert/m1-4-1-quality")
                 << QStringLiteral("m1-responses/specific[country=common]");
    }
    // Spread over modules 2 to 5. A new entry changes which section a given random number picks,
    // so it changes the description for the same arguments.
    const QStringList backbone = {
        kIntro,
        kQos,
        kNonclinicalOverview,
        kClinicalOverview,
        kM2 + QStringLiteral("/m2-6-nonclinical-written-and-tabulated-summaries/m2-6-6-toxicology-written-summary"),
        kM2
            + QStringLiteral(
                "/m2-7-clinical-summary/m2-7-1-summary-of-biopharmaceutic-studies-and-associated-analytical-methods"),
        kSubstance + QStringLiteral("/m3-2-s-1-general-information/m3-2-s-1-1-nomenclature"),
        kSubstance + QStringLiteral("/m3-2-s-2-manufacture/m3-2-s-2-1-manufacturer"),
        kSubstanceLimits,
        kSubstance + QStringLiteral("/m3-2-s-4-control-of-drug-substance/m3-2-s-4-4-batch-analyses"),
        kSubstance + QStringLiteral("/m3-2-s-7-stability/m3-2-s-7-3-stability-data"),
        kProductDescription,
        kProduct + QStringLiteral("/m3-2-p-2-pharmaceutical-development"),
        kProduct + QStringLiteral("/m3-2-p-5-control-of-drug-product/m3-2-p-5-1-specifications"),
        kProduct + QStringLiteral("/m3-2-p-8-stability/m3-2-p-8-3-stability-data"),
        kBody + QStringLiteral("/m3-2-a-appendices/m3-2-a-3-excipients"),
        QStringLiteral("m3-quality/m3-3-literature-references"),
        QStringLiteral(
            "m4-nonclinical-study-reports/m4-2-study-reports/m4-2-1-pharmacology/m4-2-1-1-primary-pharmacodynamics"),
        kRepeatDose,
        kToxicology + QStringLiteral("/m4-2-3-3-genotoxicity/m4-2-3-3-1-in-vitro"),
        QStringLiteral("m4-nonclinical-study-reports/m4-3-literature-references"),
        kClinical
            + QStringLiteral(
                "/m5-3-1-reports-of-biopharmaceutic-studies/m5-3-1-2-comparative-ba-and-bioequivalence-study-reports"),
        kControlled,
        kClinical + QStringLiteral("/m5-3-7-case-report-forms-and-individual-patient-listings"),
        QStringLiteral("m5-clinical-study-reports/m5-4-literature-references"),
    };

    // Deterministic pseudo-random numbers.
    quint64 state = 0x9E3779B97F4A7C15ull;
    // An xorshift step; the result lies between 0 and bound - 1, and a bound below 1 counts as 1.
    // The state must not start at zero, since shifts and xor would keep it there. Each call moves
    // the state on, so adding, dropping or reordering a call changes everything chosen after it.
    auto next = [&state](int bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % quint64(qMax(1, bound)));
    };

    struct Alive {
        QString id;
        QString sequence;
    };
    // Cover letters and study documents do not enter the pool, so replacements, appends and
    // deletions concern ordinary documents and their successors.
    std::vector<Alive> pool; // current documents that later sequences may change or link to
    std::vector<Alive> pending; // documents of the sequence being described
    int counter = 0;
    int studies = 0;
    QDate date(2015, 1, 5);

    for (int s = 0; s < sequenceCount; ++s) {
        SequenceDescription seq;
        seq.number = QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
        // One sequence a week: number 0003 is dated 2015-01-26.
        seq.date = date.addDays(s * 7).toString(Qt::ISODate);
        if (s > 0) seq.relatedSequences = {QStringLiteral("0000")};
        // The remainder is spread over the first sequences, so 10 leaves in 3 sequences give 4, 3
        // and 3. The budget counts the cover letter and study documents too, which makes the total
        // come out exactly.
        int budget = leafCount / sequenceCount + (s < leafCount % sequenceCount ? 1 : 0);
        // The counter runs through the whole application and does not restart, so IDs stay unique
        // across sequences, as in "l0003-000042". They begin with a letter because an XML ID may
        // not begin with a digit.
        auto newId = [&]() { return QStringLiteral("l%1-%2").arg(seq.number).arg(++counter, 6, 10, QLatin1Char('0')); };

        // Every sequence opens with its cover letter.
        LeafDescription c = Leaf(newId(), cover, QStringLiteral("Cover letter %1").arg(seq.number));
        // The pool is empty in the first sequence, so its cover letter has no link. The target's
        // sequence is named outright, so the link does not rest on a search by ID.
        if (!pool.empty()) {
            const Alive& t = pool[size_t(next(int(pool.size())))];
            PdfLink link = GoTo(t.id);
            link.targetSequence = t.sequence;
            c.links = {link};
        }
        seq.leaves.append(c);
        --budget;

        // A study tagging file in every tenth sequence, DTD versions taking turns.
        if (s % 10 == 5 && budget >= 5) {
            const bool v22 = studies % 2 == 0;
            const QString studyId = QStringLiteral("ST-%1").arg(++studies, 4, 10, QLatin1Char('0'));
            LeafDescription stf = Leaf(newId(), v22 ? kControlled : kRepeatDose, QString());
            StudyDescription st = Study(v22 ? QStringLiteral("2.2") : QStringLiteral("1.0"), studyId,
                                        QStringLiteral("Study ") + studyId, v22);
            const QString tag = v22 ? QStringLiteral("study-report-body") : QStringLiteral("pre-clinical-study-report");
            for (int k = 1; k <= 4; ++k) {
                // Part 1 is the synopsis in a 2.2 study; the other parts share one tag. Parts 1
                // and 2 go into the outer block, parts 3 and 4 into the nested one.
                StudyDocument d = StudyDoc(
                    QStringLiteral("%1 part %2").arg(studyId).arg(k), k == 1 && v22 ? QStringLiteral("synopsis") : tag,
                    1, k <= 2 ? QStringLiteral("Study report") : QStringLiteral("Study report/Appendices"));
                d.id = newId();
                st.documents.append(d);
            }
            stf.study = st;
            seq.leaves.append(stf);
            budget -= 5;
        }

        for (; budget > 0; --budget) {
            const int roll = next(100);
            const bool canModify = !pool.empty();
            // Out of 100 rolls, 0 to 54 make a new document, 55 to 74 a replacement, 75 to 89 an
            // append and 90 to 99 a deletion. While the pool is empty every roll makes a new
            // document, as throughout sequence 0000.
            if (canModify && roll >= 55) {
                const size_t i = size_t(next(int(pool.size())));
                // A copy is needed because the next line overwrites the slot with the last
                // element, which removes it without moving the rest. Being out of the pool, the
                // document cannot be modified a second time in this sequence.
                const Alive target = pool[i];
                pool[i] = pool.back();
                pool.pop_back();
                LeafDescription l;
                l.id = newId();
                l.modifiedId = target.id;
                l.modifiedSequence = target.sequence;
                if (roll < 75) {
                    // The replaced document does not return to the pool; its successor takes its
                    // place from the next sequence on.
                    l.operation = Operation::Replace;
                    l.title = QStringLiteral("Document %1 (sequence %2)").arg(counter).arg(seq.number);
                    pending.push_back({l.id, seq.number});
                } else if (roll < 90) {
                    l.operation = Operation::Append;
                    l.title = QStringLiteral("Addendum %1").arg(counter);
                    // An append leaves its target current, so both the target and the addendum
                    // return and may be changed later. A deletion returns neither.
                    pending.push_back(target);
                    pending.push_back({l.id, seq.number});
                } else {
                    l.operation = Operation::Delete;
                }
                seq.leaves.append(l);
                // The loop header still lowers the budget, so a modification costs one leaf like a
                // new document.
                continue;
            }
            // About 15 in 100 new documents are regional. One branch below runs, so one more
            // number is drawn either way.
            const bool isRegional = next(100) < 15;
            const QString section =
                isRegional ? regional[next(int(regional.size()))] : backbone[next(int(backbone.size()))];
            LeafDescription l = Leaf(newId(), section, QStringLiteral("Document %1").arg(counter));
            // The counter also covers cover letters, study leaves and modifications, so this hits
            // new documents whose running number ends in 0. The second page is there for the
            // destination.
            if (counter % 10 == 0) {
                l.pages = 2;
                l.destinations = {QStringLiteral("part-two:2")};
            }
            if (counter % 7 == 0 && !pool.empty()) {
                // Drawn from the pool, which means a document of an earlier sequence. The random
                // number is drawn inside the condition, so changing the condition shifts all later
                // choices.
                const Alive& t = pool[size_t(next(int(pool.size())))];
                PdfLink link = GoTo(t.id);
                link.targetSequence = t.sequence;
                l.links.append(link);
            }
            if (counter % 50 == 0) l.links.append(Uri(QStringLiteral("https://www.ich.org/"), QStringLiteral("ICH")));
            seq.leaves.append(l);
            pending.push_back({l.id, seq.number});
        }
        // The handover waits until the sequence is complete. Adding documents straight to the pool
        // would let a leaf replace or delete one of its own sequence, while modifiedId has to name
        // a leaf of an earlier one.
        for (const Alive& a : pending) pool.push_back(a);
        pending.clear();
        app.sequences.append(seq);
    }
    return app;
}

ApplicationDescription SharedFilesApplication()
{
    ApplicationDescription app;
    // Region and version come from the defaults of ApplicationDescription, so the cover section
    // follows them if they change.
    const auto [cover, form] = RegionalSections(app.region, app.m1Version);
    // Takes the leaf by value and returns it with its file set. A fixed path is needed where
    // another sequence names the same file; a path made from section and title could not be relied
    // on for that.
    auto named = [](LeafDescription l, const QString& file) {
        l.file = file;
        return l;
    };
    SequenceDescription s0 = Sequence(QStringLiteral("0000"), QStringLiteral("2024-01-15"), QString());
    s0.leaves = {Leaf(QStringLiteral("cover-0000"), cover, QStringLiteral("Cover letter")),
                 named(Leaf(QStringLiteral("qos"), kQos, QStringLiteral("Quality overall summary")),
                       QStringLiteral("m2/23-qos/qos.pdf")),
                 named(Leaf(QStringLiteral("intro"), kIntro, QStringLiteral("Introduction")),
                       QStringLiteral("m2/22-intro/introduction.pdf")),
                 Leaf(QStringLiteral("limits"), kSubstanceLimits, QStringLiteral("Drug substance tests and limits")),
                 Leaf(QStringLiteral("co"), kClinicalOverview, QStringLiteral("Clinical overview"))};
    SequenceDescription s1 = Sequence(QStringLiteral("0001"), QStringLiteral("2024-03-01"), QString());
    // File paths start at the sequence folder, so "../0000/" leads from 0001 into 0000. These
    // leaves are new in their sequence but name an existing document. The second spells the path
    // in other case than the "introduction.pdf" of 0000, and that difference is the point of the
    // case, so the spelling should stay.
    s1.leaves = {Leaf(QStringLiteral("cover-0001"), cover, QStringLiteral("Cover letter")),
                 named(Leaf(QStringLiteral("qos-again"), kNonclinicalOverview, QStringLiteral("Quality summary again")),
                       QStringLiteral("../0000/m2/23-qos/qos.pdf")),
                 named(Leaf(QStringLiteral("intro-upper"), kIntro, QStringLiteral("Introduction in capitals")),
                       QStringLiteral("../0000/M2/22-INTRO/Introduction.PDF")),
                 Modify(Operation::Append, QStringLiteral("limits-a"), QStringLiteral("limits"),
                        QStringLiteral("Drug substance tests and limits, addendum"))};
    SequenceDescription s2 = Sequence(QStringLiteral("0002"), QStringLiteral("2024-05-01"), QString());
    s2.leaves = {Leaf(QStringLiteral("cover-0002"), cover, QStringLiteral("Cover letter")),
                 named(Leaf(QStringLiteral("qos-third"), kClinicalOverview, QStringLiteral("Quality summary third")),
                       QStringLiteral("../0000/m2/23-qos/qos.pdf")),
                 Modify(Operation::Replace, QStringLiteral("limits-r"), QStringLiteral("limits"),
                        QStringLiteral("Drug substance tests and limits, revised"))};
    // Index 2 is the replacement at the end of the list above; a leaf added before it would make
    // this line hit the wrong one. The sequence is stated outright, so the replacement concerns
    // the original of 0000 and not the addendum of 0001.
    s2.leaves[2].modifiedSequence = QStringLiteral("0000");
    SequenceDescription s3 = Sequence(QStringLiteral("0003"), QStringLiteral("2024-07-01"), QString());
    // The deletion names the replacement of 0002 and not the first document, so the chain runs
    // from "limits" to "limits-r" to its removal.
    s3.leaves = {Leaf(QStringLiteral("cover-0003"), cover, QStringLiteral("Cover letter")),
                 Modify(Operation::Delete, QStringLiteral("limits-d"), QStringLiteral("limits-r"))};
    app.sequences = {s0, s1, s2, s3};
    return app;
}

} // namespace ectdgen
