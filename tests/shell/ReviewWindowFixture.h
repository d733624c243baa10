#pragma once
// The main window opened in hand-off mode against a hand-off server and the in-process review
// server, both on 127.0.0.1: a program folder and per-user folders of their own, a language
// module, short HTTP timeouts for the hand-off server, a long one for the review server's calls
// (the tests make some of them slow on purpose and see the window served meanwhile), and the
// message boxes collected instead of shown.

#include "ReviewServer.h"
#include "review/AnnotationWS.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class ReviewWindowFixture : public testsupport::HandoffWindowFixture {
protected:
    reviewserver::ReviewServer review;

    void SetUp() override
    {
        HandoffWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        SetReviewTimeouts({1000, 10000});
        ASSERT_TRUE(review.start());
    }
    void TearDown() override
    {
        SetReviewTimeouts({});
        HandoffWindowFixture::TearDown();
    }

    // The window opened from the hand-off server's message, which names the review server and
    // `userName` (no review server when `withReview` is false); returns once the open and the
    // review start-up are over.
    std::unique_ptr<TFrmMain> openWindow(const QString& userName, bool withReview = true)
    {
        testsupport::HandoffMessageOptions options;
        if (withReview) options.extraCallbacks = review.handoffCallbacks("/apps/123456", userName);
        server.setMessageOptions(options);
        auto w = createWindow({"rurev://" + server.messageUrl()});
        TFrmMain* p = w.get();
        // The end message of the review start-up arms the menu pass once (without a review server
        // there is none): the window is ready when the open is over and that pass has run.
        int menuPasses = 0;
        const QMetaObject::Connection counting =
            QObject::connect(Named<TTimer>(*p, "TimerTessel"), &TTimer::OnTimer, p, [&menuPasses] { ++menuPasses; });
        p->show();
        EXPECT_TRUE(testsupport::SpinUntil(
            [p, &menuPasses, withReview] {
                return !Named<TTimer>(*p, "TimerOpenApp")->Enabled() && p->RunningWorkerThreadCount() == 0
                    && (!withReview || menuPasses > 0);
            },
            10000));
        QObject::disconnect(counting);
        return w;
    }
};
