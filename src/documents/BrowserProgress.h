#pragma once
// The status bar's progress bar while a web page loads: shown when the load begins, moved as it
// goes on, hidden when it ends.

#include <QObject>
#include <QPointer>

class QProgressBar;
class TDocumentTabs;

class TBrowserProgress : public QObject {
    Q_OBJECT
public:
    TBrowserProgress(QProgressBar* Bar, QObject* parent = nullptr);

    // Follows the loading of every web tab the tabs hook.
    void Watch(TDocumentTabs* Tabs);

    void BeforeNavigate();
    // The bar's maximum and position; nothing for a maximum below 1 (a load that has ended).
    void ProgressChange(int Progress, int ProgressMax);
    void NavigateComplete();

private:
    QPointer<QProgressBar> m_bar;
};
