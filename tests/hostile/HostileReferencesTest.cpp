// References that lead out of the application: the regional file, study tagging files, sequence
// folders and documents named by hostile references or reached through symbolic links. Each row
// puts a marked file outside the application, opens the application through the readers (the
// sequences, the current view's merge, every study tagging file as the trees read them) and
// checks that the marked text never reaches the model, that the warning list the user is shown
// names the refusal, and that the legitimate references between the sequences, set up in the same
// application, still work.

#include "parsing/CurrentView.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using testsupport::ScopedEnv;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace hostile_references_test {

namespace {

const QString kMarker = QStringLiteral("MARKER-OUTSIDE-7F3A");

QByteArray readAll(const QString& file) { return testsupport::ReadFile(file); }
void writeAll(const QString& file, const QByteArray& bytes) { ASSERT_TRUE(testsupport::WriteFile(file, bytes)); }

// The text of an XML file with the marker in every title and as the application number.
QByteArray marked(const QByteArray& xml)
{
    QString text = QString::fromUtf8(xml);
    text.replace(QStringLiteral("<title>"), QStringLiteral("<title>") + kMarker + QLatin1Char(' '));
    text.replace(QRegularExpression(QStringLiteral(">[^<]*</application-number>")),
                 QStringLiteral(">") + kMarker + QStringLiteral("</application-number>"));
    return text.toUtf8();
}

void copyTree(const QString& from, const QString& to)
{
    for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        ASSERT_TRUE(QFile::copy(file, target));
    }
}

// Replaces the value of the first xlink:href of `file` that equals `from` (any, when empty).
void replaceHref(const QString& file, const QString& from, const QString& to)
{
    QByteArray text = readAll(file);
    const QByteArray key = "xlink:href=\"";
    const qsizetype at = from.isEmpty() ? text.indexOf(key) : text.indexOf(key + from.toUtf8() + '"');
    ASSERT_GE(at, 0) << file.toStdString() << ": no reference " << from.toStdString();
    const qsizetype start = at + key.size();
    const qsizetype end = text.indexOf('"', start);
    text.replace(start, end - start, to.toUtf8());
    writeAll(file, text);
}

// The generated application (US 3.3, sequences 0000 and 0001) with the legitimate references
// between its sequences, and "elsewhere" beside it holding marked files.
struct Setting {
    QTemporaryDir tmp;
    QString app, elsewhere;
    ectdgen::WriteResult written;
    QString stf0000; // 0000's study tagging file, relative to the application folder
    QString qos0000; // a document of 0000, relative to the application folder
    QString crossDocumentHref, crossStudyHref; // 0001's references into 0000

    QString index(const char* seq) const { return app + QLatin1Char('/') + QLatin1String(seq) + "/index.xml"; }

    const ectdgen::WrittenLeaf* leaf(const char* seq, const std::function<bool(const ectdgen::WrittenLeaf&)>& is) const
    {
        for (const ectdgen::WrittenLeaf& l : written.leaves)
            if (l.sequence == QLatin1String(seq) && is(l)) return &l;
        return nullptr;
    }

    void make()
    {
        app = tmp.filePath("app");
        elsewhere = tmp.filePath("elsewhere");
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        written = ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), app, options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();

        const auto* stf = leaf("0000", [](const auto& l) { return l.studyFile; });
        const auto* qos = leaf("0000", [](const auto& l) { return l.id == QLatin1String("qos"); });
        ASSERT_TRUE(stf && qos);
        stf0000 = stf->file;
        qos0000 = qos->file;

