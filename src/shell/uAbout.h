#pragma once
// The about box, the Help menu's commands and the pages of the main window's two browsers.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // `handoff`: the program runs in server hand-off mode (the Glimmer edition).
    explicit TAboutBox(bool handoff, QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    QLabel* lbEdition = nullptr;
    QLabel* lbCopyright = nullptr;
    QPushButton* btnOK = nullptr;

    // "Talvera Corvane Desktop Edition R5.3.3" (or "Glimmer"), then " (" + "str.build" + " " +
    // the build number + ")".
    static QString EditionText(bool handoff);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_handoff;
};

// The help folder's start page, "index.html" of the language's help folder.
QString HelpIndexPage(const QString& lang);
// Online help: the settings' address in the browser, else the local help index opened in the
// desktop's program for it. False when nothing could be handed over.
bool OpenOnlineHelp(const QString& onlineHelpUrl, const QString& lang);
// The maker's update page for the running release.
QString UpdatesAddress(const QString& version);
