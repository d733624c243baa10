#pragma once
// Display texts of model values. Those that need nothing but the value are static members of
// the catalog (ParseModule.h); those that also read the open application (its own submission
// types, its sequences, its region) take its document, whose catalog gives the settings.

#include "foundation/DefineUnit.h"

#include <QString>
#include <QVariant>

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