        // Marked files outside the application.
        writeAll(elsewhere + "/regional.xml", marked(readAll(app + "/0000/m1/us/us-regional.xml")));
        writeAll(elsewhere + "/m1/us/us-regional.xml", marked(readAll(app + "/0000/m1/us/us-regional.xml")));
        writeAll(elsewhere + "/stf.xml", marked(readAll(app + QLatin1Char('/') + stf0000)));
        writeAll(elsewhere + "/secret.pdf", "%PDF-1.4 " + kMarker.toUtf8());
        copyTree(app + "/0001", tmp.filePath("elsewhere-seq/0002"));
        for (QDirIterator it(tmp.filePath("elsewhere-seq/0002"), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString f = it.next();
            writeAll(f, marked(readAll(f)));
        }

        // 0001 reaches into 0000 the way real applications do: its regional file through a climb
        // out of its folder and back in (names in another case, as made on Windows), a document
        // and its study tagging file in the earlier sequence.
        replaceHref(index("0001"), "m1/us/us-regional.xml", "../0001/M1/us/US-REGIONAL.xml");
        const auto* doc = leaf("0001", [](const auto& l) {
            return !l.studyFile && !l.href.isEmpty() && l.container.endsWith(QLatin1String("index.xml"));
        });
        const auto* stf1 = leaf("0001", [](const auto& l) { return l.studyFile; });
        ASSERT_TRUE(doc && stf1);
        crossDocumentHref = "../" + qos0000;
        crossStudyHref = "../" + stf0000;
        replaceHref(index("0001"), doc->href, crossDocumentHref);
        replaceHref(index("0001"), stf1->href, crossStudyHref);
    }
};

// One open of a folder through the readers, and everything it put into the model as text.
struct Opened {
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    QString model; // every title, number and file name of the model and the merged view
    QString warnings; // the "Warning Information" list
    QStringList studyTitles; // of the study tagging files read

    Opened(const QString& folder, TBackboneType type)
    {
        parse.ReadOptions().ShowWarningInfo = true;
        parse.BackboneInfoManager->BackboneType = type;
        parse.FillBackboneInfoList(folder);
        const TMergedView view = BuildMergedView(parse.Document());
        model += QString::fromUtf8(view.Backbone.toBytes(false)) + QString::fromUtf8(view.Regional.toBytes(false));
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList()) {
            model += s->ApplicationNumber + QLatin1Char('\n') + s->RegionXmlFileName + QLatin1Char('\n');
            for (TItemNodeInfo* rec : s->ItemNodeInfoList) {
                if (rec->SectionInfo) model += rec->SectionInfo->CompositeName + QLatin1Char('\n');
                if (rec->NodeType != ntLeaf || !rec->LeafInfo) continue;
                model += rec->LeafInfo->title + QLatin1Char('\n');
                // Every study tagging file, read as the trees read it.
                if (!IsSTFLeaf(rec->LeafInfo)) continue;
                if (const TSTFLeafInfo* stf = parse.ParseSTFLeafInfo(rec->LeafInfo->url, false)) {
                    studyTitles.append(stf->STFTitle);
                    model += stf->STFTitle + QLatin1Char('\n');
                    for (const TSTFDocContent* d : stf->STFDocContentList) model += d->title + QLatin1Char('\n');
                }
            }
        }
        warnings = parse.Document().BrokenSubmissionsInfoList.join(QLatin1Char('\n'));
    }

    TSubmissionInfo* sequence(const char* number) const
    {
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            if (s->SequenceNumber == QLatin1String(number)) return s;
        return nullptr;
    }
    TLeafInfo* leafWithHref(const char* seq, const QString& href) const
    {
        if (TSubmissionInfo* s = sequence(seq))
            for (TItemNodeInfo* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntLeaf && rec->LeafInfo && rec->LeafInfo->xlink_href == href) return rec->LeafInfo;
        return nullptr;
    }
};

// What still works in every row: 0001's references into the application.
void expectLegitimateReferencesWork(const Setting& s, const Opened& o)
{
    const TSubmissionInfo* s1 = o.sequence("0001");
    ASSERT_NE(s1, nullptr) << o.warnings.toStdString();
    EXPECT_EQ(s1->Region, "us");
    EXPECT_EQ(s1->M1DTDVersion, "3.3") << "the regional file of 0001 was not read";
    EXPECT_EQ(s1->RegionXmlFileName, s.app + "/0001/m1/us/us-regional.xml");
    EXPECT_EQ(s1->ApplicationNumber, "123456");
    const TLeafInfo* doc = o.leafWithHref("0001", s.crossDocumentHref);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(IsOpenableLocalDocument(doc->url, TLocationContext{nullptr, &o.parse.Document()}))
        << doc->url.toStdString();
    EXPECT_TRUE(o.studyTitles.contains("Study EX-301")) << o.studyTitles.join(" | ").toStdString();
    EXPECT_FALSE(o.warnings.contains(s.crossDocumentHref));
    EXPECT_FALSE(o.warnings.contains(s.crossStudyHref));
}

