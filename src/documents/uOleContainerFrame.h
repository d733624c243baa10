#pragma once
// The frame of office documents and SAS transport files: the file's icon and name, and a button
// that opens the file in the program the desktop associates with it. Opening the frame also
// hands the file to that program once, as the document is shown there and not in the tab.

#include <QString>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class QLabel;
class QPushButton;

class TOleContainerFrame : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;

    explicit TOleContainerFrame(QWidget* AOwner = nullptr,
                                std::shared_ptr<const TOpenedApplication> Document = nullptr);

    // The copy in use: the local file, or the cache copy of a server document.
    QString strCachedFileName;

    QLabel* OleContainer1 = nullptr; // the file's icon
    QLabel* lblFileName = nullptr;
    QPushButton* btnOpenInProgram = nullptr;

    // Shows the document: false (after a warning) when the copy is missing, does not hold what
    // its name says, or no program can open it; also false when the desktop refuses the file.
    bool OpenFile(const QString& aFileName, const QString& aRelativePath);
    // Forgets the document; deletes the cache copy when the frame downloaded it.
    void ClearCachedFiles();
    // Hands the copy to its desktop program again.
    bool ShowInProgram();

private:
    bool m_downloaded = false;
};
