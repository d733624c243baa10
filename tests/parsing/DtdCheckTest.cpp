// The DTD check of an open: each distinct DTD (its text and the files it includes) is parsed once
// per open, whatever the number of sequences and reading threads, and the check gives the same
// warnings as parsing each sequence's DTD anew would.

#include "foundation/Xml.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace dtd_check_test {

namespace {

constexpr int kSequences = 16;

struct Checked {
    QStringList warnings;
    qint64 filesLoaded = 0; // files the DTD parses read
};

Checked openAndCheck(const QString& folder, int threads)
{
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    Checked c;
    TestParse parse;
    parse.ReadOptions().ReadingThreadCount = threads;
    parse.ReadOptions().ShowWarningInfo = true; // with the DTD check
    parse.BackboneInfoManager->BackboneType = btApplication;
    const qint64 before = xml::EntityFilesLoaded();
    parse.FillBackboneInfoList(folder);
    c.filesLoaded = xml::EntityFilesLoaded() - before;
    EXPECT_EQ(parse.ApplicationInfo->GetSubmissionCount(), kSequences);
    for (const QString& w : parse.Document().BrokenSubmissionsInfoList)
        if (!w.isEmpty()) c.warnings << w;
    return c;
}

// Every file below `folder` whose name is `name`.
QStringList filesNamed(const QString& folder, const QString& name)
{
    QStringList out;
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

bool prepend(const QString& file, const QByteArray& text)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray old = f.readAll();
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text + old) == text.size() + old.size();
}

class DtdCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto app = ectdgen::LargeApplication(kSequences, 20, QStringLiteral("eu"), QStringLiteral("2.0"));
        const auto written = ectdgen::WriteApplication(app, dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        // Every sequence carries its own copy of the regional DTD, which includes its modules
        // through parameter entities.
        modules = filesNamed(dir.path(), QStringLiteral("eu-envelope.mod"));
        ASSERT_EQ(modules.size(), kSequences);
        ASSERT_EQ(filesNamed(dir.path(), QStringLiteral("eu-regional.dtd")).size(), kSequences);
    }

    QTemporaryDir dir;
    QStringList modules;
};

} // namespace

TEST_F(DtdCheck, EachDistinctDtdIsParsedOncePerOpen)
{
    for (const int threads : {1, 4}) {
        const Checked c = openAndCheck(dir.path(), threads);
        EXPECT_EQ(c.warnings, QStringList()) << threads << " threads: " << c.warnings.join('\n').toStdString();
        // The backbone DTD, the regional DTD and the two modules it includes, each read once
        // (a parse per sequence reads four files for each of the sixteen sequences).
        EXPECT_EQ(c.filesLoaded, 4) << threads << " threads";
    }
}

TEST_F(DtdCheck, AnIncludedFileThatDiffersGivesItsOwnDtd)
{
    // One sequence's envelope module demands an attribute its regional file lacks: its regional
    // file alone is invalid, although its DTD file has the same text as every other sequence's.
    const QString changed = modules[kSequences / 2];
    const QString sequence = changed.section(QLatin1Char('/'), -4, -4);
    ASSERT_TRUE(prepend(changed, "<!ATTLIST eu:eu-backbone corvane-probe CDATA #REQUIRED>\n"));
    for (const int threads : {1, 4}) {
        const Checked c = openAndCheck(dir.path(), threads);
        const QString all = c.warnings.join('\n');
        ASSERT_EQ(c.warnings.size(), 1) << threads << " threads: " << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("corvane-probe"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QLatin1Char('/') + sequence + QLatin1Char('/'))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("eu-regional.xml"))) << all.toStdString();
        // The changed copy is a second regional DTD with its own modules.
        EXPECT_EQ(c.filesLoaded, 7) << threads << " threads";
    }
}

TEST_F(DtdCheck, AContentModelThatCannotBeBuiltIsNamedInTheWarning)
{
    // The first declaration of an element holds: this one cannot be turned into an automaton
    // (two branches begin with the same element), and the regional file uses the element.
    const QString changed = modules[3];
    const QString sequence = changed.section(QLatin1Char('/'), -4, -4);
    ASSERT_TRUE(prepend(changed, "<!ELEMENT tracking ((number, number) | number)>\n"));
    for (const int threads : {1, 4}) {
        const Checked c = openAndCheck(dir.path(), threads);
        const QString all = c.warnings.join('\n');
        ASSERT_EQ(c.warnings.size(), 1) << threads << " threads: " << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Content model of tracking is not determinist"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QLatin1Char('/') + sequence + QLatin1Char('/'))) << all.toStdString();
    }
}

TEST_F(DtdCheck, AStoppedOpenEndsTheCheckWithoutWarnings)
{
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    parse.ReadOptions().ShowWarningInfo = true;
    parse.Stop = true;
    const qint64 before = xml::EntityFilesLoaded();
    for (const QString& regional : filesNamed(dir.path(), QStringLiteral("eu-regional.xml"))) {
        xml::Document doc;
        ASSERT_TRUE(doc.load(regional)) << regional.toStdString();
        parse.ValidateLoadedDocument(regional, doc);
    }
    // No DTD is read once the open is stopped, and nothing half-read is reported.
    EXPECT_EQ(xml::EntityFilesLoaded() - before, 0);
    EXPECT_EQ(parse.Document().BrokenSubmissionsInfoList.join('\n'), QString());
}

} // namespace dtd_check_test
