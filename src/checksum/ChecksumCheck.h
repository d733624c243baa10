#pragma once
// Checking stated MD5 checksums against files: one entry's outcome, and a run over a list that
// hashes several files at once and hands the outcomes over in list order. No model, no windows:
// the checksum worker, the benchmark and the tests use it alike.

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

struct TChecksumJob {
    QString url; // the file
    QString checksum; // stated
    QString checksumType; // "md5" (blanks and case ignored) is checked; others keep their state
    // Backbone items made with an empty address or a missing file keep that status unchecked.
    bool presetOutcome = false;
    TChecksumVerifyStatus status = cvsUnverified; // the entry's status before the check
    QString actual; // its computed digest before the check
};

struct TChecksumOutcome {
    TChecksumVerifyStatus status = cvsUnverified;
    QString actual;
    QString error; // why an existing file could not be read ("" otherwise)
};

// The job's job description from a leaf of the work list.
TChecksumJob ChecksumJobOf(const TLeafInfo& leaf);

// Equal digests: blanks around either and the case of hexadecimal digits ignored.
bool SameDigest(const QString& actual, const QString& stated);

// Checks one entry. A file that changes while it is read is read again (up to three times), so
// the digest is that of one state of the file. A file that exists but cannot be read fails,
// with `error` set.
TChecksumOutcome CheckChecksumJob(const TChecksumJob& job, const std::atomic<bool>* stop = nullptr);

// The default number of files hashed at once.
int DefaultChecksumThreads();

// Checks `jobs` with `threads` files hashed at once (0: the default) and calls `onOutcome` for
// each entry in list order on the calling thread. Before each entry `stop` is looked at: once
// set, no further outcome is handed over. Returns the number handed over.
int RunChecksumJobs(const std::vector<TChecksumJob>& jobs, int threads, const std::atomic<bool>& stop,
                    const std::function<void(int index, const TChecksumOutcome&)>& onOutcome);
