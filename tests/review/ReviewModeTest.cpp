// Review mode as the README reaches it: the review server, the hand-off server on an application
// folder written by ectdgen, and the viewer started on the printed rurev:// address, all three
// the real programs. The viewer logs in: the review server is asked for the status words and the
// indications, which the viewer asks for only once its user is logged in.

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace {

// A program run for the test and ended with it; its output collected.
class Program {
public:
    Program(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_p.setProcessEnvironment(env);
        m_p.setProgram(program);
        m_p.setArguments(arguments);
        m_p.start();
        m_p.waitForStarted(10000);
    }
    ~Program()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            if (!m_p.waitForFinished(5000)) {
                m_p.kill();
                m_p.waitForFinished(5000);
            }
        }
    }
    // Waits until the output holds a match of `pattern`; its first group, or the whole match.
    QString waitFor(const QString& pattern, int ms)
    {
        const QRegularExpression re(pattern);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_out += QString::fromUtf8(m_p.readAllStandardOutput());
            m_err += QString::fromUtf8(m_p.readAllStandardError());
            const QRegularExpressionMatch m = re.match(m_out);
            if (m.hasMatch()) return m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
            if (m_p.state() == QProcess::NotRunning) break;
            m_p.waitForReadyRead(100);
        }
        return {};
    }
    QString output() const { return m_out; }
    QString errors() const { return m_err; }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
    QString m_out, m_err;
};

QString viewerLog(const QString& appData)
{
    QString text;
    const QString logs = appData + QStringLiteral("/Brinmoor/TalveraCorvaneZ533/logs");
    for (const QString& f : QDir(logs).entryList({QStringLiteral("log4d_*.log")}, QDir::Files))
        text += QString::fromUtf8(testsupport::ReadFile(logs + QLatin1Char('/') + f));
    return text;
}

} // namespace

TEST(ReviewMode, TheReadmesCommandsBringTheViewerToTheReviewServerLoggedIn)
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("apps/123456"));
    {
        Program ectdgen(QStringLiteral(ECTDGEN_PROGRAM), {QStringLiteral("sample-us"), folder});
        ASSERT_TRUE(ectdgen.process().waitForFinished(120000));
        ASSERT_EQ(ectdgen.process().exitCode(), 0) << ectdgen.process().readAllStandardError().toStdString();
    }

    // build/bin/review-server --port 8888 --data review.db (on a free port here)
    Program review(QStringLiteral(REVIEW_SERVER_PROGRAM),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                    work.filePath(QStringLiteral("review.db"))});
    const QString reviewBase = review.waitFor(QStringLiteral("Review server at (http://\\S+)"), 20000);
    ASSERT_FALSE(reviewBase.isEmpty()) << review.errors();

    // build/bin/handoff-server --app /tmp/apps/123456 --review http://127.0.0.1:8888 --user reviewer
    Program handoff(QStringLiteral(HANDOFF_SERVER_PROGRAM),
                    {QStringLiteral("--app"), folder, QStringLiteral("--review"), reviewBase, QStringLiteral("--user"),
                     QStringLiteral("reviewer")});
    const QString address = handoff.waitFor(QStringLiteral("(?:^|\\n)(rurev://\\S+)"), 20000);
    ASSERT_FALSE(address.isEmpty()) << handoff.output() << handoff.errors();

    // build/bin/TalveraCorvane 'rurev://...', with folders of its own and no screen.
    QTemporaryDir home, appData, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("APPDATA"), appData.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.remove(QStringLiteral("CORVANE_APP_DIR"));
    Program viewer(QStringLiteral(VIEWER_PROGRAM), {address}, env);
    ASSERT_EQ(viewer.process().state(), QProcess::Running);

    // The servlet log-in of the hand-off's user, then what only a logged-in viewer asks.
    EXPECT_FALSE(review.waitFor(QStringLiteral("POST /Tessel/UserService login user=reviewer -> 200"), 90000).isEmpty())
        << review.output() << viewerLog(appData.path());
    EXPECT_FALSE(review.waitFor(QStringLiteral("getAnnoFlagWS -> 200"), 30000).isEmpty())
        << review.output() << viewerLog(appData.path());
    EXPECT_FALSE(review.waitFor(QStringLiteral("getNoteIndicationWS user=reviewer -> 200"), 30000).isEmpty())
        << review.output() << viewerLog(appData.path());
    // The viewer opened the application from the hand-off server and says it logged in.
    const QString log = viewerLog(appData.path());
    EXPECT_TRUE(log.contains(QStringLiteral("end - TESSEL Login"))) << log;
    EXPECT_FALSE(log.contains(QStringLiteral("is not in Servlet."))) << log;
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral(".cache/eCTDCache/dfs/123456.toc"))))
        << testsupport::ListFilesRecursive(home.path()).join(QLatin1Char('\n'));
}
