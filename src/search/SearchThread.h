#pragma once
// The search walk: the options the search dialog collects, the tests a tree node must pass, and
// the run that walks a table-of-contents or study tree and reports its hits.
//
// The run belongs to a worker (TWorker): the worker paces the walk, does the full-text request
// and the waits, and hands the walk over to the main thread in short batches, each of which
// visits nodes in pre-order until its time is up. Every read of a node, every filling of a lazy
// node and every hit therefore happens on the main thread, and between two batches the window
// handles its events; Stop ends the run before the next batch.

#include "foundation/DefineUnit.h"
#include "search/Worker.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TFullTextSearchResult;
class TSettings;
class TUS33SubmissionType;
class TValidValueItem;
class TVirtualStringTree;
struct TVirtualNode;

// One entry of the dialog's submission-type list: its text and what it carries (the
// application's own type, a US 3.3 type, or nothing for a type named by the program settings).
struct TSearchTypeEntry {
    QString Text;
    QString Code; // the code of the carried type
    bool HasSubmissionType = false; // carries a TSubmissionType (Code is its code)
    bool IsUS33Type = false; // carries a TUS33SubmissionType (Code is its code)
};

struct TSearchOptions {
    bool IsStudy = false;

    // ---- Table-of-contents search ----
    QString searchCriteria; // as typed; matched lower-cased, not trimmed
    bool IncludeSections = false; // "Include section headings"
    bool SearcheRepOrDel = true; // "Include replaced or deleted documents"
    bool Modules[5] = {true, true, true, true, true}; // m1 .. m5
    // The sequence filter applies when only some sequences are checked.
    bool FilterSequences = false;
    QSet<QString> CheckedSequences;
    // The submission-type filter applies when only some types are checked.
    bool FilterSubmissionTypes = false;
    QList<TSearchTypeEntry> CheckedTypes; // in list order
    QString Region; // the dialog's region
    // Submission dates: a sequence outside [DateFrom, DateTo] is left out (null ends: open).
    QDate DateFrom, DateTo;
    // The country filter applies when only some countries are checked: a leaf whose section
    // names a country is found only when that country is checked.
    bool FilterCountries = false;
    QStringList CheckedCountries;
    // Full text: the filled request address ("" for none).
    bool isFullTextSearch = false;
    QString fullTextSearchCallbackURL;

    // ---- Study search ----
    QString StudyCriteria;
    bool NonClinical = true, Clinical = true;
    int allAttr = 0, checkedAttr = 0; // value nodes of the category tree, checked ones
    QList<const TValidValueItem*> CheckedCategoryValues;
    int allFT = 0, checkedFT = 0; // file-tag entries, checked ones
    QList<const TValidValueItem*> CheckedFileTags;

    bool CheckAllModules() const;
};

// ---- Node tests (main thread) ----

// The sequence of a section or leaf node; for a study-tagging-file leaf, that of its document.
TSubmissionInfo* SequenceOfNode(const TVirtualNode* Node);
// "m1" .. "m5": the first two characters of the tag of the section directly below a sequence or
// current-view node, walking up from the node itself; "" when there is none.
QString GetNodeBelongingModule(const TVirtualNode* Node);
bool SearchNodeInSubmissions(const TVirtualNode* Node, const TSearchOptions& Options);
bool SearchNodeInModules(const TVirtualNode* Node, const TSearchOptions& Options);
bool SearchNodeInSubmissionTypes(const TVirtualNode* Node, const TSearchOptions& Options, const TSettings& Settings);
bool SearchNodeInDates(const TVirtualNode* Node, const TSearchOptions& Options);
bool SearchNodeInCountries(const TVirtualNode* Node, const TSearchOptions& Options);
// The study tests: module of the node in the study tree, categories, file tags.
bool SearchNodeInM4AndM5(const TVirtualStringTree* Tree, const TVirtualNode* Node, const TSearchOptions& Options);
bool SearchNodeInSTFCategories(const TVirtualNode* Node, const TSearchOptions& Options);
bool SearchNodeInSTFFileTags(const TVirtualNode* Node, const TSearchOptions& Options);
// The display match of a sequence value against a settings entry text: the entry's position in
// the display list gives a code-list entry that holds the value ("|"-separated codes).
bool MatchByDisplay(const QString& Value, const QString& EntryText, const QStringList& Codes,
                    const QStringList& Displays);
// The search text as the full-text address carries it: UTF-8, letters, digits and
// "!$'()*-.@_" kept, a blank as "+", other bytes as "%xx" (lower-case).
QString HTTPEncode(const QString& Text);

// The table-of-contents test of one node (filters, then the texts): whether it is a hit.
// `FullTextNames` are the lower-cased names of the full-text reply.
bool IsTocHit(TVirtualNode* Node, const TSearchOptions& Options, const QString& Pattern,
              const QStringList& FullTextNames, const TSettings& Settings);
bool IsStudyHit(TVirtualStringTree* Tree, TVirtualNode* Node, const TSearchOptions& Options, const QString& Pattern);

// ---- The run ----

class TSearchThread : public QObject {
    Q_OBJECT
public:
    explicit TSearchThread(QObject* parent = nullptr);
    ~TSearchThread() override;

    // Fills a lazily filled node (its placeholder replaced by its children) without expanding
    // it in the view; called on the main thread for every node whose first child is the
    // placeholder. Unset: placeholders are stepped over.
    std::function<void(TVirtualStringTree* Tree, TVirtualNode* Node)> Materialise;
    // Time one batch of the walk may take on the main thread.
    int BatchMilliseconds = 12;
    // The pause after the last node before the run reports its end (the status line's wait).
    int EndPauseMilliseconds = 0;

    // Starts a walk over `Tree` (below `Within` only, when given); false while one runs.
    // `FullText` receives the full-text reply (it must outlive the run).
    bool Start(const TSearchOptions& Options, TVirtualStringTree* Tree, TFullTextSearchResult* FullText = nullptr,
               TVirtualNode* Within = nullptr);
    bool IsRunning() const { return m_worker.IsRunning(); }
    // StopSearch: the walk ends before its next node.
    void Stop() { m_worker.RequestStop(); }
    // Stops a run and waits for it, processing events.
    void Shutdown() { m_worker.Shutdown(); }
    // Nodes visited by the run so far.
    int VisitedCount() const { return m_visited; }
    const TSearchOptions& Options() const { return m_options; }

signals:
    // A node passed the tests (main thread).
    void hit(TVirtualStringTree* Tree, TVirtualNode* Node);
    // The full-text reply was read (or failed: `Ok` false).
    void fullTextReceived(bool Ok);
    // The run ended, after its last hit.
    void ended(bool Stopped);

private:
    // One batch on the main thread; false when the walk is over.
    bool runBatch();
    void forgetDeleted(TVirtualNode* Node);

    TWorker m_worker;
    TSearchOptions m_options;
    TVirtualStringTree* m_tree = nullptr;
    TVirtualNode* m_within = nullptr;
    TVirtualNode* m_cursor = nullptr;
    TFullTextSearchResult* m_fullText = nullptr;
    QStringList m_fullTextNames;
    QString m_pattern;
    int m_visited = 0;
    bool m_lost = false;
    QMetaObject::Connection m_deleteWatch;
};

// Fills a lazily filled sequence or current-view node of a table-of-contents tree through the
// model (the view is not expanded), then lets the tree's filters judge the new nodes, as the
// first expansion does. Main thread.
void FillLazyNode(TVirtualStringTree* Tree, TVirtualNode* Node);
