/*
 * Connects the loading signals of the document tabs to one progress bar, held by a guarded pointer
 * so that the handlers do nothing once the bar is destroyed.
 */
#include "documents/BrowserProgress.h"

#include "documents/DocumentTabs.h"

#include <QProgressBar>

#include <algorithm>

TBrowserProgress::TBrowserProgress(QProgressBar* Bar, QObject* parent) : QObject(parent), m_bar(Bar) { }

void TBrowserProgress::Watch(TDocumentTabs* Tabs)
{
    if (!Tabs) return;
    connect(Tabs, &TDocumentTabs::browserNavigateStarted, this, &TBrowserProgress::BeforeNavigate);
    connect(Tabs, &TDocumentTabs::browserProgressChanged, this, &TBrowserProgress::ProgressChange);
    connect(Tabs, &TDocumentTabs::browserNavigateComplete, this, &TBrowserProgress::NavigateComplete);
}

void TBrowserProgress::BeforeNavigate()
{
    if (!m_bar) return;
    m_bar->setValue(m_bar->minimum());
    m_bar->show();
}

void TBrowserProgress::ProgressChange(int Progress, int ProgressMax)
{
    if (!m_bar || ProgressMax < 1) return;
    // The range goes first, since QProgressBar ignores a value outside its current range: 50 would
    // be refused while the maximum was still 40.
    m_bar->setRange(0, ProgressMax);
    m_bar->setValue(std::clamp(Progress, 0, ProgressMax));
}

void TBrowserProgress::NavigateComplete()
{
    if (m_bar) m_bar->hide();
}
