#pragma once
// The section-filter settings file of a region: which sections the user hides, kept between
// sessions. The program ships one default file per region in "system/SectionFilterSettingsFile/";
// each user works on a copy in the per-user folder, made from the default on first use. Only the
// user's copy is ever written.
//
// Format: a root element of any name whose child elements are the five module groups (modules 1
// to 5, their titles beginning with the module digit); every element stands for a section, named
// by the section's tag name, with its subsections nested inside. Attributes: "filtered" ("0"
// hidden, anything else or missing: shown), "title" (the text shown), "changefrom" (optional: an
// older tag name of the same section). Comments are ignored and not kept when the file is written.

#include <QString>
#include <QStringList>

#include <vector>

class TOpenedApplication;
class TTreeHost;

// One element of the file.
struct TSectionFilterEntry {
    QString TagName;
    QString Title;
    QString ChangeFrom;
    bool Shown = true;
    std::vector<TSectionFilterEntry> Children;
};

// The user's copy of the open region's file in the per-user folder, and the program's default.
QString GetUserSectionFilterSettingsFileName(const TOpenedApplication& Parse);
QString GetDefaultSectionFilterSettingsFileName(const TOpenedApplication& Parse);
// Copies the program's default when the user's copy is missing (a failure is logged); answers
// whether the user's copy exists afterwards.
bool EnsureUserSectionFilterSettingsFile(const TOpenedApplication& Parse);

// The module groups of a file with their subtrees; false (nothing read) when the file cannot be
// read or has no root element.
bool ReadSectionFilterSettings(const QString& FileName, std::vector<TSectionFilterEntry>& Modules);
// The names of every element below the root (module groups included) whose "filtered" is "0",
// in document order, each once ("changefrom" names are not included).
QStringList ReadFilteredSectionNames(const QString& FileName);
// Writes the shown state of `Modules` into the existing file: the root's children are paired with
// the module groups in order, each element's i-th child with the entry's i-th child (the walk
// stops where either side ends), and each paired element's "filtered" becomes "1" or "0".
// Comments are dropped; the file is written indented. False when the file does not exist, cannot
// be read or cannot be written.
bool SaveSectionFilterSettings(const QString& FileName, const std::vector<TSectionFilterEntry>& Modules);

// After an application or sequence is opened: FilteredSectionsNameList := the hidden sections of
// the user's copy (made from the default when missing). When neither copy exists the status bar
// says so ("msg.mainunit.no.filter.settings.file") and the list stays empty; the answer is false.
bool LoadSectionFilterSettings(TTreeHost& Host, const TOpenedApplication& Parse);
