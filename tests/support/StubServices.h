#pragma once
// The main window as the controllers of its areas see it, recording what they ask of it.

#include "foundation/ConfigItem.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "support/ShownDocument.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

class StubServices : public TMainWindowServices {
public:
    // `catalog`: the catalog the controllers read, with no application shown unless `shown` is set;
    // without one, the program's catalog and the application the test made current.
    explicit StubServices(TDmParse* catalog = nullptr) : catalog(catalog) { }

    QStringList statusTexts;
    int loadingShown = 0;
    bool handoff = false; // what IsHandShakeProtocol answers
    QStringList downloads; // the addresses asked for; every download fails
    TConfigItem config;
    QWidget owner;
    TDmParse* catalog;
    // The application shown, when the test hands one over itself.
    std::shared_ptr<TOpenedApplication> shown;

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
    TDmParse& Catalog() override { return catalog ? *catalog : *DmParse; }
    std::shared_ptr<TOpenedApplication> ShownDocument() const override
    {
        if (shown) return shown;
        return catalog || !DmParse ? nullptr : testsupport::ShownDocument();
    }
};

} // namespace testsupport
