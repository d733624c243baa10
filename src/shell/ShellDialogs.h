#pragma once
// The main window's dialogs: Properties (tree menu and tab menu), the revisions window, the
// Options dialog, the about box and the Help menu. The window makes one and forgets it; the
// controller connects the window's commands to its dialogs.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TFrmMain;
class TFrmConfig;
class TFrmSubmissionHistory;
class TVirtualStringTree;
struct TConfigChanges;

class TShellDialogs : public QObject {
    Q_OBJECT
public:
    explicit TShellDialogs(TFrmMain& window);
    ~TShellDialogs() override;

    // The tree menu's commands added here.
    QAction* Properties1 = nullptr;
    QAction* ViewRevisions1 = nullptr;

    TFrmSubmissionHistory* History() const { return m_history; }

    // The tree whose menu is shown: the table of contents or the sequence tree, by the page in
    // front; null for other pages.
    TVirtualStringTree* MenuTree() const;

    void PropertiesClick();
    void ViewRevisionsClick();
    void Options1Click();
    void AboutA1Click();
    void OnlineHelp1Click();
    void Updates1Click();

    // Switches the program to a language: texts of every window, saved positions and the
    // navigation pane's width.
    void ApplyLanguage(const QString& code);
    // Brings the views up to date after the Options dialog changed the configuration.
    void ApplyConfigChanges(const TConfigChanges& changes);

    // Runs the Options dialog; modal by default, replaceable (tests fill and close it).
    static void SetOptionsPresenter(std::function<void(TFrmConfig&)> presenter);
    // Runs the about box; modal by default, replaceable (tests).
    static void SetAboutPresenter(std::function<void(QWidget&)> presenter);

private:
    void UpdateMenu();
    TFrmMain& m_window;
    // The window deletes the revisions window before the tabs it follows close.
    QPointer<TFrmSubmissionHistory> m_history;
};
