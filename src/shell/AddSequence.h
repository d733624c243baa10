#pragma once
// "Add Sequence...": one sequence folder from disk (typically a sequence still in preparation)
// joins the open application, marked as in process, and the table of contents is rebuilt with
// it. A folder without "index.xml", a sequence whose number is already open and a sequence of
// another region are refused with a warning, and the folder dialog comes back.

#include <QObject>
#include <QString>
#include <QStringList>

class TBackboneInfo;
class TFrmMain;

// Checks one sequence's backbone and regional files before the sequence is added; every problem
// becomes a text (followed by an empty line) in `report`. True when the backbone could be read
// and nothing was found. Changes no file.
bool CheckBackboneFile(const TBackboneInfo* ABackbone, QStringList& report);

class TAddSequence : public QObject {
    Q_OBJECT
public:
    enum TVerdict { avAccepted, avNoIndexXml, avExists, avOtherRegion };

    TAddSequence(TFrmMain& window, QObject* parent);

    // The command.
    void AddInprogressSequence1Click();
    // The trial reading of a chosen folder against the open application.
    TVerdict CheckSequenceFolder(const QString& Folder);
    // Adds an accepted folder and rebuilds the table of contents.
    void AddSequenceFolder(const QString& Folder);

private:
    void Rebuild();
    TFrmMain& m_window;
};
