#pragma once
// The Properties dialogs of the items of the trees and lists: the regional page of a sequence,
// the leaf document dialog (with its "View lifecycle" button), the section dialog and the two
// study dialogs. Each is modal, made for one call and freed when it closes; nothing in it can be
// edited. ShowItemProperties picks the dialog by the kind of item.

#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/SectionInfo.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QTreeView;
class TOpenedApplication;

// The entry of every Properties command.
// `Document`: the application the item belongs to (the one shown).
// `Tree`: the tree the item is shown in (the leaf dialog's revisions follow it), or null.
void ShowItemProperties(PItemNodeInfo Item, const QString& AppDisplayText,
                        const std::shared_ptr<TOpenedApplication>& Document, QTreeView* Tree = nullptr);
void ShowLeafProperties(QTreeView* Tree, TLeafInfo* Leaf, const QString& FilePath, TSTFLeafInfo* STFLeafInfo,
                        TSTFDocContent* DocContent, std::shared_ptr<TOpenedApplication> Document);
void ShowSectionProperties(TSectionInfo* Section);
void ShowStudySectionProperties(TStudySection* Study);
void ShowSTFProperties(TSTFLeafInfo* STFLeafInfo);
// The regional page of a sequence; nothing for a region or module-1 version it has no page for.
void ShowSubmissionProperties(TSubmissionInfo* SubmInfo, std::shared_ptr<TOpenedApplication> Document);

// How the dialogs are run: modally by default. Tests replace it to read the filled dialog (and
// may click in it) instead; pass {} to restore.
using TPropertiesPresenter = std::function<void(QDialog& dialog)>;
void SetPropertiesPresenter(TPropertiesPresenter presenter);
// What an application item's Properties does (the chronology report, built elsewhere); not set:
// nothing.
void SetChronologyReportHandler(std::function<void(TApplicationInfo*, const QString&)> handler);
