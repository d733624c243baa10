/*
 * Turns the visible part of a tree below a chosen node into outline lines, plain or HTML, or into
 * spreadsheet rows and cells. Both walks go depth first and fill lazily loaded nodes as they reach
 * them, so an export can load parts of the tree. When the start is a section or something deeper,
 * the path leading to it comes first. With a TExportPlan the walks also enter documents for
 * copying and use relative locations. The results are returned as lists; writing them to a file is
 * left to the caller.
 */
#include "exports/TocExport.h"

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SectionInfo.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "exports/ListExport.h"
#include "trees/FillLazyNode.h"
#include "trees/VirtualTree.h"

#include <QFileInfo>
#include <QSet>

#include <functional>

namespace {

QString TreeText(TVirtualStringTree* tree, TVirtualNode* node)
{
    return tree->Display() ? tree->Display()->GetText(tree, node) : QString();
}

// A node of kind ntTempLoading is only the placeholder of an unfilled parent and must not be
// exported.
bool HasRecord(const TVirtualNode* node) { return node && node->Data.NodeType != ntTempLoading; }

// Lazily filled nodes get their children (the study-file composites stay as they are).
void FillNode(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (node->Data.NodeType == ntSTFCompositeSection) return;
    // The placeholder is looked for as first child only; a node with no children at all counts as
    // filled.
    const TVirtualNode* first = node->FirstChild();
    // The fill ends with its rows in place (the export refuses to start inside another fill).
    if (first && first->Data.NodeType == ntTempLoading) FillLazyNode(tree, node);
}

// The nodes from the top (below the application node) down to `node`'s parent.
QList<TVirtualNode*> Ancestors(TVirtualStringTree* tree, TVirtualNode* node)
{
    QList<TVirtualNode*> out;
    // Climbs from the parent and prepends, so the result reads top down. For application >
    // submission > section > node it gives submission, section.
    for (TVirtualNode* p = node->Parent; p && p != tree->RootNode() && p->Data.NodeType != ntApplication; p = p->Parent)
        out.prepend(p);
    return out;
}

// For these kinds the exports put the path to the node in front; the three excluded kinds start an
// export without one.
bool IsSectionOrDeeper(const TVirtualNode* node)
{
    const TNodeType k = node->Data.NodeType;
    return k != ntApplication && k != ntCurrent && k != ntSubmission;
}

// Top-level nodes hang from the tree's hidden RootNode, which does not count as a parent.
bool HasTreeParent(TVirtualStringTree* tree, const TVirtualNode* node)
{
    return node->Parent && node->Parent != tree->RootNode();
}

// The first piece of a text cut at `sep` (runs count once).
QStringList Pieces(const QString& text, QChar sep) { return text.trimmed().split(sep, Qt::SkipEmptyParts); }
// The first word, which is where section texts carry their number: "3.2 Body" gives "3.2". A blank
// text gives an empty result.
QString W(const QString& text) { return Pieces(text, QLatin1Char(' ')).value(0); }

// Finds the leaf behind a node: directly for ntLeaf, through the indexed content entry for study
// leaves. The result is null for other kinds, an index out of range or an entry without a linked
// leaf, so callers must check it.
TLeafInfo* DocumentLeaf(const TItemNodeInfo* r)
{
    if (!r) return nullptr;
    if (r->NodeType == ntLeaf) return r->LeafInfo;
    if ((r->NodeType == ntSTFLeaf || r->NodeType == ntStudyLeaf) && r->STFLeafInfo) {
        const auto& list = r->STFLeafInfo->STFDocContentList;
        if (r->STFDocContentIndex >= 0 && r->STFDocContentIndex < int(list.size()) && list[r->STFDocContentIndex])
            return list[r->STFDocContentIndex]->LinkLeafInfo;
    }
    return nullptr;
}

void PlanLeafCopy(TExportPlan* plan, QSet<QString>& planned, const TLeafInfo* leaf, const TTocExportContext& ctx)
{
    if (!plan || !leaf || leaf->url.trimmed().isEmpty()) return;
    // The leaf's own relative path is preferred; only when it is empty is one derived from the
    // URL.
    const QString relative = leaf->RelativePath();
    const QString rel = paths::ToDiskPath(
        relative.isEmpty() ? GetRelativePathFromURL(leaf->url, TLocationContext::Of(ctx.Document)) : relative);
    // One document can stand at several nodes; the set keyed by disk path enters it once. A path
    // is remembered only after AddLeafCopy succeeded, so a failed one is tried again at its next
    // occurrence.
    if (planned.contains(rel)) return;
    if (AddLeafCopy(*plan, leaf, plan->Folder, rel, ctx.HandOff, TLocationContext::Of(ctx.Document)))
        planned.insert(rel);
}

// Follows the record's ParentItemNodeInfo, not the tree node's Parent. Empty when there is no
// parent or it has no section.
QString ParentName(const TItemNodeInfo* r)
{
    const TItemNodeInfo* p = r ? r->ParentItemNodeInfo : nullptr;
    return p && p->SectionInfo ? p->SectionInfo->FriendlyName : QString();
}

// Steps over a parent tagged "node-extension" and takes the name from the level above it; only one
// such level is skipped.
QString SectionParentName(const TItemNodeInfo* r)
{
    const TItemNodeInfo* p = r ? r->ParentItemNodeInfo : nullptr;
    if (p && p->SectionInfo && p->SectionInfo->TagName == QLatin1String("node-extension")) return ParentName(p);
    return ParentName(r);
}

// Expects a record; returns null without study information, for an index outside the list or for
// an empty entry.
TSTFDocContent* DocContent(const TItemNodeInfo* r)
{
    if (!r->STFLeafInfo) return nullptr;
    const auto& list = r->STFLeafInfo->STFDocContentList;
    return r->STFDocContentIndex >= 0 && r->STFDocContentIndex < int(list.size()) ? list[r->STFDocContentIndex]
                                                                                  : nullptr;
}

QString FileTagText(const TItemNodeInfo* r)
{
    const TSTFDocContent* d = DocContent(r);
    if (!d) return {};
    const std::vector<TSTFFileTag*>* tags = &d->STFFileTagList;
    // An entry without file tags of its own uses those of its parent block, and STFFileTagIndex
    // then counts in that list.
    if (tags->empty() && d->ParentContentBlock) tags = &d->ParentContentBlock->STFFileTagList;
    if (tags->empty() || r->STFFileTagIndex < 0 || r->STFFileTagIndex >= int(tags->size())) return {};
    const TSTFFileTag* tag = (*tags)[r->STFFileTagIndex];
    if (!tag) return {};
    // Tags of this type show the bare name; others get the type in front, as in "[Type] Name".
    if (tag->InfoType == QLatin1String("Study Documents")) return tag->Name;
    return QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
}

// Null when the chain ends early. It can also return the root node, which callers test for
// separately.
TVirtualNode* NodeUp(TVirtualNode* node, int levels)
{
    for (int i = 0; i < levels && node; ++i) node = node->Parent;
    return node;
}

// Builds spreadsheet rows from nodes. The flag `branch` is true for nodes met below the start, and
// false for the path down to a start that is a section or deeper. Path rows use stored names and
// raw URLs and enter nothing for copying. The context is held by reference and must outlive the
// walk.
class ExcelWalk {
public:
    ExcelWalk(TVirtualStringTree* tree, const TTocExportContext& ctx, TExportPlan* plan)
        : m_tree(tree), m_ctx(ctx), m_plan(plan)
    { }

