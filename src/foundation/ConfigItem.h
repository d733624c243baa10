#pragma once
// The user's configuration, kept in "config.xml" in the per-user folder.

#include "foundation/ModelEnums.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

enum TOrderOfLeafType { oltDefault, oltFileName, oltLeafTitle };
enum TOrderOfSTFFileTag { olsDefault, olsTagName };

struct TCachedInfoItem {
    QString DocbaseID, DrugName, MD5Id, FileType, EctdFolderName, EctdNum, EctdSeqNum, XmlLastTime, XmlCount;
};

class TConfigItem {
public:
    QString Homepage;
    bool ShowSequence = true;
    bool ShowSubmissionDate = true;
    bool ShowSubmissionType = true;
    QString LastOpenedPath;
    QString LastInProcessPath;
    QString SubmissionArchiveAddress;
    bool SubmissionArchiveOpenInNewWindow = true;
    QString SubmissionRegisterAddress;
    bool UseOnlineHelp = false;
    bool UseLocalHelp = false;
    QString LocalHelpFileName;
    QString ReleaseNumber;
    QString AppFileName;
    TLifecycleModel USLifecycleModel = lmDoNotCascade;
    TLifecycleModel AULifecycleModel = lmDoNotCascade;
    TLifecycleModel EULifecycleModel = lmDoNotCascade;
    TLifecycleModel CALifecycleModel = lmDoNotCascade;
    TLifecycleModel JPLifecycleModel = lmDoNotCascade;
    TLifecycleModel CHLifecycleModel = lmDoNotCascade;
    TLifecycleModel TWLifecycleModel = lmDoNotCascade;
    bool NeedLog = true;
    QString MyBriefcaseLocaltion;
    bool MoveMyBriefcaseToNew = false;
    bool Module1Filter = false;
    bool Module2Filter = false;
    bool Module3Filter = false;
    bool Module4Filter = false;
    bool Module5Filter = false;
    QString ApplicationLang = QStringLiteral("en");
    QList<TCachedInfoItem> CachedInfoList;
    bool MergingStudyViewWithOperation = true;
    bool MergingStudyViewWithOperAndID = false;
    QString CachingFilesLocation;
    bool OverrideLocal = false;
    bool FNotReviewed = false;
    bool FReviewNotes = false;
    bool FReviewTasks = false;
    bool FMine = false;
    QString OpenDocInWhichTab = QStringLiteral("0");
    QString ShowClosedIndication;
    QStringList ReopenList;
    bool ShowWarningInfo = true;
    TOrderOfLeafType OrderOfLeafType = oltDefault;
    TOrderOfSTFFileTag OrderOfSTFFileTag = olsTagName;
    bool ShowGroupedLeaf = true;
    bool ShowSectionInLogical = false;
    int ColorSequence = 0;
    int ColorSDate = 0;
    int ColorSType = 0;
    int ColorRepeatSections = 0;
    int OrderItemOfStudies = 0;
    int OrderForStudies = 0;
    bool ShowEmptySections = false;
    QString DiscoverSubmissionsDir;
    QString CachedDocsPath;
};

// The module flags of the global filter, saved with and restored from the configuration.
struct ModuleFilterFlags {
    bool Module[5] = {false, false, false, false, false};
};

// Reads `fileName` into `config`; keys absent from the file leave their fields unchanged.
// `moduleFlags`, when given, receives the module filter flags read. Returns false when nothing
// was read (no file, no root, or the root's first element is not "general").
// A colour stored as the configuration keeps it (0x00BBGGRR); system colours (high byte set)
// give an invalid colour, which means the normal text colour.
QColor ColorFromStoredColor(int stored);

bool LoadConfigItemFromFile(const QString& fileName, TConfigItem& config, ModuleFilterFlags* moduleFlags = nullptr);

// The text of the settings file `fileName` with `config` written into it: the "general" element
// rebuilt whole, every other element of the root kept from `current` (the file's text, as saved
// last) or, when null, from the file. `moduleFlags`, when given, are copied into the module filter
// fields first.
QByteArray ConfigItemFileText(const QString& fileName, const QByteArray* current, TConfigItem& config,
                              const ModuleFilterFlags* moduleFlags = nullptr);

// Writes `text` as the settings file `fileName`, which it replaces once written to disk whole.
bool WriteConfigFileText(const QString& fileName, const QByteArray& text);

// Writes `config` to `fileName` (ConfigItemFileText, WriteConfigFileText).
bool WriteConfigItemToFile(const QString& fileName, TConfigItem& config,
                           const ModuleFilterFlags* moduleFlags = nullptr);
