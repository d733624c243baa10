#pragma once
// The program's catalog: the program settings, the section titles and attribute display names of
// the ten regions, the review server's status words, the read options a new open starts from and
// the hand-off values of the run (taken from the hand-off message when it is read at start). Made
// once at program start, before any folder is opened, and shared by every open.
//
// It keeps no state of one open or one download: what one open reads is its document
// (foundation/OpenedApplication.h), made by the reader (parsing/ApplicationReader.h), which also
// holds the open's stop flag; the study-package download's flag is the hand-off session's
// (shell/HandoffSession.h). Helpers that need no catalog are free functions beside their users:
// display texts in parsing/DisplayFormatting.h, the readers' path and element helpers in
// parsing/ReadingHelpers.h, text replacement in common/FileKinds.h, zip extraction in
// foundation/Zip.h.
//
// The catalog is read by the reading threads too: after it is made, only the main thread changes
// it (the settings and hand-off values between opens).

#include "foundation/BackboneInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ReviewRecords.h"
#include "foundation/SectionInfo.h"
#include "foundation/StudyTagging.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/OpenedApplication.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDmParse {
public:
    TDmParse();
    ~TDmParse();
    TDmParse(const TDmParse&) = delete;
    TDmParse& operator=(const TDmParse&) = delete;

    TTesselConst* TesselConst = nullptr;
    // The hand-off message's protocol and whether its server offers full-text search (hand-off
    // values of the run, GetHandshakeTarget).
    TProtocolType HandshakeMsgProtocolType = ptNone;
    bool SupportsFullTextSearch = false;
    TSettings* UserSettings = nullptr;

    // The node-title file paths, and the hand-off message's values of the run (review server,
    // user, application number): every document's backbone manager starts with them.
    TBackboneInfoManager* const HandoffInfo;

    // What a new open follows unless told otherwise; the main window sets it from the
    // configuration before each open.
    TReadOptions ReadOptions;

    StringList AUTitleList, AUDisplayNameList, CHTitleList, CHDisplayNameList, TWTitleList, TWDisplayNameList,
        USTitleList, EUTitleList, CATitleList, JPTitleList, ZATitleList, GCTitleList, THTitleList, USDisplayNameList,
        EUDisplayNameList, CADisplayNameList, JPDisplayNameList, ZADisplayNameList, GCDisplayNameList,
        THDisplayNameList;

    // A new, empty document of this catalog: its backbone manager holds the node-title paths and
    // the hand-off values of the run.
    std::shared_ptr<TOpenedApplication> NewDocument() { return NewDocument(ReadOptions); }
    std::shared_ptr<TOpenedApplication> NewDocument(const TReadOptions& options);

    // Reads the ten node-title files into the title and display-name lists. Main thread, between
    // opens (the readers only look titles up).
    void ParseTitleList();
    // Title of a section element name; the name itself when no title is known.
    QString GetTitleFromTitleList(const QString& TagName, const QString& Region, bool isCurrTitle) const;
    // Title shown for a section object (whose element name it may bring up to date).
    QString GetTitleFromTitleList(TSectionInfo* aSectionInfo, const QString& Region, bool isCurrTitle) const;
    // Display name of an attribute of a section element; the attribute name when none is known.
    QString GetAttrDisplayName(const QString& TagName, const QString& AttrName, const QString& Region) const;

    // The title and display-name lists of a region code ("us" ... "th"); nullptr for others.
    StringList* TitleListOf(const QString& region);
    StringList* DisplayNameListOf(const QString& region);
    const StringList* TitleListOf(const QString& region) const;
    const StringList* DisplayNameListOf(const QString& region) const;

private:
    std::unique_ptr<TTesselConst> m_tesselConst;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TBackboneInfoManager> m_handoffInfo;
};

// A leaf that is a study tagging file: its url ends with ".xml" (any case) and its application
// version or its version starts with "STF" or its href contains "stf". False for null.
bool IsSTFLeaf(const TLeafInfo* LeafInfo);
