/*
 * Walks a tree on the main thread, turns its nodes into plain rows, and tests those rows on a
 * worker thread against the search options. Start launches the worker, then gatherRows runs in
 * short timed steps and passes pieces through TSearchRowFeed. The worker keeps every row it
 * receives and sends back the indices of the hits by queued signals, which deliverRows turns into
 * nodes again through m_nodes. Row indices must therefore mean the same on both sides. Each run
 * has its own id and its own feed, so late deliveries of an earlier run are dropped. The row tests
 * in the first half touch no tree node, except the helpers that build a row.
 */
#include "search/SearchThread.h"

#include "common/Http.h"
#include "common/ProgramLog.h"
#include "foundation/Settings.h"
#include "foundation/Xml.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
#include "foundation/OpenedApplication.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "parsing/ValidValues.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace {

bool is(const QString& a, const char* b) { return a == QLatin1String(b); }

// Text that is no number counts as version 0, so it falls below any version threshold it is
// compared with: " 3.3 " gives 3.3, "abc" and "" give 0.
double versionNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// A checked sequence number among the sequence list's entries.
bool anySplitPartEquals(const QString& a, const QString& b)
{
    // Parts are compared exactly, without trimming: "a,b" and "b,c" share "b", but "a, b" yields "
    // b", which does not equal "b". An empty text splits into one empty part, so two empty texts
    // match.
    const QStringList pa = a.split(QLatin1Char(','));
    const QStringList pb = b.split(QLatin1Char(','));
    for (const QString& x : pa)
        for (const QString& y : pb)
            if (x == y) return true;
    return false;
}

// The values of a sequence the display match compares, by region.
QStringList regionalTypeValues(const TSubmissionInfo* s, const QString& region)
{
    // A region without a branch here gives an empty list, and typeEntryMatches then finds no
    // match. The envelope regions can give several values for one sequence, and one matching value
    // is enough.
    QStringList values;
    if (is(region, "eu")) {
        for (TEnvelopeBase* e : s->EnvelopeList) {
            if (auto* e20 = dynamic_cast<TEu20Envelope*>(e))
                values << e20->SubmissionType;
            else if (auto* e30 = dynamic_cast<TEU30Envelope*>(e))
                values << e30->Submission->SubType;
        }
    } else if (is(region, "gc")) {
        for (TEnvelopeBase* e : s->EnvelopeList) {
            if (auto* g10 = dynamic_cast<TGC10Envelope*>(e))
                values << g10->SubmissionType;
            else if (auto* g15 = dynamic_cast<TGC15Envelope*>(e))
                values << g15->SubmissionType;
        }
    } else if (is(region, "ch")) {
        for (const TCHEnvelope* e : s->CHEnvelopeList)
            if (e) values << e->SubmissionType;
    } else if (is(region, "tw")) {
        if (s->TWSubmInfo) values << s->TWSubmInfo->SubmType;
    } else if (is(region, "za") || is(region, "ca") || is(region, "us")) {
        values << s->SubmissionType;
    }
    return values;
}

// Picks one way of comparing, and the order of the tests matters. An entry with its own submission
// type is compared by code parts in any region; "jp" compares the shown text; "us" from version
// 3.3 looks for the code in the application set and never falls through to the display tables.
// What remains, older "us" sequences included, is matched through the display names of the
// region's settings.
bool typeEntryMatches(const TSearchTypeEntry& entry, const TSubmissionInfo* s, const QString& region,
                      const TSearchTypeNames& names)
{
    if (entry.HasSubmissionType) return anySplitPartEquals(s->SubmissionType, entry.Code);
    if (is(region, "jp")) return entry.Text == s->SubmissionType;
    if (is(region, "us") && versionNumber(s->M1DTDVersion) >= 3.3) {
        if (!entry.IsUS33Type || !s->USAdmin || !s->USAdmin->US33Admin) return false;
        for (const auto& a : s->USAdmin->US33Admin->ApplicationSet)
            if (a && a->SubmissionInfo && a->SubmissionInfo->SubmissionType == entry.Code) return true;
        return false;
    }
    if (!names.Known) return false;
    for (const QString& v : regionalTypeValues(s, region))
        if (MatchByDisplay(v, entry.Text, names.Codes, names.Displays)) return true;
    return false;
}

// Only the text is lowered here, so the pattern must already be lower case; startWorker does that
// once per run. An empty pattern is contained in every text, so it lets through each row that
// passes the filters.
bool lowerContains(const QString& text, const QString& pattern) { return text.toLower().contains(pattern); }

} // namespace

