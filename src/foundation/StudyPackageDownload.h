#pragma once
// How many study-file package downloads exist (made and not yet freed). The sequence tree waits
// for a running one before it fills a sequence; the download thread keeps the count.

#include <atomic>

inline std::atomic<int> StudyPackageDownloads{0};