    QString ViewText() const
    {
        if (!DmLang) return m_ctx.CumulativeView ? QStringLiteral("Cumulative View") : QStringLiteral("Current View");
        return DmLang->GetCommonStr(m_ctx.CumulativeView ? QStringLiteral("ectd.cumulative.view")
                                                         : QStringLiteral("ectd.current.view"));
    }

    static QString SequenceText(const TSubmissionInfo* s)
    {
        if (!s) return {};
        // This region keeps its number in TWSubmInfo; without that record the general sequence
        // number is used.
        if (s->Region == QLatin1String("tw") && s->TWSubmInfo) return s->TWSubmInfo->SequenceNum;
        return s->SequenceNumber;
    }

    void Section(TVirtualNode* node, bool branch, TExcelToc& row) const
    {
        const TItemNodeInfo* r = &node->Data;
        const TSectionInfo* sec = r->SectionInfo;
        if (!sec) return;
        // Below the start the displayed text is split; on the path it is the section's friendly
        // name.
        const QString s = branch ? TreeText(m_tree, node) : sec->FriendlyName;
        const QStringList words = Pieces(s, QLatin1Char(' '));
        // A single word holds no number, so the number is taken from the first word of the
        // parent's name.
        if (words.size() < 2) {
            // The bare word "specific" says nothing on its own, so the composite name stands in
            // for it.
            row.SectionName = s == QLatin1String("specific") ? sec->CompositeName : s;
            if (r->ParentItemNodeInfo) row.SectionNumber = W(ParentName(r));
            if (m_ctx.Japanese) {
                // Replaces the parent's number for module 1: tag "m1" gives "1.", a tag "m1-x"
                // gives "[m1-x] ". The exact tag is tested first because the prefix test would
                // match it too.
                if (sec->TagName == QLatin1String("m1"))
                    row.SectionNumber = QStringLiteral("1.");
                else if (sec->TagName.startsWith(QLatin1String("m1")))
                    row.SectionNumber = QLatin1Char('[') + sec->TagName + QStringLiteral("] ");
            }
        } else if (words[0].toLower() != QLatin1String("specific")) {
            row.SectionNumber = words[0];
            const QString t = s.trimmed();
            // At least two words are certain here, so a blank is found. The cut is at the blank
            // and keeps it: "3.2 Body" gives number "3.2" and name " Body".
            row.SectionName = t.mid(t.indexOf(QLatin1Char(' ')));
        } else {
            // Here the text starts with "specific" and goes on, so its first word is no number;
            // the parent supplies it.
            row.SectionName = sec->CompositeName;
            row.SectionNumber = W(ParentName(r));
        }
        // Runs last so that it overrides whichever case above was taken: the friendly name is used
        // whole and the number comes from the parent.
        if (sec->TagName == QLatin1String("node-extension")) {
            row.SectionName = sec->FriendlyName;
            row.SectionNumber = W(ParentName(r));
        }
    }

