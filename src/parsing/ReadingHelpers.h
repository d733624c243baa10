#pragma once
// Path, element and text helpers the readers share (LeafReading.cpp, RegionalFiles.cpp,
// SequenceReading.cpp, StudyTaggingFiles.cpp); they keep no state and may be called from any
// thread. Joining a folder and a relative reference is GetAbsolutePathEx (common/UrlPaths.h).

#include "foundation/Xml.h"

#include <QDate>
#include <QString>

#include <vector>

class TSTFCategory;

// The folder part of a path, "/" separated, with its trailing "/"; "" when there is none.
QString GetHrefFolder(const QString& Path);
// The nearest ancestor element not named "leaf" (any case); null when none.
xml::Node FindSectionAncestor(const xml::Node& Node);
// The text between the first "[country: " and the next "]"; "" when either is missing.
QString ExtractCountryTag(const QString& Text);
// The date of a "yyyy-mm-dd" text; invalid for anything else.
QDate GetSubmissionDate(const QString& submDateStr);
// The region of a regional root element name ("us" for any unknown name), and the name of
// the element that holds a region's module 1 sections.
QString RegionOfRootElement(const QString& rootName);
QString Module1ElementName(const QString& region);
// True when the list holds a category with the same name, info-type and value (exact).
bool isCategoryExitsInCategoryList(const std::vector<TSTFCategory*>& ACategoryList, const TSTFCategory* ACategory);
