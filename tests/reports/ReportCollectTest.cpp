// Collecting a report's rows on the worker: a finished collection answers true; the progress
// window's Cancel stops the job and answers false.

#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

TEST(ReportCollect, AFinishedCollectionAnswersTrueWithItsResult)
{
    QWidget parent;
    int collected = 0;
    EXPECT_TRUE(
        RunReportCollection(&parent, "Collecting", [&](const std::atomic<bool>&, const TReportProgress& progress) {
            for (int i = 1; i <= 10; ++i) {
                collected = i;
                progress(i, 10);
            }
        }));
    EXPECT_EQ(collected, 10);
}

TEST(ReportCollect, CancelInTheProgressWindowStopsTheJob)
{
    QWidget parent;
    parent.show();
    std::atomic<bool> stopped{false};
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* dialog : parent.findChildren<QProgressDialog*>()) {
            if (!dialog->isVisible()) continue;
            if (auto* cancel = dialog->findChild<QPushButton*>()) {
                cancel->click();
                clicked = true;
                poll.stop();
            }
        }
    });
    poll.start(50);
    const bool finished =
        RunReportCollection(&parent, "Collecting", [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
            for (int i = 0; !stop.load() && i < 2000; ++i) {
                progress(i, 0);
                QThread::msleep(5);
            }
            stopped = stop.load();
        });
    EXPECT_TRUE(clicked) << "the progress window showed";
    EXPECT_FALSE(finished);
    EXPECT_TRUE(stopped.load());
}

TEST(ReportExportKinds, TheFileEndingChoosesTheWriter)
{
    struct Case {
        const char* name;
        bool tracking;
        const char* kind;
    };
    for (const Case& c : {Case{"a.html", false, "html"}, Case{"a.HTML", false, "html"}, Case{"a.htm", false, "html"},
                          Case{"a.xls", false, "xls"}, Case{"a.txt", false, ""}, Case{"a.htm", true, "html"},
                          Case{"a.html", true, "html"}, Case{"a.TXT", true, "txt"}, Case{"a.xls", true, "xls"},
                          Case{"a.pdf", true, ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportExportKind(c.name, c.tracking), QString(c.kind));
    }
}
