#pragma once
// "Add Sequence...": one sequence folder from disk (typically a sequence still in preparation)
// joins the open application, marked as in process, and the table of contents is rebuilt with
// it. A folder without "index.xml", a sequence whose number is already open and a sequence of
// another region are refused with a warning, and the folder dialog comes back.

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class TBackboneInfo;
class TMainWindowServices;
class TOpenedApplication;

// Checks one sequence's backbone and regional files before the sequence is added to `Document`
// (whose reader names the regional file); every problem becomes a text (followed by an empty
// line) in `report`. True when the backbone could be read and nothing was found. Changes no file.
bool CheckBackboneFile(TOpenedApplication& Document, const TBackboneInfo* ABackbone, QStringList& report);

// What "Add Sequence..." needs of the window besides its services.
class TAddSequenceHost {
public:
    virtual ~TAddSequenceHost() = default;

    // The open documents' close question: mrCancel keeps them (and ends the command).
    virtual int ConfirmCloseOpenedDocuments() = 0;
    // The folder dialog, starting at `Folder`: true with the chosen folder in `Folder`, false
    // when it was cancelled.
    virtual bool ChooseFolder(const QString& Caption, QString& Folder) = 0;
    // The problems found on the way, told to the user in the "Warning Information" window.
    virtual QStringList& AddWarnings() = 0;
    virtual void ShowAddWarnings() = 0;
    // A checksum run reads the model: it ends before the sequences are read again.
    virtual void StopChecksumRun() = 0;
    // The trees and their filters let go of the nodes about to be rebuilt; the table-of-contents
    // page comes to the front and the NeeS page goes.
    virtual void ClearTreesForRebuild() = 0;
    // The table of contents is built again from the document shown, with the views, menus and
    // lists of its region.
    virtual void ShowRebuiltApplication(const QString& Region, qint64 ReadStart) = 0;
    // A logged-in review user gets the session, and with it the indications, of the new tree.
    virtual void RestartReviewSession() = 0;
};

class TAddSequence : public QObject {
    Q_OBJECT
public:
    enum TVerdict { avAccepted, avNoIndexXml, avExists, avOtherRegion };

    // Makes the File menu's "&Add Sequence...", registered in the services' commands
    // ("File.AddSequence").
    TAddSequence(TMainWindowServices& Services, TAddSequenceHost& Host, QObject* Parent);

    // The command.
    void AddInprogressSequence1Click();
    // The trial reading of a chosen folder against the open application.
    TVerdict CheckSequenceFolder(const QString& Folder);
    // Adds an accepted folder and rebuilds the table of contents.
    void AddSequenceFolder(const QString& Folder);

private:
    void Rebuild(TOpenedApplication& Document);
    TMainWindowServices& m_services;
    TAddSequenceHost& m_host;
};