    void LeafFields(const TLeafInfo* leaf, bool branch, TExcelToc& row)
    {
        row.Sequence = leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
        row.Status = leaf->operation;
        // The URL is first turned into a disk path so that QFileInfo can cut off the folders.
        row.FileName = QFileInfo(paths::ToDiskPath(leaf->url)).fileName();
        row.MD5 = leaf->checksum();
        row.FilePath = branch ? GetLeafURL(leaf, TLocationContext::Of(m_ctx.Document)) : leaf->url;
        // With a plan the sheet names the leaf's relative path instead of its URL, and the
        // document is entered for copying.
        if (branch && m_plan) {
            row.FilePath = leaf->RelativePath();
            PlanLeafCopy(m_plan, m_planned, leaf, m_ctx);
        }
    }

    void Leaf(TVirtualNode* node, bool branch, TExcelToc& row)
    {
        const TLeafInfo* leaf = node->Data.LeafInfo;
        if (!leaf) return;
        row.SectionNumber = W(leaf->SectionValue);
        const QString v = leaf->SectionValue.toLower();
        // These section values hold no number. The section two levels up supplies it, and if there
        // is none the first word found above stays.
        if (v == QLatin1String("node-extension") || v == QLatin1String("specific") || v == QLatin1String("form")) {
            TVirtualNode* up = NodeUp(node, 2);
            if (up && up != m_tree->RootNode() && up->Data.SectionInfo)
                row.SectionNumber = W(up->Data.SectionInfo->FriendlyName);
        }
        row.SectionName = leaf->title;
        LeafFields(leaf, branch, row);
    }

