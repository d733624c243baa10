#include "support/TestSupport.h"

#include "common/ProgramLog.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(content) == content.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

LogCapture::LogCapture() : m_env("APPDATA", m_dir.path())
{
    SetLogEnabledCheck([] { return true; });
}

LogCapture::~LogCapture() { SetLogEnabledCheck({}); }

QStringList LogCapture::lines() const
{
    QStringList out;
    for (const QString& f : ListFilesRecursive(m_dir.path()))
        out += QString::fromUtf8(ReadFile(m_dir.filePath(f))).split("\r\n", Qt::SkipEmptyParts);
    return out;
}

QStringList RequiredProgramFiles()
{
    return {"languages/language_en.xml",
            "system/US-NodeTitle.xml",
            "system/EU-NodeTitle.xml",
            "system/CA-NodeTitle.xml",
            "system/JP-NodeTitle.xml",
            "system/STF-Valid-Values.xml",
            "system/SectionFilterSettingsFile/US_FiltersSettings.xml",
            "system/SectionFilterSettingsFile/EU_FiltersSettings.xml",
            "system/SectionFilterSettingsFile/CA_FiltersSettings.xml",
            "system/SectionFilterSettingsFile/JP_FiltersSettings.xml"};
}

bool MakeProgramFolder(const QString& dir, const QStringList& leaveOut)
{
    const QByteArray english = ReadFile(SourceDir() + "/languages/language_en.xml");
    for (const QString& f : RequiredProgramFiles()) {
        if (leaveOut.contains(f)) continue;
        if (!WriteFile(dir + "/" + f, f.endsWith("language_en.xml") ? english : QByteArray("<x/>"))) return false;
    }
    return true;
}

QStringList ListFilesRecursive(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

QString SourceDir() { return QStringLiteral(CORVANE_SOURCE_DIR); }
QString DtdDir() { return QStringLiteral(CORVANE_DTD_DIR); }

bool SpinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void ReplaceInFile(const QString& file, const QString& from, const QString& to)
{
    QByteArray bytes = ReadFile(file);
    ASSERT_TRUE(bytes.contains(from.toUtf8())) << file.toStdString() << ": " << from.toStdString();
    bytes.replace(from.toUtf8(), to.toUtf8());
    ASSERT_TRUE(WriteFile(file, bytes)) << file.toStdString();
}

void ExpectRecordedLines(const QString& file, const QString& record)
{
    if (qEnvironmentVariableIntValue("CORVANE_RECORD_VIEWS") == 1) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(record.toUtf8());
        return;
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = record.split(QLatin1Char('\n'));
    ASSERT_GT(expected.size(), 200);
    // The first difference, with its line number, rather than two walls of text.
    for (qsizetype k = 0; k < std::min(expected.size(), actual.size()); ++k)
        ASSERT_EQ(actual[k].toStdString(), expected[k].toStdString())
            << "line " << k + 1 << " of " << file.toStdString();
    EXPECT_EQ(actual.size(), expected.size());
}

} // namespace testsupport
