#pragma once
// The program-wide parser object: the program settings, the section titles of the ten regions,
// the model of the open folder and the values of server hand-off mode.

#include "foundation/DefineUnit.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>

class TDmParse {
public:
    TDmParse();
    ~TDmParse();
    TDmParse(const TDmParse&) = delete;
    TDmParse& operator=(const TDmParse&) = delete;

    bool SaveCompiledToc = true;
    // Set by the study-package download thread when it ends.
    std::atomic<bool> DownloadSTFFinished{false};
    TTesselConst* TesselConst = nullptr;
    QString CachedDocsPath;
    QString CachedBackbonePath;
    std::array<QString, 10000> arrSequences;
    TProtocolType HandshakeMsgProtocolType = ptNone;
    QString CompiledToCRegionalFileName;
    QString CompiledToCIndexFileName;
    bool SupportsFullTextSearch = false;
    QString FulltextSearchCallbackFnURL;
    TSettings* UserSettings = nullptr;
    QStringList ChildWindowsHandleList;

    StringList AUTitleList, AUDisplayNameList, CHTitleList, CHDisplayNameList, TWTitleList, TWDisplayNameList,
        USTitleList, EUTitleList, CATitleList, JPTitleList, ZATitleList, GCTitleList, THTitleList,
        USDisplayNameList, EUDisplayNameList, CADisplayNameList, JPDisplayNameList, ZADisplayNameList,
        GCDisplayNameList, THDisplayNameList;

    TApplicationInfo* ApplicationInfo = nullptr;
    // The sequence read last.
    TSubmissionInfo* SubmissionInfo = nullptr;
    QString STFFileVersion = QStringLiteral("2.2");
    QStringList STFFileVersionList;
    TBackboneInfoManager* BackboneInfoManager = nullptr;
    bool NeedRebuildToc = false;

    // Reads the ten node-title files into the title and display-name lists.
    void ParseTitleList();
    // Title of a section element name; the name itself when no title is known.
    QString GetTitleFromTitleList(const QString& TagName, const QString& Region, bool isCurrTitle);
    // Title shown for a section object.
    QString GetTitleFromTitleList(TSectionInfo* aSectionInfo, const QString& Region, bool isCurrTitle);
    // Display name of an attribute of a section element; the attribute name when none is known.
    QString GetAttrDisplayName(const QString& TagName, const QString& AttrName, const QString& Region);

    // The title and display-name lists of a region code ("us" ... "th"); nullptr for others.
    StringList* TitleListOf(const QString& region);
    StringList* DisplayNameListOf(const QString& region);

private:
    std::unique_ptr<TTesselConst> m_tesselConst;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TBackboneInfoManager> m_backboneInfoManager;
};

extern TDmParse* DmParse;
