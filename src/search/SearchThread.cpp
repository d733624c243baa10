#include "search/SearchThread.h"

#include "common/Http.h"
#include "common/ProgramLog.h"
#include "foundation/Settings.h"
#include "foundation/Xml.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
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

#include <cstring>
#include <stdexcept>

namespace {

bool is(const QString& a, const char* b) { return a == QLatin1String(b); }

double versionNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// A checked sequence number among the sequence list's entries.
bool anySplitPartEquals(const QString& a, const QString& b)
{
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
    QStringList values;
    if (is(region, "eu")) {
        for (TEnvelopeBase* e : s->EnvelopeList) {
            if (auto* e20 = dynamic_cast<TEu20Envelope*>(e)) values << e20->SubmissionType;
            else if (auto* e30 = dynamic_cast<TEU30Envelope*>(e)) values << e30->Submission->SubType;
        }
    } else if (is(region, "gc")) {
        for (TEnvelopeBase* e : s->EnvelopeList) {
            if (auto* g10 = dynamic_cast<TGC10Envelope*>(e)) values << g10->SubmissionType;
            else if (auto* g15 = dynamic_cast<TGC15Envelope*>(e)) values << g15->SubmissionType;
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

bool typeEntryMatches(const TSearchTypeEntry& entry, const TSubmissionInfo* s, const QString& region,
                      const TSettings& st)
{
    if (entry.HasSubmissionType) return anySplitPartEquals(s->SubmissionType, entry.Code);
    if (is(region, "jp")) return entry.Text == s->SubmissionType;
    if (is(region, "us") && versionNumber(s->M1DTDVersion) >= 3.3) {
        if (!entry.IsUS33Type || !s->USAdmin || !s->USAdmin->US33Admin) return false;
        for (const auto& a : s->USAdmin->US33Admin->ApplicationSet)
            if (a && a->SubmissionInfo && a->SubmissionInfo->SubmissionType == entry.Code) return true;
        return false;
    }
    QStringList codes, displays;
    if (is(region, "eu")) codes = st.EUSubmTypes.items(), displays = st.EUSubmTpesDisp.items();
    else if (is(region, "za")) codes = st.ZASubmTypes.items(), displays = st.ZASubmTypesDisp.items();
    else if (is(region, "gc")) codes = st.GCSubmTypes.items(), displays = st.GCSubmTypesDisp.items();
    else if (is(region, "ch")) codes = st.CHSubmTypes.items(), displays = st.CHSubmTypesDisp.items();
    else if (is(region, "tw")) codes = st.TWSubmTypes.items(), displays = st.TWSubmTpesDisp.items();
    else if (is(region, "us")) codes = st.USSubmTypes.items(), displays = st.USSubmTpesDisp.items();
    else if (is(region, "ca")) codes = st.CASubmTypes.items(), displays = st.CASubmTpesDisp.items();
    else return false;
    for (const QString& v : regionalTypeValues(s, region))
        if (MatchByDisplay(v, entry.Text, codes, displays)) return true;
    return false;
}

bool lowerContains(const QString& text, const QString& pattern) { return text.toLower().contains(pattern); }

} // namespace

bool TSearchOptions::CheckAllModules() const
{
    int n = 0;
    for (bool m : Modules) n += m ? 1 : 0;
    return n == 0 || n == 5;
}

TSubmissionInfo* SequenceOfNode(const TVirtualNode* Node)
{
    if (!Node) return nullptr;
    const TItemNodeInfo& r = Node->Data;
    switch (r.NodeType) {
    case ntSection:
        return r.SectionInfo ? r.SectionInfo->SubmInfo : nullptr;
    case ntLeaf:
        return r.LeafInfo ? r.LeafInfo->SubmInfo : nullptr;
    case ntSTFLeaf: {
        if (!r.STFLeafInfo || r.STFDocContentIndex < 0) return nullptr;
        const auto& docs = r.STFLeafInfo->STFDocContentList;
        if (std::size_t(r.STFDocContentIndex) >= docs.size()) return nullptr;
        const TSTFDocContent* doc = docs[std::size_t(r.STFDocContentIndex)];
        return doc && doc->LinkLeafInfo ? doc->LinkLeafInfo->SubmInfo : nullptr;
    }
    default:
        return nullptr;
    }
}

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

bool SearchNodeInSubmissions(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (!Options.FilterSequences) return true;
    const TSubmissionInfo* s = SequenceOfNode(Node);
    return s && Options.CheckedSequences.contains(s->SequenceNumber);
}

bool SearchNodeInModules(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (Options.CheckAllModules()) return true;
    const QString module = GetNodeBelongingModule(Node);
    if (module.isEmpty()) return false;
    QString checked;
    for (int i = 0; i < 5; ++i)
        if (Options.Modules[i]) checked += QStringLiteral("m") + QString::number(i + 1);
    return checked.contains(module);
}

bool SearchNodeInSubmissionTypes(const TVirtualNode* Node, const TSearchOptions& Options, const TSettings& Settings)
{
    if (!Options.FilterSubmissionTypes) return true;
    const TSubmissionInfo* s = SequenceOfNode(Node);
    if (!s) return false;
    for (const TSearchTypeEntry& entry : Options.CheckedTypes)
        if (typeEntryMatches(entry, s, Options.Region, Settings)) return true;
    return false;
}

bool SearchNodeInDates(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (Options.DateFrom.isNull() && Options.DateTo.isNull()) return true;
    const TSubmissionInfo* s = SequenceOfNode(Node);
    if (!s) return false;
    TGlobalFilter range;
    range.Filtered = true;
    range.SubmissionDateFilter = true;
    if (!Options.DateFrom.isNull()) range.SubmDateFrom = QDateTime(Options.DateFrom, QTime(0, 0));
    if (!Options.DateTo.isNull()) range.SubmDateTo = QDateTime(Options.DateTo, QTime(0, 0));
    return IsInSubmissionDateRange(range, SubmissionDateOf(s));
}

bool SearchNodeInCountries(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (!Options.FilterCountries || Node->Data.NodeType != ntLeaf || !Node->Data.LeafInfo) return true;
    const QString country = Node->Data.LeafInfo->Extras().SectionSpecificCountry.trimmed();
    if (country.isEmpty()) return true; // a document for every country
    for (const QString& c : Options.CheckedCountries)
        if (c.compare(country, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool SearchNodeInM4AndM5(const TVirtualStringTree* Tree, const TVirtualNode* Node, const TSearchOptions& Options)
{
    const QString module = GetNodeModule(Tree, Node);
    return (module == QLatin1String("m4") && Options.NonClinical) || (module == QLatin1String("m5") && Options.Clinical);
}

bool SearchNodeInSTFCategories(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (Options.checkedAttr == 0 || Options.checkedAttr == Options.allAttr) return true;
    const TItemNodeInfo& r = Node->Data;
    if (r.NodeType != ntSTFCompositeSection || !r.STFLeafInfo || r.STFLeafInfo->STFCategoryList.empty()) return false;
    for (const TSTFCategory* c : r.STFLeafInfo->STFCategoryList) {
        if (!c) continue;
        for (const TValidValueItem* item : Options.CheckedCategoryValues)
            if (item && item->ValidValueCategory && c->Name == item->ValidValueCategory->name && c->Value == item->Value)
                return true;
    }
    return false;
}

bool SearchNodeInSTFFileTags(const TVirtualNode* Node, const TSearchOptions& Options)
{
    if (Options.checkedFT == 0 || Options.checkedFT == Options.allFT) return true;
    const TItemNodeInfo& r = Node->Data;
    if (r.NodeType != ntSTFCompositeSection || !r.STFLeafInfo || r.STFLeafInfo->STFDocContentList.empty()) return false;
    for (const TSTFDocContent* doc : r.STFLeafInfo->STFDocContentList) {
        if (!doc) continue;
        for (const TSTFFileTag* tag : doc->STFFileTagList) {
            if (!tag) continue;
            for (const TValidValueItem* item : Options.CheckedFileTags)
                if (item && item->ValidValueFileTag && tag->Name == item->Value) return true;
        }
    }
    return false;
}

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
    if (!v.isEmpty()
        && (code.contains(v + QLatin1Char('|'), Qt::CaseInsensitive)
            || code.contains(QLatin1Char('|') + v, Qt::CaseInsensitive)))
        return true;
    return code.trimmed() == v;
}

QString HTTPEncode(const QString& Text)
{
    static const char kept[] = "!$'()*-.@_";
    QString out;
    for (const char ch : Text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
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

bool IsTocHit(TVirtualNode* Node, const TSearchOptions& Options, const QString& Pattern,
              const QStringList& FullTextNames, const TSettings& Settings)
{
    TItemNodeInfo& r = Node->Data;
    if (r.NodeType != ntSection && r.NodeType != ntLeaf) return false;
    if (!SearchNodeInSubmissions(Node, Options) || !SearchNodeInModules(Node, Options)
        || !SearchNodeInSubmissionTypes(Node, Options, Settings) || !SearchNodeInDates(Node, Options)
        || !SearchNodeInCountries(Node, Options))
        return false;
    if (r.NodeType == ntSection)
        return Options.IncludeSections && r.SectionInfo && lowerContains(r.SectionInfo->CompositeName, Pattern);
    TLeafInfo* leaf = r.LeafInfo;
    if (!leaf) return false;
    if (!FullTextNames.isEmpty()) {
        const QString path = leaf->relativePath.toLower();
        for (const QString& name : FullTextNames)
            if (path.contains(name)) return true;
    }
    if (!Options.SearcheRepOrDel) {
        leaf->Status = GetLeafLifecycleStatus(leaf);
        if (leaf->Status == 16 || leaf->Status == 6) return false;
    }
    return lowerContains(leaf->title, Pattern) || lowerContains(leaf->xlink_href, Pattern);
}

bool IsStudyHit(TVirtualStringTree* Tree, TVirtualNode* Node, const TSearchOptions& Options, const QString& Pattern)
{
    const TItemNodeInfo& r = Node->Data;
    if (r.NodeType == ntSection) {
        if (!r.SectionInfo || !SearchNodeInM4AndM5(Tree, Node, Options)) return false;
        TTreeHost* host = HostOfTree(Tree);
        TTreeHost fallback;
        if (!HasSTFLeafNode(host ? *host : fallback, Tree, Node)) return false;
        return r.SectionInfo->TagName == QLatin1String("node-extension")
            && lowerContains(r.SectionInfo->CompositeName, Pattern);
    }
    if (r.NodeType == ntStudySection) {
        if (!r.StudySection || !SearchNodeInM4AndM5(Tree, Node, Options)) return false;
        return lowerContains(r.StudySection->StudyID, Pattern) || lowerContains(r.StudySection->StudyTitle, Pattern);
    }
    if (!SearchNodeInSTFCategories(Node, Options) || !SearchNodeInSTFFileTags(Node, Options)) return false;
    if (r.NodeType != ntSTFCompositeSection || !r.STFLeafInfo || !SearchNodeInM4AndM5(Tree, Node, Options)) return false;
    return lowerContains(r.STFLeafInfo->STFStudyID, Pattern) || lowerContains(r.STFLeafInfo->STFTitle, Pattern);
}

// ---------------------------------------------------------------------------------------------

TSearchThread::TSearchThread(QObject* parent) : QObject(parent)
{
    connect(&m_worker, &TWorker::finished, this, [this](bool stopped) {
        QObject::disconnect(m_deleteWatch);
        m_cursor = nullptr;
        emit ended(stopped);
    });
}

TSearchThread::~TSearchThread() { m_worker.Shutdown(); }

bool TSearchThread::Start(const TSearchOptions& Options, TVirtualStringTree* Tree, TFullTextSearchResult* FullText,
                          TVirtualNode* Within)
{
    if (!Tree || m_worker.IsRunning()) return false;
    m_options = Options;
    m_tree = Tree;
    m_within = Within;
    m_cursor = Within ? Within : Tree->GetFirst();
    m_fullText = FullText;
    m_fullTextNames.clear();
    m_pattern = (Options.IsStudy ? Options.StudyCriteria : Options.searchCriteria).toLower();
    m_visited = 0;
    m_lost = false;
    QObject::disconnect(m_deleteWatch);
    m_deleteWatch = connect(Tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                            [this](TVirtualNode* node) { forgetDeleted(node); });

    const bool fullText = !Options.IsStudy && Options.isFullTextSearch && FullText
        && !Options.fullTextSearchCallbackURL.isEmpty();
    const QString url = Options.fullTextSearchCallbackURL;
    const int endPause = EndPauseMilliseconds;
    return m_worker.Start([this, fullText, url, endPause](TWorker& w) {
        if (fullText) {
            // The request and the reading of the reply run here; the names reach the walk on
            // the main thread.
            QString replyXml;
            QString error;
            try {
                const QByteArray body = HttpPostToStream(url);
                WriteLog(QStringLiteral("The fulltext search request url is ") + url);
                xml::Document doc;
                xml::ParseError parseError;
                if (!doc.loadFromBytes(body, &parseError)) throw std::runtime_error(parseError.message.toStdString());
                replyXml = QString::fromUtf8(doc.toBytes(false));
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            bool ok = false;
            QMetaObject::invokeMethod(
                this,
                [this, &replyXml, &error, &ok] {
                    m_fullText->ResultXML.clear();
                    m_fullText->ClearFileNameList();
                    if (error.isEmpty()) {
                        m_fullText->ResultXML = replyXml;
                        ok = m_fullText->FromXML();
                        if (!ok) error = QStringLiteral("the reply is not XML");
                    }
                    if (!error.isEmpty()) {
                        m_fullText->ResultXML.clear();
                        m_fullText->ClearFileNameList();
                        WriteLog(QStringLiteral("Error occured when Getting FullText-Search Result: ") + error);
                    }
                    for (const QString& name : std::as_const(m_fullText->FileNameList))
                        if (!name.isEmpty()) m_fullTextNames << name.toLower();
                    emit fullTextReceived(ok);
                },
                Qt::BlockingQueuedConnection);
        }
        bool more = true;
        while (more && !w.StopRequested())
            QMetaObject::invokeMethod(this, [this, &more] { more = runBatch(); }, Qt::BlockingQueuedConnection);
        if (!w.StopRequested() && endPause > 0) QThread::msleep(static_cast<unsigned long>(endPause));
    });
}

void TSearchThread::forgetDeleted(TVirtualNode* Node)
{
    if (!m_cursor || !Node) return;
    for (TVirtualNode* n = m_cursor; n; n = n->Parent)
        if (n == Node) {
            // The walk's place went away under it (a node the walk stands on was deleted): it
            // ends rather than read a freed node.
            WriteLog(QStringLiteral("The search ended early: the tree changed under it."));
            m_cursor = nullptr;
            m_lost = true;
            return;
        }
}

bool TSearchThread::runBatch()
{
    QElapsedTimer clock;
    clock.start();
    const TSettings fallbackSettings;
    const TSettings& settings = DmParse && DmParse->UserSettings ? *DmParse->UserSettings : fallbackSettings;
    int inBatch = 0;
    while (m_cursor) {
        if (m_worker.StopRequested()) return false;
        TVirtualNode* node = m_cursor;
        ++m_visited;
        const TNodeType kind = node->Data.NodeType;
        // A lazily filled node gets its children now, through the model: its placeholder is
        // never visited.
        if (Materialise && !m_options.IsStudy && (kind == ntSubmission || kind == ntCurrent)) {
            TVirtualNode* first = node->FirstChild();
            if (first && first->Data.NodeType == ntTempLoading) {
                try {
                    Materialise(m_tree, node);
                } catch (const std::exception& e) {
                    WriteLog(QStringLiteral("TSearchThread: a node could not be filled: ") + QString::fromUtf8(e.what()));
                }
                if (!m_cursor) return false; // the tree changed under the walk
            }
        }
        bool isHit = false;
        try {
            isHit = m_options.IsStudy ? IsStudyHit(m_tree, node, m_options, m_pattern)
                                      : IsTocHit(node, m_options, m_pattern, m_fullTextNames, settings);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("TSearchThread: ") + QString::fromUtf8(e.what()));
        }
        // Placeholders are stepped over: they are never hits and may go at any time.
        TVirtualNode* next = TVirtualStringTree::GetNext(node, m_within);
        while (next && next->Data.NodeType == ntTempLoading) next = TVirtualStringTree::GetNext(next, m_within);
        m_cursor = next;
        if (isHit) emit hit(m_tree, node);
        if (!m_cursor) return false; // also when a hit's handler changed the tree under the walk
        if ((++inBatch & 63) == 0 && clock.elapsed() >= BatchMilliseconds) break;
    }
    return m_cursor != nullptr;
}

void FillLazyNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    auto* display = Tree ? dynamic_cast<TTocDisplay*>(Tree->Display()) : nullptr;
    if (!DmParse || !display || !Node) return;
    const TNodeType kind = Node->Data.NodeType;
    Node->Data.BelongTovstTree = Tree;
    const bool filled = FillNodeOnFirstExpansion(DmParse->Current(), Tree, Node, display);
    TTreeHost* host = HostOfTree(Tree);
    if (!host || host->isBuildingHierarchical || !(filled || host->GlobalFilter.Filtered)) return;
    host->isForFilter = true;
    const int treeType = Tree->objectName() == QLatin1String("VSTeCTDSV") ? 1 : 0;
    if (kind == ntCurrent)
        DoAllFilters(*host, Tree, treeType, false);
    else
        DoAllFilters(*host, Tree, Node, treeType);
    if (host->GlobalFilter.Filtered) host->TocViewFiltered = true;
}
