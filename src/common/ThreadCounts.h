#pragma once
// How many threads each parallel step of the program runs on: the one place that decides, from
// the cores the machine has. A step may use fewer when it has fewer items than threads.
//
// The read and the views are bound by memory (allocations, first touches of fresh pages):
// measured, more than four threads made them slower, not faster. The steps that run while the
// window builds rows leave two cores to the window's thread and the other work of the view.
// The steps run on TOrderedWork or its forms (common/Tasks.h); see docs/architecture.md, "Threads".

enum class TParallelStep {
    Reading, // the sequences of an application, read ahead of the merge
    LifecycleRecords, // the lifecycle's records, made in runs of sequences
    LifecycleWalk, // a walk over many leaves through the lifecycle index
    ViewMergeLoaders, // the current view's regional files, loaded ahead of its merge
    ViewRestructures, // the current view's top sections, restructured ahead of their rows
    LeafRecordsAhead, // the current view's leaf records, made ahead of its rows
    SequenceLoaders, // the sequence tree's files loaded ahead of its fills
    SequenceLoadersMakingRecords, // the same, making the records of the leaves and sections too
    Checksums, // files hashed for Verify Checksum
};

int ThreadsFor(TParallelStep step);

// Whether the machine has the cores to make records and metadata rows ahead of the sequence
// tree's fills beside the window's thread.
bool CoresForWorkAhead();

// Lowers the calling thread's scheduling priority a little (and that of the threads it starts
// from then on), for work ahead of when it is needed: while every core is busy, the work the
// window waits for now is scheduled first. The other threads keep theirs; it cannot be raised
// back. Nothing where the system refuses.
void LowerThisThreadPriority();
