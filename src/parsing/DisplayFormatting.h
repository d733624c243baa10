#pragma once
// Display texts of model values. Some need nothing but the value; those that also read the open
// application (its own submission types, its sequences, its region) take its document, whose
// catalog gives the settings.

#include "foundation/ItemNodeInfo.h"
#include "foundation/SubmissionInfo.h"

#include <QString>

class TOpenedApplication;

// The display switches of the configuration that leaf captions follow.
struct TLeafCaptionFlags {
    bool ShowSequence = true;
    bool ShowSubmissionDate = true;
    bool ShowSubmissionType = true;
};

// True when nothing is left of `text` after removing leading and trailing blanks and control
// characters.
bool IsBlankText(const QString& text);

// A code written as words: "labeling-supplement" gives "Labeling Supplement".
QString getFormatedSubmissionType(const QString& strType);
// "14-May-12" and "20120514" give "2012-05-14"; other texts with "-" stay as they are.
QString getFormattedSubmissionDate(const QString& dateStr);
// Document-kind icon of an address in the trees' image list, and in the review lists'.
int GetImageIndex(const QString& url);
int GetImageIndexForNotes(const QString& url);
QString GetEUEnvelopSeqNumber(const TEuEnvelope* EuEnvelope);
// A section's tag name followed by "_" + each non-empty attribute value.
QString GetSectionPathName(const TSectionInfo* SectionInfo);

// Display text of a submission-type code in a region: the application's own type list first,
// then the region's lookup; a code that is not found comes back unchanged.
QString getFormatedSubmissionType(const TOpenedApplication& Doc, const QString& ATypeStr, const QString& ARegionStr);
// The submission types and descriptions of an EU sequence, each once, joined by ", ".
QString GetFormatEUSubmissionType(const TOpenedApplication& Doc, const TSubmissionInfo* aSubmInfo);
QString GetFormatEUSubmissionDesc(const TSubmissionInfo* aSubmInfo);
// Caption of a sequence node: "0003 <Labeling Supplement>" and the like, by region.
QString GetFormatSubmissionCaption(const TOpenedApplication& Doc, const TSubmissionInfo* SubmInfo);
// Caption of a leaf node of the cumulative views: title, then "<sequence/date/type>" as the
// flags say; also stores the parts in the node record. Empty for any other node.
QString GetFormattedLeafTitle(const TOpenedApplication& Doc, PItemNodeInfo ItemNodeInfo,
                              const TLeafCaptionFlags& ConfigItem);
// The application numbers of an EU envelope, each followed by a blank (or the application
// folder), and its sequence number.
QString GetEUEnvelopECTDNumbers(const TOpenedApplication& Doc, const TEuEnvelope* EuEnvelope);
// The name of the section-filter settings file of the document's region.
QString GetSectionFilterSettingsFileName(const TOpenedApplication& Doc);