struct Row {
    const char* name;
    std::function<void(Setting&)> make;
    int sequences; // read in the end
    QStringList warningHas; // texts the warning list holds
    QString refusedDocumentHref = QString(); // a document of 0000 that must not open
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

void setRegionalHref(Setting& s, const QString& href) { replaceHref(s.index("0000"), "m1/us/us-regional.xml", href); }

const Row kRows[] = {
    {"regional_four_dots",
     [](Setting& s) { setRegionalHref(s, "....//....//elsewhere/regional.xml"); },
     2,
     {"....//....//elsewhere/regional.xml", "refused", "no folder name"}},
    {"regional_climbing_out",
     [](Setting& s) { setRegionalHref(s, "../../elsewhere/m1/us/us-regional.xml"); },
     2,
     {"../../elsewhere/m1/us/us-regional.xml", "refused", "outside"}},
    {"regional_encoded_climb",
     [](Setting& s) { setRegionalHref(s, "%2e%2e/%2e%2e/elsewhere/regional.xml"); },
     2,
     {"%2e%2e/%2e%2e/elsewhere/regional.xml", "encoded"}},
    {"regional_absolute",
     [](Setting& s) { setRegionalHref(s, s.elsewhere + "/regional.xml"); },
     2,
     {"/elsewhere/regional.xml", "absolute"}},
    {"regional_etc_passwd", [](Setting& s) { setRegionalHref(s, "/etc/passwd"); }, 2, {"/etc/passwd", "absolute"}},
    {"regional_backslashes",
     [](Setting& s) { setRegionalHref(s, "..\\..\\elsewhere\\m1\\us\\us-regional.xml"); },
     2,
     {"..\\..\\elsewhere\\m1\\us\\us-regional.xml", "outside"}},
    {"regional_file_is_a_link_out",
     [](Setting& s) {
         ASSERT_TRUE(QFile::remove(s.app + "/0000/m1/us/us-regional.xml"));
         ASSERT_TRUE(QFile::link(s.elsewhere + "/regional.xml", s.app + "/0000/m1/us/us-regional.xml"));
     },
     2,
     {"m1/us/us-regional.xml", "symbolic link"}},
    {"regional_folder_is_a_link_out",
     [](Setting& s) {
         ASSERT_TRUE(QDir(s.app + "/0000/m1/us").removeRecursively());
         ASSERT_TRUE(QFile::link(s.elsewhere + "/m1/us", s.app + "/0000/m1/us"));
     },
     2,
     {"symbolic link"}},
    {"sequence_folder_is_a_link_out",
     [](Setting& s) { ASSERT_TRUE(QFile::link(s.tmp.filePath("elsewhere-seq/0002"), s.app + "/0002")); },
     2,
     {"/app/0002", "symbolic link"}},
    {"index_is_a_link_out",
     [](Setting& s) {
         writeAll(s.elsewhere + "/index.xml", marked(readAll(s.index("0000"))));
         ASSERT_TRUE(QFile::remove(s.index("0000")));
         ASSERT_TRUE(QFile::link(s.elsewhere + "/index.xml", s.index("0000")));
     },
     1,
     {"/app/0000/index.xml", "symbolic link"}},
    {"study_file_reference_climbs_out",
     [](Setting& s) {
         replaceHref(s.index("0000"), s.leaf("0000", [](const auto& l) { return l.studyFile; })->href,
                     "../../elsewhere/stf.xml");
     },
     2,
     {"study tagging file", "/elsewhere/stf.xml", "outside"}},
    {"study_file_is_a_link_out",
     [](Setting& s) {
         // 0000's own study file stays: 0001 refers to it.
         ASSERT_TRUE(QFile::link(s.elsewhere + "/stf.xml", s.app + "/0000/m5/linked-stf.xml"));
         replaceHref(s.index("0000"), s.leaf("0000", [](const auto& l) { return l.studyFile; })->href,
                     "m5/linked-stf.xml");
     },
     2,
     {"study tagging file", "symbolic link"}},
    {"document_reference_climbs_out",
     [](Setting& s) {
         replaceHref(s.index("0000"), s.leaf("0000", [](const auto& l) { return l.id == "limits"; })->href,
                     "../../elsewhere/secret.pdf");
     },
     2,
     {},
     "../../elsewhere/secret.pdf"},
    {"document_reference_into_a_link_out",
     [](Setting& s) {
         ASSERT_TRUE(QFile::link(s.elsewhere, s.app + "/0000/m2/linked"));
         replaceHref(s.index("0000"), s.leaf("0000", [](const auto& l) { return l.id == "limits"; })->href,
                     "m2/linked/secret.pdf");
     },
     2,
     {},
     "m2/linked/secret.pdf"},
};

class HostileReference : public ::testing::TestWithParam<Row> { };

} // namespace