    void StudyLeaf(TVirtualNode* node, bool branch, TExcelToc& row)
    {
        const TItemNodeInfo* r = &node->Data;
        const TSTFDocContent* d = DocContent(r);
        const TLeafInfo* ll = d ? d->LinkLeafInfo : nullptr;
        // Set before the check for a linked leaf, so a row without a document still shows its
        // study.
        if (r->STFLeafInfo) row.SectionName = r->STFLeafInfo->STFStudyID;
        if (!ll) return;
        row.SectionNumber = W(ll->SectionValue);
        TVirtualNode* up = NodeUp(node, 3);
        // The same replacement as in Leaf(), but a study leaf sits deeper, so it looks three
        // levels up.
        if (ll->SectionValue.toLower() == QLatin1String("node-extension") && up && up != m_tree->RootNode()
            && up->Data.SectionInfo) {
            const TSectionInfo* sec = up->Data.SectionInfo;
            // If that section is itself a "node-extension", its own name has no number and the
            // parent's is used.
            row.SectionNumber =
                W(sec->TagName == QLatin1String("node-extension") ? ParentName(&up->Data) : sec->FriendlyName);
        }
        // The study's title for the document goes before the leaf's; d cannot be null here because
        // ll came from it.
        row.StudyTitle = !d->title.trimmed().isEmpty() ? d->title : ll->title;
        LeafFields(ll, branch, row);
    }

    // The row of a node; false when its kind gives none.
    bool Row(TVirtualNode* node, bool branch, TExcelToc& row)
    {
        const TItemNodeInfo* r = &node->Data;
        switch (r->NodeType) {
        case ntCurrent:
            row.SectionNumber = ViewText();
            return true;
        case ntSubmission:
            // A submission gives no row when it is only part of the path to the start.
            if (!branch) return false;
            row.SectionNumber = SequenceText(r->SubmInfo);
            return true;
        case ntSection:
            Section(node, branch, row);
            return true;
        case ntLeaf:
            Leaf(node, branch, row);
            return true;
        case ntSTFCompositeSection:
            row.SectionNumber = W(SectionParentName(r));
            if (r->STFLeafInfo) {
                row.SectionName = r->STFLeafInfo->STFStudyID;
                row.StudyTitle = r->STFLeafInfo->STFTitle;
            }
            return true;
        case ntSTFSection:
            row.SectionNumber = W(SectionParentName(r));
            row.SectionName = FileTagText(r);
            return true;
        case ntSTFLeaf:
            StudyLeaf(node, branch, row);
            return true;
        case ntMetaData:
        case ntMetadataRoot: {
            if (!branch) return false;
            // The displayed text is cut at colons: "Name: x" gives "Name" as number and " x" as
            // name.
            const QStringList parts = Pieces(TreeText(m_tree, node), QLatin1Char(':'));
            row.SectionNumber = parts.value(0);
            row.SectionName = parts.value(1);
            return true;
        }
        default:
            return false;
        }
    }

    void Branch(TVirtualNode* node, QList<TExcelToc>& rows)
    {
        // Must come before the children are read, since an unfilled node has only its placeholder.
        FillNode(m_tree, node);
        for (TVirtualNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            // Skipping a hidden node skips everything below it as well.
            if (!m_tree->IsVisible(c) || !HasRecord(c)) continue;
            TExcelToc row;
            // A node that gives no row is still entered, so its children are not lost.
            if (Row(c, true, row)) rows << row;
            Branch(c, rows);
        }
    }

private:
    TVirtualStringTree* m_tree;
    const TTocExportContext& m_ctx;
    TExportPlan* m_plan;
    // Paths already in the plan; it lives as long as the walk, so duplicates are recognised within
    // one export.
    QSet<QString> m_planned;
};

// Builds outline lines in the same depth-first order as ExcelWalk. Depth serves as heading level
// and as indent in HTML and has no effect on plain text.
class OutlineWalk {
public:
    OutlineWalk(TVirtualStringTree* tree, bool html, const TTocExportContext& ctx, TExportPlan* plan)
        : m_tree(tree), m_html(html), m_ctx(ctx), m_plan(plan)
    { }