// Codes and Displays are parallel lists: MatchByDisplay finds a position in one and reads the
// other at the same position, so both must come from the same region's pair. For any other region
// Known is false and typeEntryMatches gives up before using them.
TSearchTypeNames TSearchTypeNames::Of(const TSettings& Settings, const QString& Region)
{
    TSearchTypeNames n;
    n.Known = true;
    if (is(Region, "eu"))
        n.Codes = Settings.EUSubmTypes.items(), n.Displays = Settings.EUSubmTpesDisp.items();
    else if (is(Region, "za"))
        n.Codes = Settings.ZASubmTypes.items(), n.Displays = Settings.ZASubmTypesDisp.items();
    else if (is(Region, "gc"))
        n.Codes = Settings.GCSubmTypes.items(), n.Displays = Settings.GCSubmTypesDisp.items();
    else if (is(Region, "ch"))
        n.Codes = Settings.CHSubmTypes.items(), n.Displays = Settings.CHSubmTypesDisp.items();
    else if (is(Region, "tw"))
        n.Codes = Settings.TWSubmTypes.items(), n.Displays = Settings.TWSubmTpesDisp.items();
    else if (is(Region, "us"))
        n.Codes = Settings.USSubmTypes.items(), n.Displays = Settings.USSubmTpesDisp.items();
    else if (is(Region, "ca"))
        n.Codes = Settings.CASubmTypes.items(), n.Displays = Settings.CASubmTpesDisp.items();
    else
        n.Known = false;
    return n;
}

// No box checked means the same as all five checked: no module filter. One to four checked boxes
// restrict the search.
bool TSearchOptions::CheckAllModules() const
{
    int n = 0;
    for (bool m : Modules) n += m ? 1 : 0;
    return n == 0 || n == 5;
}

// Takes over the record's kind and pointers so that the worker can test the row without touching
// the node. Parent, StudyModule and HasStudyLeaf are not filled here; gatherRows, Start and
// StudySearchRowOf add them. A null node gives a default row.
TSearchRow SearchRowOf(const TVirtualNode* Node)
{
    TSearchRow row;
    if (!Node) return row;
    const TItemNodeInfo& r = Node->Data;
    row.Kind = r.NodeType;
    row.Section = r.SectionInfo;
    row.Leaf = r.LeafInfo;
    row.STFLeaf = r.STFLeafInfo;
    row.Study = r.StudySection;
    row.STFDocContentIndex = r.STFDocContentIndex;
    return row;
}

// Returns null for kinds that belong to no single sequence and for incomplete records. The filters
// by sequence, type and date treat null as "not matching" once they are active.
TSubmissionInfo* SequenceOfRow(const TSearchRow& Row)
{
    switch (Row.Kind) {
    case ntSection:
        return Row.Section ? Row.Section->SubmInfo : nullptr;
    case ntLeaf:
        return Row.Leaf ? Row.Leaf->SubmInfo : nullptr;
    case ntSTFLeaf: {
        // The row names one document of the study's list by index, and the sequence is that of the
        // leaf the document links to. With two documents in the list only indices 0 and 1 are
        // accepted.
        if (!Row.STFLeaf || Row.STFDocContentIndex < 0) return nullptr;
        const auto& docs = Row.STFLeaf->STFDocContentList;
        if (std::size_t(Row.STFDocContentIndex) >= docs.size()) return nullptr;
        const TSTFDocContent* doc = docs[std::size_t(Row.STFDocContentIndex)];
        return doc && doc->LinkLeafInfo ? doc->LinkLeafInfo->SubmInfo : nullptr;
    }
    default:
        return nullptr;
    }
}

// Climbs until the parent is a submission or current node; the node just below it is the module's
// section, and the first two characters of its tag are the module. A tag "m2-summary" gives "m2".
// A node that never passes below such a parent gives an empty text.
QString GetNodeBelongingModule(const TVirtualNode* Node)
{
    for (const TVirtualNode* n = Node; n && n->Parent; n = n->Parent) {
        const TVirtualNode* parent = n->Parent;
        if (!parent->Parent) return QString(); // n is a top-level node: the walk reached the root
        const TNodeType kind = parent->Data.NodeType;
        if (kind == ntSubmission || kind == ntCurrent) {
            if (n->Data.NodeType != ntSection || !n->Data.SectionInfo) return QString();
            const QString tag = n->Data.SectionInfo->TagName;
            return tag.size() < 2 ? QString() : tag.left(2);
        }
    }
    return QString();
}