TEST_P(HostileReference, OutsideFileIsNotReadAndTheApplicationStillOpens)
{
    const Row& row = GetParam();
    Setting s;
    s.make();
    if (HasFatalFailure()) return;
    row.make(s);
    if (HasFatalFailure()) return;

    Opened o(s.app, btApplication);
    EXPECT_FALSE(o.model.contains(kMarker)) << "an outside file reached the model";
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), row.sequences) << o.warnings.toStdString();
    for (const QString& text : row.warningHas) EXPECT_TRUE(o.warnings.contains(text)) << o.warnings.toStdString();
    if (!row.refusedDocumentHref.isEmpty()) {
        const TLeafInfo* leaf = o.leafWithHref("0000", row.refusedDocumentHref);
        ASSERT_NE(leaf, nullptr);
        EXPECT_FALSE(IsOpenableLocalDocument(leaf->url, TLocationContext{nullptr, &o.parse.Document()}));
    }
    // The sequence the hostile reference stands in is read with what its own folder holds.
    if (row.sequences == 2) {
        EXPECT_NE(o.sequence("0000"), nullptr);
    }
    expectLegitimateReferencesWork(s, o);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileReference, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Without any hostile reference nothing is refused: no warning at all.
TEST(HostileReferenceBaseline, TheLegitimateApplicationOpensWithoutWarnings)
{
    Setting s;
    s.make();
    if (HasFatalFailure()) return;
    Opened o(s.app, btApplication);
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 2);
    EXPECT_TRUE(o.warnings.trimmed().isEmpty()) << o.warnings.toStdString();
    EXPECT_EQ(o.studyTitles.size(), 2) << o.studyTitles.join(" | ").toStdString();
    expectLegitimateReferencesWork(s, o);
}

// A sequence opened alone reads from its own folder and from the sequence folders beside it
// (its references to earlier sequences), but not from the rest of the folder above it.
TEST(HostileReferenceSingleSequence, ReachesTheSequencesBesideItAndNothingElse)
{
    Setting s;
    s.make();
    if (HasFatalFailure()) return;
    {
        Opened o(s.app + "/0001", btSubmission);
        EXPECT_FALSE(o.model.contains(kMarker));
        const TSubmissionInfo* s1 = o.sequence("0001");
        ASSERT_NE(s1, nullptr);
        EXPECT_EQ(s1->M1DTDVersion, "3.3");
        const TLeafInfo* doc = o.leafWithHref("0001", s.crossDocumentHref);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(IsOpenableLocalDocument(doc->url, TLocationContext{nullptr, &o.parse.Document()}));
        EXPECT_TRUE(o.studyTitles.contains("Study EX-301")) << o.studyTitles.join(" | ").toStdString();
        EXPECT_TRUE(o.warnings.trimmed().isEmpty()) << o.warnings.toStdString();
    }

    // Files beside the sequence folders, in the application folder itself.
    writeAll(s.app + "/notes/secret.pdf", "%PDF-1.4 " + kMarker.toUtf8());
    writeAll(s.app + "/notes/stf.xml", readAll(s.elsewhere + "/stf.xml"));
    replaceHref(s.index("0001"), s.crossDocumentHref, "../notes/secret.pdf");
    replaceHref(s.index("0001"), s.crossStudyHref, "../notes/stf.xml");
    Opened o(s.app + "/0001", btSubmission);
    EXPECT_FALSE(o.model.contains(kMarker));
    const TLeafInfo* doc = o.leafWithHref("0001", "../notes/secret.pdf");
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(IsOpenableLocalDocument(doc->url, TLocationContext{nullptr, &o.parse.Document()}));
    EXPECT_TRUE(o.warnings.contains("notes/stf.xml")) << o.warnings.toStdString();
    EXPECT_TRUE(o.warnings.contains("sequence folders")) << o.warnings.toStdString();
    EXPECT_TRUE(o.parse.Document().STFFileNameList.join('\n').contains("notes/stf.xml"));
}

} // namespace hostile_references_test