    void Branch(TVirtualNode* node, int depth, QStringList& lines)
    {
        FillNode(m_tree, node);
        for (TVirtualNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            if (!m_tree->IsVisible(c) || !HasRecord(c)) continue;
            Lines(c, depth, lines);
            Branch(c, depth + 1, lines);
        }
    }

private:
    void Lines(TVirtualNode* c, int d, QStringList& lines)
    {
        const QString text = TreeText(m_tree, c);
        QString location;
        const bool document = TocNodeDocument(&c->Data, &location, TLocationContext::Of(m_ctx.Document));
        // Done before the split between text and HTML, so a plain text export fills the plan too.
        if (document && m_plan) PlanLeafCopy(m_plan, m_planned, DocumentLeaf(&c->Data), m_ctx);
        if (!m_html) {
            lines << text;
            return;
        }
        const QString t = HtmlEscape(text);
        const QString h = QStringLiteral("h%1").arg(d);
        if (document) {
            // With a plan the link leads to the copied file by its relative path; otherwise it is
            // the document's location without the session part.
            const QString link = m_plan
                ? paths::ToDiskPath(GetRelativePathFromURL(location, TLocationContext::Of(m_ctx.Document)))
                : OutlineLink(location);
            // The three texts go into one arg() call, which replaces all places in a single pass.
            // Chained calls would also replace sequences such as "%20" inside a link.
            lines << QStringLiteral("<div><%1><a href=\"%2\">%3</a></%1></div>").arg(h, HtmlEscape(link), t);
            return;
        }
        lines << QStringLiteral("<div style=\"text-indent:%1em;\">").arg(d);
        // HTML has headings only up to h6, so from depth 7 on a bold paragraph takes over; the
        // closing tag below must use the same test.
        lines << (d <= 6 ? QLatin1Char('<') + h + QLatin1Char('>') : QStringLiteral("<p><strong>"));
        lines << t;
        lines << (d <= 6 ? QStringLiteral("</") + h + QLatin1Char('>') : QStringLiteral("</strong></p>"));
        lines << QStringLiteral("</div>");
    }

    TVirtualStringTree* m_tree;
    bool m_html;
    const TTocExportContext& m_ctx;
    TExportPlan* m_plan;
    QSet<QString> m_planned;
};

// Leaves the body open for the outline; TreeOutlineLines closes it.
QStringList HtmlHead(const QString& title)
{
    QStringList l{QStringLiteral("<html>"),
                  QStringLiteral("<head>"),
                  QStringLiteral("<title>"),
                  HtmlEscape(title),
                  QStringLiteral("</title>"),
                  QStringLiteral("<style type=\"text/css\">"),
                  QStringLiteral("h1 {font-size: 100%;font-style:normal;}")};
    // Each level is indented 5 mm further: h2 by 5 mm, h3 by 10 mm, h9 by 40 mm.
    for (int n = 2; n <= 9; ++n)
        l << QStringLiteral("h%1 {text-indent: %2mm;font-size: 100%;font-style:normal;}").arg(n).arg(5 * (n - 1));
    l << QStringLiteral("body {font-family: sans-serif;font-size: 100%;font-style:normal;}")
      << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>")
      << QStringLiteral("<h1>") + HtmlEscape(title) + QStringLiteral("</h1>");
    return l;
}

// The shared entry check: without a tree, a node or any rows, or on a placeholder, both exports
// return an empty list.
bool Exportable(TVirtualStringTree* tree, TVirtualNode* node)
{
    return tree && node && tree->TopLevelCount() > 0 && HasRecord(node);
}

} // namespace

