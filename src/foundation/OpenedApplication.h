#pragma once
// The model of one open folder: the store that owns every model object read for it, the
// application record at its root, and what the open found wrong.
//
// Each open makes a new one and makes its store the one ModelStore() hands out. The previous
// object is freed once nothing else holds it: the trees are rebuilt for every open, and windows
// that must outlive an open either keep what they show by value or hold the shared pointer.

#include "foundation/DefineUnit.h"
#include "foundation/Paths.h"

#include <QStringList>

class TOpenedApplication {
public:
    TOpenedApplication();
    ~TOpenedApplication();
    TOpenedApplication(const TOpenedApplication&) = delete;
    TOpenedApplication& operator=(const TOpenedApplication&) = delete;

    // Makes this application's store the one ModelStore() answers. Main thread, between opens.
    void MakeCurrent();
    bool IsCurrent() const;

    TModelStore& Store() { return m_store; }
    const TModelStore& Store() const { return m_store; }

private:
    TModelStore m_store; // first: the records below live in it

public:
    TApplicationInfo* const ApplicationInfo;

    // What the user must be told about the folder, two lines each (the message and an empty line).
    QStringList BrokenSubmissionsInfoList;
    // Locations of the study tagging files that were missing or could not be read.
    QStringList STFFileNameList;
    // The folders this open reads files from: the application folder (for a single sequence,
    // the sequence folder and the sequence folders beside it), and the folders of sequences
    // added from elsewhere. Set by the reading before any file of a sequence is read.
    paths::ReadBounds ReadBounds;
};
