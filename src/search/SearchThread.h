#pragma once
// The search: the options the search dialog collects, the tests a row of a tree must pass, and
// the run that searches a table-of-contents or study tree and reports its hits.

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ReviewRecords.h"
#include "foundation/SectionInfo.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "common/Worker.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFullTextSearchResult;
class TOpenedApplication;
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

// ---- Node tests ----

// The code list and display list of the program settings for a region's submission types (the
// display match of the type filter), read once for a search.
struct TSearchTypeNames {
    bool Known = false; // the region has such lists
    QStringList Codes, Displays;
    static TSearchTypeNames Of(const TSettings& Settings, const QString& Region);
};

// What the tests read of one row of the searched tree: the model objects of its record, copied
// from the node on the main thread, so that the worker reads the document's records and never a
// tree node.
struct TSearchRow {
    TNodeType Kind = ntApplication;
    TSectionInfo* Section = nullptr;
    TLeafInfo* Leaf = nullptr;
    TSTFLeafInfo* STFLeaf = nullptr;
    TStudySection* Study = nullptr;
    int STFDocContentIndex = 0;
    int Parent = -1; // the row of the node's parent; -1 for a top-level node
    bool Searched = true; // false for the nodes above a search's starting node (their place only)
    // Study tree only, from the tree: the node's module and, for a study section heading,
    // whether study documents lie below it.
    QString StudyModule;
    bool HasStudyLeaf = false;
};

TSearchRow SearchRowOf(const TVirtualNode* Node);
// A row of the study tree, with its module and study documents looked up in the tree.
TSearchRow StudySearchRowOf(TVirtualStringTree* Tree, const TVirtualNode* Node);

// The sequence of a section or leaf row; for a study-tagging-file leaf, that of its document.
TSubmissionInfo* SequenceOfRow(const TSearchRow& Row);
// "m1" .. "m5": the first two characters of the tag of the section directly below a sequence or
// current-view node, walking up from the node itself; "" when there is none.
QString GetNodeBelongingModule(const TVirtualNode* Node);
// The same for row `Row` of rows gathered in pre-order (each row's Parent names its parent row).
QString BelongingModuleOfRow(const std::vector<TSearchRow>& Rows, int Row);
// The display match of a sequence value against a settings entry text: the entry's position in
// the display list gives a code-list entry that holds the value ("|"-separated codes).
bool MatchByDisplay(const QString& Value, const QString& EntryText, const QStringList& Codes,
                    const QStringList& Displays);
// The search text as the full-text address carries it: UTF-8, letters, digits and
// "!$'()*-.@_" kept, a blank as "+", other bytes as "%xx" (lower-case).
QString HTTPEncode(const QString& Text);

// The table-of-contents test of one row (filters, then the texts): whether it is a hit. `Module`
// gives the row's module when the module filter needs it; `FullTextNames` are the lower-cased
// names of the full-text reply; `Document` answers the lifecycle states (null: every document
// counts as current). Reads the model only: safe on a worker while the main thread shows it.
bool IsTocRowHit(const TSearchRow& Row, const std::function<QString()>& Module, const TSearchOptions& Options,
                 const QString& Pattern, const QStringList& FullTextNames, const TSearchTypeNames& TypeNames,
                 const TOpenedApplication* Document);
bool IsStudyRowHit(const TSearchRow& Row, const TSearchOptions& Options, const QString& Pattern);

// ---- The run ----

// A search over a table-of-contents or study tree. The main thread gathers the tree's rows in
// pre-order, in short steps between which the window handles its events (a lazily filled node
// gets its children first, without being expanded in the view); a row holds the model objects
// of the node's record. A worker (TWorker) does the full-text request and tests the rows against
// the document's records as they come, sending the hits to the main thread in batches by a
// queued signal; the main thread maps each hit back to its node. Stop ends the run at once:
// nothing is reported after it. Every run has its own number, and a batch of an earlier run is
// dropped.
class TSearchRowFeed;

class TSearchThread : public QObject {
    Q_OBJECT
public:
    explicit TSearchThread(QObject* parent = nullptr);
    ~TSearchThread() override;

    // Fills a lazily filled node (its placeholder replaced by its children) without expanding
    // it in the view; called on the main thread for every node whose first child is the
    // placeholder. Unset: placeholders are stepped over.
    std::function<void(TVirtualStringTree* Tree, TVirtualNode* Node)> Materialise;
    // Time one step of the gathering may take on the main thread, and the longest time the
    // worker holds back a hit it found.
    int BatchMilliseconds = 12;
    // The pause after the last row before the run reports its end (the status line's wait);
    // Stop ends it.
    int EndPauseMilliseconds = 0;

    // Starts a search over `Tree` (below `Within` only, when given), whose records belong to
    // `Document` (kept until the run ends); false while one runs. `FullText` receives the
    // full-text reply (it must outlive the run).
    bool Start(const TSearchOptions& Options, TVirtualStringTree* Tree, std::shared_ptr<TOpenedApplication> Document,
               TFullTextSearchResult* FullText = nullptr, TVirtualNode* Within = nullptr);
    bool IsRunning() const { return m_worker.IsRunning(); }
    // StopSearch: the run ends; no hit is reported after this call.
    void Stop();
    // Stops a run and waits for it, processing events.
    void Shutdown();
    // Rows of the tree the run has reported on so far (up to its last hit delivered).
    int VisitedCount() const { return m_visited; }
    const TSearchOptions& Options() const { return m_options; }

signals:
    // A node passed the tests (main thread).
    void hit(TVirtualStringTree* Tree, TVirtualNode* Node);
    // The full-text reply was read (or failed: `Ok` false).
    void fullTextReceived(bool Ok);
    // The run ended, after its last hit.
    void ended(bool Stopped);

    // From the worker to the main thread (queued): hits of run `Run` by row, the full-text reply.
    void rowsFound(quint64 Run, const QList<int>& Rows);
    void fullTextRead(quint64 Run, const QString& ResultXml, const QStringList& FileNames, bool Ok);

private:
    void scheduleGathering(int delayMs = 0);
    void gatherRows();
    bool startWorker();
    void deliverRows(quint64 Run, const QList<int>& Rows);
    void deliverFullText(quint64 Run, const QString& ResultXml, const QStringList& FileNames, bool Ok);
    void finish(bool Stopped);
    void forgetDeleted(TVirtualNode* Node);

    TWorker m_worker;
    quint64 m_runId = 0;
    TSearchOptions m_options;
    TVirtualStringTree* m_tree = nullptr;
    TVirtualNode* m_within = nullptr;
    std::shared_ptr<TOpenedApplication> m_document;
    TFullTextSearchResult* m_fullText = nullptr;
    // The way the gathered rows go to the worker, and the nodes of the rows (main thread).
    std::shared_ptr<TSearchRowFeed> m_feed;
    std::vector<TVirtualNode*> m_nodes;
    std::vector<int> m_path; // rows of the gathering's current path from the top
    TVirtualNode* m_cursor = nullptr;
    int m_visited = 0;
    bool m_gathering = false;
    bool m_stop = false;
    bool m_lost = false;
    QMetaObject::Connection m_deleteWatch;
};