// Location may be null when only the answer is wanted, and it is written only when the result is
// true.
bool TocNodeDocument(const TItemNodeInfo* Record, QString* Location, const TLocationContext& Locations)
{
    if (!Record) return false;
    if (Record->NodeType == ntPhysicsFile && Record->PhysicsFileInfo) {
        if (Location) *Location = Record->PhysicsFileInfo->LongFileName;
        return true;
    }
    const TLeafInfo* leaf = DocumentLeaf(Record);
    // A leaf whose operation is "delete", in any case and with blanks around it, is no document,
    // so the outline shows it as plain text without a link.
    if (!leaf || leaf->url.trimmed().isEmpty()
        || leaf->operation.trimmed().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        return false;
    if (Location) *Location = GetLeafURL(leaf, Locations);
    return true;
}

// Cuts out the piece from ";jsessionid=" up to "?paramString=": "doc;jsessionid=1?paramString=x"
// becomes "doc?paramString=x".
QString OutlineLink(const QString& Location)
{
    const int session = Location.indexOf(QLatin1String(";jsessionid="));
    const int params = Location.indexOf(QLatin1String("?paramString="));
    // Both marks must be there in this order; any other location is returned unchanged.
    if (session < 0 || params < 0 || params < session) return Location;
    const QString before = Location.left(session);
    const QString after = Location.mid(params);
    if (before.trimmed().isEmpty() || after.trimmed().isEmpty()) return Location;
    return before + after;
}

QStringList TreeOutlineLines(TVirtualStringTree* Tree, TVirtualNode* Node, bool Html, const TTocExportContext& Ctx,
                             TExportPlan* Plan)
{
    QStringList lines;
    if (!Exportable(Tree, Node)) return lines;
    if (Html)
        lines << HtmlHead(Ctx.AppDisplayInfo);
    else
        lines << QString() << Ctx.AppDisplayInfo << QString();
    if (IsSectionOrDeeper(Node)) {
        // Path entries are all written at heading level 1, whatever their depth.
        for (TVirtualNode* a : Ancestors(Tree, Node)) {
            const QString text = TreeText(Tree, a);
            if (Html)
                lines << QStringLiteral("<div><h1>") << HtmlEscape(text) << QStringLiteral("</h1></div>");
            else
                lines << text;
        }
    }
    // The start node's own text; a top-level node is left out, and its outline starts with its
    // children.
    if (HasTreeParent(Tree, Node)) {
        const QString text = TreeText(Tree, Node);
        if (Html)
            lines << QStringLiteral("<div>") << QStringLiteral("<h1>") + HtmlEscape(text) + QStringLiteral("</h1>")
                  << QStringLiteral("</div>");
        else
            lines << text;
    }
    // The children start at depth 2, since level 1 is used for the title, the path and the start
    // node.
    OutlineWalk(Tree, Html, Ctx, Plan).Branch(Node, 2, lines);
    if (Html)
        lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    else
        lines << QString();
    return lines;
}

QList<TExcelToc> TreeExcelRows(TVirtualStringTree* Tree, TVirtualNode* Node, const TTocExportContext& Ctx,
                               TExportPlan* Plan)
{
    QList<TExcelToc> rows;
    if (!Exportable(Tree, Node)) return rows;
    ExcelWalk walk(Tree, Ctx, Plan);
    if (IsSectionOrDeeper(Node)) {
        QList<TVirtualNode*> chain = Ancestors(Tree, Node);
        // The start node is appended to its own path and is therefore treated as a path row, with
        // branch false.
        chain << Node;
        for (TVirtualNode* n : chain) {
            TExcelToc row;
            if (walk.Row(n, false, row)) rows << row;
        }
    } else if (Node->Data.NodeType == ntCurrent || Node->Data.NodeType == ntSubmission) {
        TExcelToc row;
        // Passes true because Row() gives a submission no row otherwise.
        if (walk.Row(Node, true, row)) rows << row;
    }
    walk.Branch(Node, rows);
    return rows;
}

QList<QStringList> TreeExcelCells(const QList<TExcelToc>& Rows, const TTocExportContext& Ctx)
{
    QList<QStringList> cells;
    // The order of these headings must match the order of the fields in the loop below.
    cells << QStringList{QStringLiteral("Module/Section Number"),
                         QStringLiteral("Section/Item Name"),
                         QStringLiteral("Study Title"),
                         QStringLiteral("Sequence"),
                         QStringLiteral("Status"),
                         QStringLiteral("FileName"),
                         QStringLiteral("File Path"),
                         QStringLiteral("MD5")};
    cells << QStringList{Ctx.AppDisplayInfo};
    for (const TExcelToc& r : Rows) {
        // A number of exactly two characters is shown as a module: "1." becomes "M1", while "3.2"
        // has three and stays.
        const QString number =
            r.SectionNumber.size() == 2 ? QLatin1Char('M') + r.SectionNumber.left(1) : r.SectionNumber;
        cells << QStringList{number, r.SectionName, r.StudyTitle, r.Sequence, r.Status, r.FileName, r.FilePath, r.MD5};
    }
    return cells;
}
