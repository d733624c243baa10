#pragma once
// One open of an application or sequence folder through the program's real readers, as the open
// procedure does it: sequence discovery, backbone and regional files of every region with their
// DTD check, envelopes, study tagging files, the merge into the current view and every leaf's
// lifecycle status. Used by the fuzzing harness and the hostile-input tests.
//
// RunOpenInChild does it in a child process, so that a crash, a hang or the memory it takes are
// seen from outside.

#include <QString>
#include <QStringList>

namespace fuzzopen {

struct OpenOutcome {
    int sequences = 0;
    int leaves = 0;
    int studyFiles = 0;
    QStringList warnings; // the warning list the user is shown
    QStringList titles; // the first leaf titles read, for checks of what reached them
};

// In this process. Never throws.
OpenOutcome OpenThroughReaders(const QString& folder);

struct ChildOutcome {
    enum Kind { Finished, Crashed, Hung, Failed } kind = Failed;
    int signal = 0; // Crashed: the signal that ended it
    long maxRssKiB = 0; // the child's peak resident memory
    double seconds = 0;
    OpenOutcome open; // Finished: what the open gave
};

// Opens `folder` in a child process and waits at most `timeoutSeconds` (then kills it: Hung).
// Without `program` the child is a fork of this process (which must not be running other
// threads); with it, `program` is started as `program --child FOLDER` and must print
// EncodeOutcome(OpenThroughReaders(FOLDER)). A positive `addressSpaceBytes` limits a forked
// child's address space above what it has at the start, so that the open runs out of memory.
ChildOutcome RunOpenInChild(const QString& folder, int timeoutSeconds, qint64 addressSpaceBytes = 0,
                            const QString& program = QString());

// The outcome as the child hands it over.
QByteArray EncodeOutcome(const OpenOutcome& outcome);

} // namespace fuzzopen
