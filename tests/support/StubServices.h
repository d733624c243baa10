#pragma once
// The main window as the controllers of its areas see it, recording what they ask of it. It holds
// the hub of the application it shows, as the window does.

#include "foundation/widgets/CommandRegistry.h"
#include "foundation/ConfigItem.h"
#include "foundation/DocumentHub.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace testsupport {

class StubServices : public TMainWindowServices {
public:
    // `catalog`: the catalog the controllers read; without one, the catalog of the application
    // the hub shows. `sharedHub`: the hub of a test that shows the application to trees of its
    // own too; without one, the stub's own.
    explicit StubServices(TDmParse* catalog = nullptr, TDocumentHub* sharedHub = nullptr)
        : catalog(catalog), hub(sharedHub ? *sharedHub : ownHub)
    { }

    QStringList statusTexts;
    int loadingShown = 0;
    bool handoff = false; // what IsHandShakeProtocol answers
    QStringList downloads; // the addresses asked for; every download fails
    TConfigItem config;
    QWidget owner;
    TDmParse* catalog;
    TDocumentHub ownHub;
    // The application shown: the test replaces it as an open does.
    TDocumentHub& hub;

    void ShowStatusText(const QString& Text) override { statusTexts << Text; }
    void ShowLoading() override { ++loadingShown; }
    void SetLoadingClose(QObject*) override { }
    QWidget* MessageOwner() override { return &owner; }
    TConfigItem& Config() override { return config; }
    void SaveConfig() override { }
    bool IsHandShakeProtocol() const override { return handoff; }
    bool DownloadFileFromServer(const QString& Url, const QString&) override
    {
        downloads << Url;
        return false;
    }
    void RegisterWorker(TWorker*) override { }
    TDmParse& Catalog() override { return catalog ? *catalog : hub.Current()->Catalog(); }
    bool HasCatalog() const override { return catalog || hub.Current(); }
    TDocumentHub& Hub() const override { return hub; }
    TCommandRegistry commands;
    TCommandRegistry& Commands() override { return commands; }
};

} // namespace testsupport
