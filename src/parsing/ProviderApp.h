#pragma once
// The entries of the application list and the quick identification of a submission folder:
// format, application number, description and region, read from a few nodes of the sequences'
// backbones and regional files without parsing the application.
//
// Paths use "/"; a folder path given here may end with "/" or not. Safe to call from a worker
// thread: it only reads files and the program settings.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAU30Features;

// A sequence that belongs to another application than the folder it lies in (US 3.3
// "application-containing-files").
class TSecondarySequence {
public:
    QString ApplicationNum; // the application the sequence belongs to
    QString SequenceNum; // its sequence number as its regional file states it
    QString SequencePath; // the sequence folder, without a trailing "/"
};

// One entry of the application list.
class TProviderApp {
public:
    TProviderApp() = default;
    TProviderApp(const TProviderApp&) = delete;
    TProviderApp& operator=(const TProviderApp&) = delete;

    QString Format; // "eCTD" or "NeeS"
    QString ID; // application number; the folder's own name when none is found
    QString Description;
    QString Region; // upper-case region code ("US", "EU", ...), "" when not found
    QString PathOrURL; // the folder with a trailing "/"; the key of an entry
    QString OpenedDatetime; // "0" never opened, else "yyyy-mm-dd hh:nn:ss"; "" when just identified
    bool IsInFavorites = false;
    QDateTime LastModifyDateTime; // the folder's last write time, local time
    bool isPrimaryApplication = false;
    std::vector<std::unique_ptr<TProviderApp>> CrossRefAppsList; // always empty
    // Sequences of other applications found in this folder (identification), or sequences of
    // this application found in other folders (application list).
    std::vector<std::unique_ptr<TSecondarySequence>> MyOtherSequencesList;
};

// Identifies a submission folder. Never null; unreadable files only leave fields unset, and the
// ID falls back to the folder's name. `auFeatures` gives the Australian sequence-description
// displays (the program settings'; none when null).
std::unique_ptr<TProviderApp> IdentifySubmissionFolder(const QString& Folder,
                                                       const TAU30Features* auFeatures = nullptr);

// Folder + NNNN + "/index.xml" for every sub-folder named exactly four digits that holds an
// "index.xml", sorted by name ignoring case.
QStringList GetSequenceIndexFiles(const QString& Folder);
// True when the folder holds "index.xml" (it is a sequence folder).
bool HasIndexXml(const QString& Folder);
// True when some sub-folder directly inside the folder holds "index.xml".
bool IsApplicationFolder(const QString& Folder);
// The last non-empty part of a path split at "/" or "\", trimmed.
QString GetLastFolderName(const QString& Path);
