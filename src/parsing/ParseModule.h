#pragma once
// The program's catalog: the program settings, the section titles and attribute display names of
// the ten regions, the review server's status words, the read options a new open starts from and
// the hand-off values of the run. Made once at program start, before any folder is opened, and
// shared by every open; what one open reads is its document (foundation/OpenedApplication.h),
// made by the reader (parsing/ApplicationReader.h).
//
// The catalog is read by the reading threads too: after it is made, only the main thread changes
// it (the settings and hand-off values between opens).

#include "foundation/DefineUnit.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/OpenedApplication.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "parsing/DisplayFormatting.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// Flags of TDmParse::WideStrReplace (rfIgnoreCase is accepted and has no effect).
enum TReplaceFlag : unsigned { rfReplaceAll = 1u << 0, rfIgnoreCase = 1u << 1 };
using TReplaceFlags = unsigned;

class TDmParse {
public:
    TDmParse();
    ~TDmParse();
    TDmParse(const TDmParse&) = delete;
    TDmParse& operator=(const TDmParse&) = delete;

    // Set by the study-package download thread when it ends (one package per hand-off run).
    std::atomic<bool> DownloadSTFFinished{false};
    TTesselConst* TesselConst = nullptr;
    TProtocolType HandshakeMsgProtocolType = ptNone;
    bool SupportsFullTextSearch = false;
    QString FulltextSearchCallbackFnURL;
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

    // ---- Display texts of model values that need no document (DisplayFormatting.cpp) ----
    // A code written as words: "labeling-supplement" gives "Labeling Supplement".
    static QString getFormatedSubmissionType(const QString& strType);
    // "14-May-12" and "20120514" give "2012-05-14"; other texts with "-" stay as they are.
    static QString getFormattedSubmissionDate(const QString& dateStr);
    // Document-kind icon of an address in the trees' image list, and in the review lists'.
    static int GetImageIndex(const QString& url);
    static int GetImageIndexForNotes(const QString& url);
    static QString GetEUEnvelopSeqNumber(const TEuEnvelope* EuEnvelope);
    // A section's tag name followed by "_" + each non-empty attribute value.
    static QString GetSectionPathName(const TSectionInfo* SectionInfo);
    static QString GetStrFromOleVariant(const QVariant& OleValue);

    // ---- Path, element and text helpers (LeafReading.cpp, LeafLists.cpp); any thread ----

    // Joins a folder and a relative reference with "/": each "../" of the reference climbs one
    // folder of the base, every "./" is removed.
    static QString GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath);
    // The folder part of a path, "/" separated, with its trailing "/"; "" when there is none.
    static QString GetHrefFolder(const QString& Path);
    // The nearest ancestor element not named "leaf" (any case); null when none.
    static xml::Node FindSectionAncestor(const xml::Node& Node);
    // The text between the first "[country: " and the next "]"; "" when either is missing.
    static QString ExtractCountryTag(const QString& Text);
    // The date of a "yyyy-mm-dd" text; invalid for anything else.
    static QDate GetSubmissionDate(const QString& submDateStr);
    // The region of a regional root element name ("us" for any unknown name), and the name of
    // the element that holds a region's module 1 sections.
    static QString RegionOfRootElement(const QString& rootName);
    static QString Module1ElementName(const QString& region);
    // True when the list holds a category with the same name, info-type and value (exact).
    static bool isCategoryExitsInCategoryList(const std::vector<TSTFCategory*>& ACategoryList,
                                              const TSTFCategory* ACategory);

    // Replaces the first occurrence of `OldPattern` (case-sensitive); with rfReplaceAll, again
    // from the start until none is left.
    static QString WideStrReplace(const QString& Str, const QString& OldPattern, const QString& NewPattern,
                                  TReplaceFlags Flags);
    // Extracts every entry of a zip below `LocalDir` with its relative path, replacing existing
    // files. Entries that would leave `LocalDir` are refused and make the result false. Errors
    // are logged and handed to the unzip error reporter.
    // `Stop`, set from another thread, ends the unpacking early (false, not reported).
    static bool UnzipFileToLocalDir(const QString& ZipFileName, const QString& LocalDir,
                                    const std::atomic<bool>* Stop = nullptr);
    // Shows the error of a failed extraction; called on the extracting thread, it must take care
    // of reaching the main thread itself. Without one, errors are only logged.
    static void SetUnzipErrorReporter(std::function<void(const QString& message)> reporter);

private:
    std::unique_ptr<TTesselConst> m_tesselConst;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TBackboneInfoManager> m_handoffInfo;
};

// A leaf that is a study tagging file: its url ends with ".xml" (any case) and its application
// version or its version starts with "STF" or its href contains "stf". False for null.
bool IsSTFLeaf(const TLeafInfo* LeafInfo);
