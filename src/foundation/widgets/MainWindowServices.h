#pragma once
// What the main window offers the controllers of its areas (document tabs, hand-off session,
// opening a folder, navigation pane, and later search, checksum, reports and review): the status
// line, the loading window, the owner of message boxes, the configuration, the mode of the run,
// the program's catalog and the application it shows. Every controller gets it in its
// constructor and knows nothing else of the window; the window implements it, tests pass a stub.

#include "foundation/DocumentHub.h"

#include <QString>

#include <functional>
#include <memory>

class TWorker;
class QWidget;
class TCommandRegistry;
class TConfigItem;
class TDmParse;
class TFrmLoading;
class TOpenedApplication;
class QObject;

class TMainWindowServices {
public:
    virtual ~TMainWindowServices() = default;

    // The text of the status pane; an empty text clears it.
    virtual void ShowStatusText(const QString& Text) = 0;
    // The loading window: shown while an open runs, closed when it ends.
    virtual void ShowLoading() = 0;
    virtual void SetLoadingClose(QObject* Sender = nullptr) = 0;
    // The loading window itself, for a step that shows its progress and Cancel in it (a
    // TWorkerWait); null when there is none.
    virtual TFrmLoading* LoadingWindow() { return nullptr; }
    // The window that owns message boxes and dialogs.
    virtual QWidget* MessageOwner() = 0;
    // The user's configuration (read at start, written at close).
    virtual TConfigItem& Config() = 0;
    // Writes the configuration to the user's file.
    virtual void SaveConfig() = 0;
    // True when the program runs in server hand-off mode.
    virtual bool IsHandShakeProtocol() const = 0;
    // Fetches a server address into a file (hand-off mode); false on failure, which is logged.
    virtual bool DownloadFileFromServer(const QString& Url, const QString& FileName) = 0;
    // Lets the window stop a worker at close and wait for it (its posted results are delivered
    // meanwhile); the worker may go before the window.
    virtual void RegisterWorker(TWorker* worker) = 0;
    // True while the study package of the hand-off run is being fetched: a sequence's study files
    // wait for it before the sequence is filled.
    virtual bool StudyPackageArriving() const { return false; }
    // The program's catalog (settings, titles, valid values, the hand-off values of the run).
    virtual TDmParse& Catalog() = 0;
    // False while there is no catalog yet (during start-up) or no more (after the window let it go).
    virtual bool HasCatalog() const { return true; }
    // The hub of the application the window shows: what a controller reads the document from,
    // and whose aboutToReplace it drops the records it holds on.
    virtual TDocumentHub& Hub() const = 0;
    // The program's commands: a controller registers the actions it makes there, and the window
    // puts each in its menus and tool bars (CommandRegistry.h).
    virtual TCommandRegistry& Commands() = 0;
    // The application the window shows (the hub's); null when none is open. A controller that
    // shows records of it after it was replaced keeps the pointer for as long as it does.
    std::shared_ptr<TOpenedApplication> ShownDocument() const { return Hub().Current(); }
};