QString BelongingModuleOfRow(const std::vector<TSearchRow>& Rows, int Row)
{
    // The same walk as GetNodeBelongingModule, over the rows' parent links: a top-level row has
    // no parent row.
    for (int n = Row; n >= 0 && Rows[std::size_t(n)].Parent >= 0; n = Rows[std::size_t(n)].Parent) {
        // With row 0 a submission, row 1 a section tagged "m2-x" under it and row 2 a leaf under
        // row 1, the walk from row 2 first sees parent 1, a section, then moves to row 1, whose
        // parent 0 is the submission, and returns "m2". A parent is listed before its children, so
        // its index is smaller and the walk must end.
        const TSearchRow& parent = Rows[std::size_t(Rows[std::size_t(n)].Parent)];
        if (parent.Kind == ntSubmission || parent.Kind == ntCurrent) {
            const TSearchRow& r = Rows[std::size_t(n)];
            if (r.Kind != ntSection || !r.Section) return QString();
            const QString tag = r.Section->TagName;
            return tag.size() < 2 ? QString() : tag.left(2);
        }
    }
    return QString();
}

namespace {

bool searchRowInSubmissions(const TSearchRow& Row, const TSearchOptions& Options)
{
    // With the filter on, a row without a sequence is rejected, since there is no number to look
    // up.
    if (!Options.FilterSequences) return true;
    const TSubmissionInfo* s = SequenceOfRow(Row);
    return s && Options.CheckedSequences.contains(s->SequenceNumber);
}

// The module comes as a function so that the climb through the parents is made only when a module
// filter is active.
bool searchModuleChecked(const std::function<QString()>& Module, const TSearchOptions& Options)
{
    if (Options.CheckAllModules()) return true;
    const QString module = Module();
    // This test has to come before the lookup below, because every text contains the empty one and
    // a row without a module would pass.
    if (module.isEmpty()) return false;
    QString checked;
    // Index 0 stands for "m1": with the second and third box checked the text is "m2m3", in which
    // "m3" is found and "m4" is not.
    for (int i = 0; i < 5; ++i)
        if (Options.Modules[i]) checked += QStringLiteral("m") + QString::number(i + 1);
    return checked.contains(module);
}

// Checked entries are alternatives: the first that matches lets the row through. With the filter
// on and no entry checked, nothing passes.
bool searchRowInSubmissionTypes(const TSearchRow& Row, const TSearchOptions& Options, const TSearchTypeNames& Names)
{
    if (!Options.FilterSubmissionTypes) return true;
    const TSubmissionInfo* s = SequenceOfRow(Row);
    if (!s) return false;
    for (const TSearchTypeEntry& entry : Options.CheckedTypes)
        if (typeEntryMatches(entry, s, Options.Region, Names)) return true;
    return false;
}

bool searchRowInDates(const TSearchRow& Row, const TSearchOptions& Options)
{
    if (Options.DateFrom.isNull() && Options.DateTo.isNull()) return true;
    const TSubmissionInfo* s = SequenceOfRow(Row);
    if (!s) return false;
    // A filter object is made for this one call so that the search uses the same range test as the
    // date filter it belongs to. A bound that was not given stays at the filter's default.
    TGlobalFilter range;
    range.Filtered = true;
    range.SubmissionDateFilter = true;
    if (!Options.DateFrom.isNull()) range.SubmDateFrom = QDateTime(Options.DateFrom, QTime(0, 0));
    if (!Options.DateTo.isNull()) range.SubmDateTo = QDateTime(Options.DateTo, QTime(0, 0));
    return IsInSubmissionDateRange(range, SubmissionDateOf(s));
}

bool searchRowInCountries(const TSearchRow& Row, const TSearchOptions& Options)
{
    // Only leaf rows carry a country, so sections pass whatever countries are checked.
    if (!Options.FilterCountries || Row.Kind != ntLeaf || !Row.Leaf) return true;
    const QString country = Row.Leaf->Extras().SectionSpecificCountry.trimmed();
    if (country.isEmpty()) return true; // a document for every country
    for (const QString& c : Options.CheckedCountries)
        if (c.compare(country, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Any module other than "m4" and "m5", the empty one included, is rejected, so a row whose
// StudyModule was not filled cannot be a hit.
bool searchStudyModuleChecked(const QString& Module, const TSearchOptions& Options)
{
    return (Module == QLatin1String("m4") && Options.NonClinical)
        || (Module == QLatin1String("m5") && Options.Clinical);
}

bool searchRowInSTFCategories(const TSearchRow& Row, const TSearchOptions& Options)
{
    // Nothing checked and everything checked both mean no filter. Otherwise only a composite row
    // with at least one category can pass, and one pair equal in both name and value is enough.
    if (Options.checkedAttr == 0 || Options.checkedAttr == Options.allAttr) return true;
    if (Row.Kind != ntSTFCompositeSection || !Row.STFLeaf || Row.STFLeaf->STFCategoryList.empty()) return false;
    for (const TSTFCategory* c : Row.STFLeaf->STFCategoryList) {
        if (!c) continue;
        for (const TValidValueItem* item : Options.CheckedCategoryValues)
            if (item && item->ValidValueCategory && c->Name == item->ValidValueCategory->name
                && c->Value == item->Value)
                return true;
    }
    return false;
}

bool searchRowInSTFFileTags(const TSearchRow& Row, const TSearchOptions& Options)
{
    // Follows the same rule as the categories, one level deeper: a single checked tag on any
    // document of the study lets the whole study row through.
    if (Options.checkedFT == 0 || Options.checkedFT == Options.allFT) return true;
    if (Row.Kind != ntSTFCompositeSection || !Row.STFLeaf || Row.STFLeaf->STFDocContentList.empty()) return false;
    for (const TSTFDocContent* doc : Row.STFLeaf->STFDocContentList) {
        if (!doc) continue;
        for (const TSTFFileTag* tag : doc->STFFileTagList) {
            if (!tag) continue;
            for (const TValidValueItem* item : Options.CheckedFileTags)
                if (item && item->ValidValueFileTag && tag->Name == item->Value) return true;
        }
    }
    return false;
}

} // namespace

// Translates the shown text back to its code and compares the value with that. With Displays
// {"One", "Two"}, Codes {"a", "b|c"}, value "C" and entry "two", position 1 gives "b|c", which
// contains "|C" when case is ignored, so it matches. The first equal display wins, and a position
// beyond the end of Codes is no match.
bool MatchByDisplay(const QString& Value, const QString& EntryText, const QStringList& Codes,
                    const QStringList& Displays)
{
    int at = -1;
    for (int i = 0; i < Displays.size(); ++i)
        if (Displays.at(i).compare(EntryText, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    if (at < 0 || at >= Codes.size()) return false;
    const QString code = Codes.at(at);
    const QString v = Value.trimmed();
    // An empty value must not reach these tests: it would search for a bare "|" and match every
    // code that has one. It can then only equal a blank code in the last comparison, which
    // respects case.
    if (!v.isEmpty()
        && (code.contains(v + QLatin1Char('|'), Qt::CaseInsensitive)
            || code.contains(QLatin1Char('|') + v, Qt::CaseInsensitive)))
        return true;
    return code.trimmed() == v;
}

// Works on the UTF-8 bytes, so one character can become several escapes: "é" gives "%c3%a9", a
// space gives "+", and "/" gives "%2f". The hexadecimal digits are lower case and padded to two,
// so byte 9 becomes "%09".
QString HTTPEncode(const QString& Text)
{
    static const char kept[] = "!$'()*-.@_";
    QString out;
    for (const char ch : Text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        // The zero byte is excluded first because strchr also finds the terminating zero of the
        // kept characters; it is written as "%00" instead.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c != 0 && std::strchr(kept, c)))
            out += QLatin1Char(char(c));
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QLatin1Char('%') + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// Applies all filters before any text comparison, then decides by kind. Sections match on their
// composite name only. A leaf matches when its path contains a full-text name or, failing that, by
// title or link. The names and the pattern must be lower case already.
bool IsTocRowHit(const TSearchRow& Row, const std::function<QString()>& Module, const TSearchOptions& Options,
                 const QString& Pattern, const QStringList& FullTextNames, const TSearchTypeNames& TypeNames,
                 const TOpenedApplication* Document)
{
    if (Row.Kind != ntSection && Row.Kind != ntLeaf) return false;
    if (!searchRowInSubmissions(Row, Options) || !searchModuleChecked(Module, Options)
        || !searchRowInSubmissionTypes(Row, Options, TypeNames) || !searchRowInDates(Row, Options)
        || !searchRowInCountries(Row, Options))
        return false;
    if (Row.Kind == ntSection)
        return Options.IncludeSections && Row.Section && lowerContains(Row.Section->CompositeName, Pattern);
    const TLeafInfo* leaf = Row.Leaf;
    if (!leaf) return false;
    // A path found by the full-text search is a hit at once, without the lifecycle test or the
    // pattern. Names that do not fit leave the ordinary comparison to decide.
    if (!FullTextNames.isEmpty()) {
        const QString path = leaf->RelativePath().toLower();
        for (const QString& name : FullTextNames)
            if (path.contains(name)) return true;
    }
    if (!Options.SearcheRepOrDel) {
        // Worked out, not stored: the record is the document's, read here by the search only.
        const std::uint8_t status =
            Document ? GetLeafLifecycleStatus(*Document, leaf) : std::uint8_t(TLeafInfo::StatusNotWorkedOut);
        if (status == 16 || status == 6) return false;
    }
    return lowerContains(leaf->title, Pattern) || lowerContains(leaf->xlink_href, Pattern);
}

// Section headings and study sections are decided before the category and file-tag filters, which
// therefore only restrict composite rows. Each branch also requires the row's module to be
// checked.
bool IsStudyRowHit(const TSearchRow& Row, const TSearchOptions& Options, const QString& Pattern)
{
    if (Row.Kind == ntSection) {
        if (!Row.Section || !searchStudyModuleChecked(Row.StudyModule, Options) || !Row.HasStudyLeaf) return false;
        return Row.Section->TagName == QLatin1String("node-extension")
            && lowerContains(Row.Section->CompositeName, Pattern);
    }
    if (Row.Kind == ntStudySection) {
        if (!Row.Study || !searchStudyModuleChecked(Row.StudyModule, Options)) return false;
        return lowerContains(Row.Study->StudyID, Pattern) || lowerContains(Row.Study->StudyTitle, Pattern);
    }
    if (!searchRowInSTFCategories(Row, Options) || !searchRowInSTFFileTags(Row, Options)) return false;
    if (Row.Kind != ntSTFCompositeSection || !Row.STFLeaf || !searchStudyModuleChecked(Row.StudyModule, Options))
        return false;
    return lowerContains(Row.STFLeaf->STFStudyID, Pattern) || lowerContains(Row.STFLeaf->STFTitle, Pattern);
}

// Runs where the tree may be read, since the module and the presence of study leaves are looked up
// through nodes. Both results are stored in the row, so IsStudyRowHit needs no node on the worker.
TSearchRow StudySearchRowOf(TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    TSearchRow row = SearchRowOf(Node);
    if (row.Kind == ntSection || row.Kind == ntStudySection || row.Kind == ntSTFCompositeSection)
        row.StudyModule = GetNodeModule(Tree, Node);
    // Only a study section heading ("node-extension") can be a hit: the walk below is spent on
    // those alone.
    if (row.Kind == ntSection && row.Section && row.Section->TagName == QLatin1String("node-extension")
        && searchStudyModuleChecked(row.StudyModule, TSearchOptions())) {
        // A tree without a host is walked with a default one, which has to live until the call
        // below has returned.
        TTreeHost* host = HostOfTree(Tree);
        TTreeHost fallback;
        row.HasStudyLeaf = HasSTFLeafNode(host ? *host : fallback, Tree, Node);
    }
    return row;
}

// ---------------------------------------------------------------------------------------------

// The rows gathered on the main thread, handed to the worker in pieces as they are gathered.
class TSearchRowFeed {
public:
    // An empty piece is not queued, but its Last still closes the feed, so a walk that ends with
    // nothing new lets the worker finish. Once closed, a feed stays closed; each run makes a new
    // one.
    void Put(std::vector<TSearchRow> Rows, bool Last)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!Rows.empty()) m_pieces.push_back(std::move(Rows));
            m_closed = m_closed || Last;
        }
        m_wake.notify_one();
    }
    // Waits for the next piece; false when the worker is asked to stop. `Last`: no piece follows.
    bool Take(std::vector<TSearchRow>& Rows, bool& Last, const TWorker& Worker)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_pieces.empty() && !m_closed) {
            if (Worker.StopRequested()) return false;
            // The wait is limited to 10 ms because Wake signals without taking the mutex: a
            // wake-up that falls between the stop test and the wait would be missed, and the next
            // round then sees the request.
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
        // A stop takes precedence over pieces that are still queued, so they are left untested.
        if (Worker.StopRequested()) return false;
        if (!m_pieces.empty()) {
            Rows = std::move(m_pieces.front());
            m_pieces.pop_front();
        } else {
            Rows.clear();
        }
        // Worked out after the removal and under the same lock. With two pieces queued and the
        // feed closed, the first call gives false and the second true; a closed feed with nothing
        // queued gives an empty piece and true.
        Last = m_closed && m_pieces.empty();
        return true;
    }
    void Wake() { m_wake.notify_all(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<TSearchRow>> m_pieces;
    bool m_closed = false;
};

TSearchThread::TSearchThread(QObject* parent) : QObject(parent)
{
    // The worker emits these signals from its own thread. Queued delivery moves the slots to this
    // object's thread, where m_nodes and the tree may be used.
    connect(this, &TSearchThread::rowsFound, this, &TSearchThread::deliverRows, Qt::QueuedConnection);
    connect(this, &TSearchThread::fullTextRead, this, &TSearchThread::deliverFullText, Qt::QueuedConnection);
    connect(&m_worker, &TWorker::finished, this, [this](bool stopped) { finish(stopped); });
}

// The worker's function uses this object to emit its signals, so the worker is shut down before
// the members go.
TSearchThread::~TSearchThread() { Shutdown(); }

// Refuses without a tree or while a run is going on. FullText is not owned: the reply is written
// into it later, so it must outlive the run. With Within set, only that node and what lies below
// it are searched.
bool TSearchThread::Start(const TSearchOptions& Options, TVirtualStringTree* Tree,
                          std::shared_ptr<TOpenedApplication> Document, TFullTextSearchResult* FullText,
                          TVirtualNode* Within)
{
    if (!Tree || IsRunning()) return false;
    // Raised before anything else is set up, so timers and queued signals that still carry the old
    // number are ignored from here on.
    ++m_runId;
    m_options = Options;
    m_tree = Tree;
    m_document = std::move(Document);
    m_fullText = FullText;
    m_feed = std::make_shared<TSearchRowFeed>();
    m_nodes.clear();
    m_path.clear();
    m_within = Within;
    m_cursor = Within ? Within : Tree->GetFirst();
    m_visited = 0;
    m_stop = false;
    m_lost = false;
    QObject::disconnect(m_deleteWatch);
    // Watches this run's tree only, as the watch on the previous tree has just been removed. The
    // nodes kept in m_nodes are plain pointers and would dangle after a deletion.
    m_deleteWatch = connect(Tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                            [this](TVirtualNode* node) { forgetDeleted(node); });
    if (!startWorker()) return false;
    if (Within) {
        // The nodes above the starting node go first, as rows that are not searched: the
        // module of a row is looked up through them.
        std::vector<TSearchRow> above;
        QList<TVirtualNode*> chain;
        // Prepending puts the highest node first, so each row's parent already has an index. For a
        // start node below A and B, A becomes row 0 with parent -1, B row 1 with parent 0, and the
        // start node later row 2 with parent 1. The invisible root is left out.
        for (TVirtualNode* n = Within->Parent; n && n->Parent; n = n->Parent) chain.prepend(n);
        for (TVirtualNode* n : std::as_const(chain)) {
            TSearchRow row = Options.IsStudy ? StudySearchRowOf(Tree, n) : SearchRowOf(n);
            row.Parent = m_path.empty() ? -1 : m_path.back();
            row.Searched = false;
            m_path.push_back(int(m_nodes.size()));
            m_nodes.push_back(n);
            above.push_back(std::move(row));
        }
        m_feed->Put(std::move(above), false);
    }
    // Set only once the worker runs. The first step comes from the event loop, so Start has
    // returned before any row of the walk is gathered.
    m_gathering = true;
    scheduleGathering();
    return true;
}

// Returns without waiting; the end is reported through finish. The request is made before the
// wake-up so that a worker waiting in Take sees it when it wakes.
void TSearchThread::Stop()
{
    m_stop = true;
    m_worker.RequestStop();
    if (m_feed) m_feed->Wake();
}

void TSearchThread::Shutdown()
{
    m_stop = true;
    // A gathering step that is still scheduled finds this false and does nothing.
    m_gathering = false;
    if (m_feed) m_feed->Wake();
    m_worker.Shutdown();
}

void TSearchThread::scheduleGathering(int delayMs)
{
    // The run number is captured because the timer cannot be taken back: a step left over from a
    // stopped run would otherwise walk with the next run's cursor.
    const quint64 run = m_runId;
    QTimer::singleShot(delayMs, this, [this, run] {
        if (run == m_runId && m_gathering) gatherRows();
    });
}

void TSearchThread::forgetDeleted(TVirtualNode* Node)
{
    // Filling a lazy node removes its placeholder, which is never a row, so that deletion must not
    // end the run.
    if (!Node || Node->Data.NodeType == ntTempLoading || !IsRunning()) return;
    // A row the run holds may go with the node: the run ends rather than report a freed node.
    // (The worker reads only the document's records, never a node.)
    WriteLog(QStringLiteral("The search ended early: the tree changed under it."));
    // The empty cursor also tells gatherRows, which may be in the middle of Materialise when this
    // is called, to leave its walk.
    m_cursor = nullptr;
    m_lost = true;
    m_gathering = false;
    Stop();
}

void TSearchThread::gatherRows()
{
    // A fill of a tree serves the window while it works, and other threads read the sequences'
    // records meanwhile: the walk, which fills the nodes it meets, waits until it has ended.
    if (IsAnyTreeFilling()) {
        scheduleGathering(20);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<TSearchRow> piece;
    int inStep = 0;
    while (m_cursor) {
        if (m_stop) {
            m_gathering = false;
            return; // the worker ends, and with it the run
        }
        TVirtualNode* node = m_cursor;
        const TNodeType kind = node->Data.NodeType;
        // A lazily filled node gets its children now, through the model: its placeholder is
        // never a row.
        if (Materialise && !m_options.IsStudy && (kind == ntSubmission || kind == ntCurrent)) {
            TVirtualNode* first = node->FirstChild();
            if (first && first->Data.NodeType == ntTempLoading) {
                try {
                    // Filling may fail without ending the search: the error is logged, the node
                    // itself is still listed, and a remaining placeholder is skipped further down.
                    Materialise(m_tree, node);
                } catch (const std::exception& e) {
                    WriteLog(QStringLiteral("TSearchThread: a node could not be filled: ")
                             + QString::fromUtf8(e.what()));
                }
                if (!m_cursor) return; // the tree changed under the walk: the run ends
            }
        }
        // The rows of the path from the top down to this node's parent stay on the stack.
        while (!m_path.empty() && m_nodes[std::size_t(m_path.back())] != node->Parent) m_path.pop_back();
        // Suppose S is row 0, A below it row 1 and a leaf of A row 2, and the walk now reaches B,
        // also below S. The path 0, 1, 2 has just been cut back to 0, so B becomes row 3 with
        // parent 0 and the path is 0, 3.
        TSearchRow row = m_options.IsStudy ? StudySearchRowOf(m_tree, node) : SearchRowOf(node);
        row.Parent = m_path.empty() ? -1 : m_path.back();
        // The row's index is its position in m_nodes. The worker appends the pieces in the order
        // they are put, so the same index finds the same row there; every row needs exactly one
        // entry in both.
        m_path.push_back(int(m_nodes.size()));
        m_nodes.push_back(node);
        piece.push_back(std::move(row));
        // Asked for after the node was filled, so the walk goes on into its new children. It ends
        // at the edge of m_within when a starting node was given.
        TVirtualNode* next = TVirtualStringTree::GetNext(node, m_within);
        while (next && next->Data.NodeType == ntTempLoading) next = TVirtualStringTree::GetNext(next, m_within);
        m_cursor = next;
        // The clock is read only after every 64th row of a step. When the time is used up, the
        // walk goes back to the event loop so that the window stays responsive.
        if ((++inStep & 63) == 0 && clock.elapsed() >= BatchMilliseconds) break;
    }
    const bool last = m_cursor == nullptr;
    // The last piece is put even when it is empty, as for a tree without nodes, because this call
    // closes the feed and lets the worker end.
    m_feed->Put(std::move(piece), last);
    if (last)
        m_gathering = false;
    else
        scheduleGathering();
}

// Copies all the worker needs into the function it runs, so the members can change without a lock.
// The shared pointers keep the feed and the document alive until the worker has let go of them.
bool TSearchThread::startWorker()
{
    const bool fullText = !m_options.IsStudy && m_options.isFullTextSearch && m_fullText
        && !m_options.fullTextSearchCallbackURL.isEmpty();
    const QString url = m_options.fullTextSearchCallbackURL;
    const int endPause = EndPauseMilliseconds;
    const int batchMilliseconds = BatchMilliseconds;
    const quint64 run = m_runId;
    const std::shared_ptr<TSearchRowFeed> feed = m_feed;
    const std::shared_ptr<const TOpenedApplication> document = m_document;
    const TSearchOptions options = m_options;
    const QString pattern = (options.IsStudy ? options.StudyCriteria : options.searchCriteria).toLower();
    // The settings' type names are read here: the worker reads no setting.
    const TSettings fallbackSettings;
    const TSearchTypeNames typeNames = TSearchTypeNames::Of(
        document && document->Catalog().UserSettings ? *document->Catalog().UserSettings : fallbackSettings,
        options.Region);
    return m_worker.Start([this, run, feed, document, options, pattern, typeNames, fullText, url, endPause,
                           batchMilliseconds](TWorker& w) {
        QStringList names;
        if (fullText) {
            // The request and the reading of the reply run here; the reply reaches the main
            // thread by a queued signal.
            TFullTextSearchResult reply;
            QString error;
            bool ok = false;
            try {
                // The request holds up the worker, not the window. Rows gathered meanwhile collect
                // in the feed.
                const QByteArray body = HttpPostToStream(url);
                WriteLog(QStringLiteral("The fulltext search request url is ") + url);
                xml::Document doc;
                xml::ParseError parseError;
                // Thrown so that a failed request and an unreadable reply end in the same handler,
                // with the text kept for the log.
                if (!doc.loadFromBytes(body, &parseError)) throw std::runtime_error(parseError.message.toStdString());
                reply.ResultXML = QString::fromUtf8(doc.toBytes(false));
                ok = reply.FromXML();
                if (!ok) error = QStringLiteral("the reply is not XML");
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            // A failed request does not end the search: without names, leaves are compared by
            // title and link only, and the receiver gets an empty reply with ok false.
            if (!error.isEmpty()) {
                ok = false;
                reply.ResultXML.clear();
                reply.ClearFileNameList();
                WriteLog(QStringLiteral("Error occured when Getting FullText-Search Result: ") + error);
            }
            // Lowered because IsTocRowHit compares with a lowered path. An empty name is left out,
            // as every path would contain it.
            for (const QString& name : std::as_const(reply.FileNameList))
                if (!name.isEmpty()) names << name.toLower();
            // Emitted before the first hits, so the queued deliveries also arrive in that order.
            emit fullTextRead(run, reply.ResultXML, reply.FileNameList, ok);
        }
        // The rows in the tree's order, as the main thread gathers them; the hits go back in
        // batches, one at most every `batchMilliseconds` and one at the end of every piece.
        std::vector<TSearchRow> rows;
        std::vector<TSearchRow> piece;
        QElapsedTimer clock;
        clock.start();
        QList<int> batch;
        for (bool last = false; !last;) {
            if (!feed->Take(piece, last, w)) return;
            const int from = int(rows.size());
            // Rows of earlier pieces are kept to the end of the run, since BelongingModuleOfRow
            // follows parent indices back into them.
            rows.insert(rows.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
            for (int i = from; i < int(rows.size()); ++i) {
                if (w.StopRequested()) return;
                const TSearchRow& row = rows[std::size_t(i)];
                // These are the nodes above the starting node: present for the module lookup,
                // never reported.
                if (!row.Searched) continue;
                bool isHit = false;
                try {
                    // A row whose test throws is logged and counts as no hit; the loop goes on
                    // with the next one.
                    isHit = options.IsStudy ? IsStudyRowHit(row, options, pattern)
                                            : IsTocRowHit(
                                                row, [&rows, i] { return BelongingModuleOfRow(rows, i); }, options,
                                                pattern, names, typeNames, document.get());
                } catch (const std::exception& e) {
                    WriteLog(QStringLiteral("TSearchThread: ") + QString::fromUtf8(e.what()));
                }
                if (isHit) batch << i;
                // Tested after rows without a hit too, so hits already collected do not wait for
                // the next one.
                if (!batch.isEmpty() && clock.elapsed() >= batchMilliseconds) {
                    emit rowsFound(run, batch);
                    batch.clear();
                    clock.restart();
                }
            }
            if (!batch.isEmpty()) {
                emit rowsFound(run, batch);
                batch.clear();
                clock.restart();
            }
        }
        // The pause ends early when the run is stopped.
        QElapsedTimer pause;
        pause.start();
        while (endPause > 0 && !w.StopRequested() && pause.elapsed() < endPause) QThread::msleep(5);
    });
}

void TSearchThread::deliverFullText(quint64 Run, const QString& ResultXml, const QStringList& FileNames, bool Ok)
{
    // Without a place to store the reply, fullTextReceived is not emitted either.
    if (Run != m_runId || !m_fullText) return;
    m_fullText->ResultXML = ResultXml;
    m_fullText->FileNameList = FileNames;
    emit fullTextReceived(Ok);
}

void TSearchThread::deliverRows(quint64 Run, const QList<int>& Rows)
{
    // A delivery can still be in the queue when the next run has begun; its indices would point at
    // other nodes.
    if (Run != m_runId) return;
    for (int row : Rows) {
        // A handler may stop the run (or change the tree): nothing is reported after that.
        if (m_stop || m_lost || std::size_t(row) >= m_nodes.size()) return;
        // Rows count from 0, so a hit at index 41 reports 42 rows visited.
        m_visited = row + 1;
        emit hit(m_tree, m_nodes[std::size_t(row)]);
    }
}

// Drops the run's nodes, feed and share of the document before telling anyone, so nothing of it is
// left when a handler of ended runs. Row deliveries that arrive later find m_nodes empty and
// report nothing.
void TSearchThread::finish(bool Stopped)
{
    m_gathering = false;
    QObject::disconnect(m_deleteWatch);
    m_cursor = nullptr;
    m_path.clear();
    m_nodes.clear();
    m_feed.reset();
    m_document.reset();
    // A run that ended because the tree changed is reported as not stopped, although the worker
    // was asked to stop; true is left for a stop that was requested.
    emit ended(Stopped && !m_lost);
}
