// The notes tab of the "Notes and Tasks" window: the notes tree, the note editor and the note
// commands.

#include "review/widgets/FlowNotesAndTasks.h"

#include "common/FileKinds.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/LangModule.h"
#include "parsing/ParseModule.h"
#include "review/XmlModule.h"
#include "review/widgets/ReviewControls.h"
#include "review/widgets/ReviewItemKey.h"
#include "trees/TreeImages.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Builds the notes tree from AllNotesList and runs the note commands on it. Nodes hold a kind and
// a note id, not a note, so NoteOfNode looks the note up again for each command. New, reply and
// edit share one editor: tbtnNewClick opens it and sets isOperating, btnSaveCommentClick checks
// the input, StartNoteSave sends it, and NoteSaved or NoteNotSaved handles the answer. The editor
// stays open, with the tree disabled, until a save succeeds or btnCancelCommClick ends it. Delete,
// close and reopen work on the focused note without the editor.
constexpr int KindRole = NotesTreeKindRole;
constexpr int IdRole = NotesTreeIdRole;
// Holds page text, not a number. The document-level node stores "0" here, and VSTNotesClick
// converts a page node's text with pageNumberOf.
constexpr int PageRole = Qt::UserRole + 3;
// Upper bound for placeNotes, which needs a further pass for each reply level that is listed
// before its parent.
constexpr int kMaxPasses = 11;

// A null node gives -1, which must stay outside the note kinds: NoteOfNode relies on it to accept
// the focused node unchecked.
int kindOf(const QTreeWidgetItem* node) { return node ? node->data(0, KindRole).toInt() : -1; }

// Text that is not a whole number counts as 0, the value used for the document level: " 12 " gives
// 12, while "" and "iv" give 0.
int pageNumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A parent id of "0" means the same as an empty one: the note starts its own thread and is not
// searched for a parent.
bool isReply(const TNote& note) { return !note.pid.isEmpty() && note.pid != QLatin1String("0"); }

// The pictures of the notes tree (NotesPaneImage).
constexpr int kOpenNoteImage = 0, kOpenReplyImage = 1, kClosedNoteImage = 26, kClosedReplyImage = 27;
constexpr int kPageImage = 22, kDocumentLevelImage = 23;
constexpr int kSequenceImage = 6, kOpenSequenceImage = 7, kFolderImage = 8, kOpenFolderImage = 9;
constexpr int kStudyImage = 28, kOtherItemImage = 29;

// A document by the kind its address names; none for a "delete" leaf.
int documentImage(const TLeafInfo* leaf)
{
    // The -1 returned here ends up as an empty icon in ShowNodeImage.
    if (!leaf || leaf->operation.trimmed().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) return -1;
    return GetImageIndexForNotes(leaf->url);
}

// A study composite section that belongs to module 4.
bool isModule4Study(const TItemNodeInfo& item)
{
    // The walk starts at the item itself and stops at the nearest node with section data, so that
    // section alone decides, whatever lies above it. A chain without section data counts as not
    // module 4.
    for (const TItemNodeInfo* p = item.ParentItemNodeInfo; p; p = p->ParentItemNodeInfo)
        if (p->SectionInfo) return p->SectionInfo->TagName.startsWith(QLatin1String("m4"));
    return false;
}

// The root node: the item the notes belong to.
int rootImage(const TItemNodeInfo* item, bool expanded)
{
    // Only the sequence and folder pictures depend on the expanded state; the document and study
    // pictures ignore it.
    if (!item) return kOtherItemImage;
    switch (item->NodeType) {
    case ntSubmission:
        return expanded ? kOpenSequenceImage : kSequenceImage;
    case ntSection:
    case ntPhysicsFolder:
    case ntSTFSection:
    case ntStudySection:
        return expanded ? kOpenFolderImage : kFolderImage;
    case ntLeaf:
        return documentImage(item->LeafInfo);
    case ntSTFLeaf: {
        // A study file entry has no address of its own to go by here. The picture comes from the
        // leaf it links to, and a missing entry or link gives none.
        const TSTFDocContent* entry = ReviewStudyDocEntry(*item);
        return documentImage(entry ? entry->LinkLeafInfo : nullptr);
    }
    case ntPhysicsFile:
        return item->PhysicsFileInfo ? GetImageIndexForNotes(item->PhysicsFileInfo->FileName) : -1;
    case ntSTFCompositeSection:
        return isModule4Study(*item) ? kStudyImage : kOtherItemImage;
    default:
        return kOtherItemImage;
    }
}

} // namespace

bool TFrmFlowNotesTasks::canSee(const TNote& note) const { return !IsNoteHiddenFrom(note, m_context.UserName()); }

bool TFrmFlowNotesTasks::isClosed(const TNote& note) const { return note.Status == TesselConst().NoteCloseValue; }

// The pointer leads into AllNotesList itself, so a write through it changes the stored note. It
// must not be kept across an append, a sort or a reload of the list. An unknown id gives null.
TNote* TFrmFlowNotesTasks::noteById(const QString& id)
{
    for (TNote& n : AllNotesList)
        if (n.id == id) return &n;
    return nullptr;
}

// Returns null for page, document and root nodes, and also for a note node whose id is no longer
// in the list. Callers must therefore test the result even when a node has the focus. The
// const_cast just reuses noteById; the note is handed out read-only.
const TNote* TFrmFlowNotesTasks::NoteOfNode(const QTreeWidgetItem* node) const
{
    const int kind = kindOf(node);
    if (kind != nkNote && kind != nkReply) return nullptr;
    return const_cast<TFrmFlowNotesTasks*>(this)->noteById(node->data(0, IdRole).toString());
}

QTreeWidgetItem* TFrmFlowNotesTasks::nodeOfNote(const QString& id) const { return GetParentNode(VSTNotes, id); }

// This is the current item, which clearSelection leaves in place. VSTNotesClick therefore asks
// isEmptyNodeAtXY before it trusts this result.
QTreeWidgetItem* TFrmFlowNotesTasks::focusedNode() const { return VSTNotes->currentItem(); }

void TFrmFlowNotesTasks::ShowNodeImage(QTreeWidgetItem* node) const
{
    if (!node) return;
    int image = -1;
    switch (kindOf(node)) {
    case nkNote:
    case nkReply: {
        const TNote* note = NoteOfNode(node);
        // A node whose note cannot be found gets the picture of an open one.
        const bool closed = note && isClosed(*note);
        if (kindOf(node) == nkNote)
            image = closed ? kClosedNoteImage : kOpenNoteImage;
        else
            image = closed ? kClosedReplyImage : kOpenReplyImage;
        break;
    }
    case nkPage:
        image = kPageImage;
        break;
    case nkDocument:
        image = kDocumentLevelImage;
        break;
    case nkRoot:
        // The picture depends on whether the node is expanded at this moment, so the call has to
        // come after the expansion.
        image = rootImage(ItemNodeInfo, node->isExpanded());
        break;
    default:
        break;
    }
    node->setIcon(0, image >= 0 ? NotesPaneImage(image) : QIcon());
}

QString TFrmFlowNotesTasks::NoteNodeText(const TNote& note, bool withPage) const
{
    // Builds a heading line and puts the comment below it, for example "<time> posted by <name> in
    // page 3". The page part appears only when the caller asks for it and the note has a page;
    // placeNotes asks for it in the tree of all notes.
    QString text = FormatMDYDateTimeText(note.createTime) + QLatin1Char(' ') + LangText("str.post.by", "posted by")
        + QLatin1Char(' ') + m_context.DisplayName(note.author);
    if (withPage && !note.annotatedObject.pageNum.isEmpty())
        text += QLatin1Char(' ') + LangText("str.in.page", "in page") + QLatin1Char(' ') + note.annotatedObject.pageNum;
    return text + QLatin1Char('\n') + WithLF(note.comment);
}

void TFrmFlowNotesTasks::SetNoteBtnsEnabled(bool isEnabled)
{
    for (QToolButton* b : {tbtnNew, tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(isEnabled);
}

void TFrmFlowNotesTasks::SetNoteButtonsByPrivilege()
{
    // State without regard to a selected node: just New can be enabled. SetNoteButtonsForNode
    // switches the other three on once a node is known.
    tbtnNew->setEnabled(MayWriteNotes() && !IsRootItem());
    for (QToolButton* b : {tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(false);
}

void TFrmFlowNotesTasks::SetTreeControlsEnabled(bool enabled)
{
    VSTNotes->setEnabled(enabled);
    cbShowClosed->setEnabled(enabled);
    // The radio buttons are touched only in note mode, so a call made in another mode leaves them
    // as they were.
    if (ShowNoteOrTask == swNote) {
        rbShowCurrent->setEnabled(enabled);
        rbShowAll->setEnabled(enabled);
    }
}

// ---- The notes tree ----

int TFrmFlowNotesTasks::placeNotes(const QList<int>& order, bool ShowClosed, bool allNotes, QTreeWidgetItem* root)
{
    // One node per page text, shared by the notes of that page and kept across the passes, so a
    // note placed in a later pass joins the existing node.
    QHash<QString, QTreeWidgetItem*> pageNodes;
    QTreeWidgetItem* documentNode = nullptr;
    // The tree of one page has page nodes in any case. The tree of all notes has them only for a
    // document; for other items the notes hang directly under the root.
    const bool groupByPage = !allNotes || IsDocumentItem();
    int passes = 0;
    // Replies can stand before their parents in the order, so the list is walked repeatedly. With
    // reply R2 to R1, reply R1 to N, then N, the first pass places N, the second R1, the third R2.
    // The fourth finds nothing pending and ends the loop with passes at 3.
    for (; passes < kMaxPasses; ++passes) {
        bool pending = false;
        for (int index : order) {
            TNote& note = AllNotesList[index];
            // Tested before pending is set, so closed notes that are not shown cause no further
            // pass. An open reply below such a note finds no parent node and stays out of the
            // tree.
            if (isClosed(note) && !ShowClosed) continue;
            if (note.hasAddedToTree) continue;
            pending = true;
            // Private notes of other users are never placed.
            if (!canSee(note)) continue;
            QTreeWidgetItem* parent = nullptr;
            const bool reply = isReply(note);
            if (reply) {
                parent = nodeOfNote(note.pid);
                if (!parent) continue; // waits for its parent, at most until the last pass
            } else if (groupByPage) {
                const QString page = note.annotatedObject.pageNum;
                if (page.isEmpty() && allNotes) {
                    // Created with the first note that needs it, so a document without such notes
                    // shows no empty group.
                    if (!documentNode) {
                        documentNode = new QTreeWidgetItem(root, {LangText("str.document.level", "Document Level")});
                        documentNode->setData(0, KindRole, nkDocument);
                        documentNode->setData(0, PageRole, QStringLiteral("0"));
                        ShowNodeImage(documentNode);
                    }
                    parent = documentNode;
                } else {
                    // A reference into the hash: assigning the new node below also stores it for
                    // the next note of this page. It must not be used after another insertion into
                    // pageNodes.
                    QTreeWidgetItem*& node = pageNodes[page];
                    if (!node) {
                        const QString text = LangText("str.pages", "Page ") + page;
                        node = root ? new QTreeWidgetItem(root, {text}) : new QTreeWidgetItem(VSTNotes, {text});
                        node->setData(0, KindRole, nkPage);
                        node->setData(0, PageRole, page);
                        ShowNodeImage(node);
                    }
                    parent = node;
                }
            } else {
                parent = root;
            }
            // Without a parent the node becomes a top-level item, the case of an ungrouped note
            // when no root was given.
            auto* node = parent ? new QTreeWidgetItem(parent, {NoteNodeText(note, allNotes)})
                                : new QTreeWidgetItem(VSTNotes, {NoteNodeText(note, allNotes)});
            node->setData(0, KindRole, reply ? nkReply : nkNote);
            node->setData(0, IdRole, note.id);
            node->setData(0, PageRole, note.annotatedObject.pageNum);
            if (isClosed(note)) node->setForeground(0, Qt::gray);
            ShowNodeImage(node);
            // Set once the node exists. Later passes skip the note by this flag, which keeps it
            // from appearing twice.
            note.hasAddedToTree = true;
        }
        if (!pending) break;
    }
    // The number of passes that still had a note to look at. It equals kMaxPasses when the loop
    // ran out before everything was placed.
    return passes;
}

void TFrmFlowNotesTasks::ShowNotesToTree(bool ShowClosed)
{
    // The old nodes must go first: placeNotes looks for parents in this tree and would otherwise
    // find nodes of the previous content.
    VSTNotes->clear();
    CurrentList.clear();
    // Notes of other pages count as placed.
    for (TNote& n : AllNotesList) n.hasAddedToTree = true;
    // The order holds indexes into AllNotesList, so that list must not be sorted or resized before
    // placeNotes has run. Flags still set after this call keep their notes out of the tree.
    const QList<int> order = GetCurrentNotesList(AllNotesList, CurrentList, prePageNum, m_context.UserName());
    placeNotes(order, ShowClosed, false, nullptr);
    VSTNotes->expandAll();
}

void TFrmFlowNotesTasks::BuildAllNotesTree(bool ShowClosed)
{
    VSTNotes->clear();
    // Without notes the tree stays blank; not even the root node is made.
    if (AllNotesList.isEmpty()) return;
    // Sorts by page number first, newest first within a page. Pages compare as numbers, so "2"
    // comes before "10", and notes without a page count as 0 and lead. The sort moves the notes
    // inside the list, so pointers into it no longer lead to the same note.
    std::stable_sort(AllNotesList.begin(), AllNotesList.end(), [](const TNote& a, const TNote& b) {
        const int pa = pageNumberOf(a.annotatedObject.pageNum), pb = pageNumberOf(b.annotatedObject.pageNum);
        if (pa != pb) return pa < pb;
        return ParseReviewDateTime(a.createTime) > ParseReviewDateTime(b.createTime);
    });
    // Notes hidden from this user count as placed.
    InitAllNotesList(AllNotesList, m_context.UserName());
    // The indexes are taken after the sort, since they name positions in the sorted list.
    QList<int> order;
    for (int i = 0; i < AllNotesList.size(); ++i) order.append(i);
    auto* root = new QTreeWidgetItem(VSTNotes, {ItemText(ItemNodeInfo)});
    root->setData(0, KindRole, nkRoot);
    placeNotes(order, ShowClosed, true, root);
    VSTNotes->expandAll();
    // Done after expandAll, because a sequence or folder root has a different picture when open.
    ShowNodeImage(root);
}

// ---- Selection and popup ----

void TFrmFlowNotesTasks::VSTNotesClick()
{
    // While the editor is in use, a click must not replace the text being written with the comment
    // of another note.
    if (isOperating) return;
    QTreeWidgetItem* node = isEmptyNodeAtXY ? nullptr : focusedNode();
    // A closed note clicked earlier may have hidden these entries, so they are shown again before
    // the new node is judged.
    miDeleteNote->setVisible(true);
    miReplyNote->setVisible(true);
    miEditNote->setVisible(true);
    if (!node) {
        VSTNotes->clearSelection();
        SetNoteButtonsForNode(nullptr);
        return;
    }
    SetNoteButtonsForNode(node);
    const TNote* note = NoteOfNode(node);
    if (!note) {
        const int kind = kindOf(node);
        if (kind == nkPage) {
            // isDocOrPage is the level tbtnNewClick proposes for the next note: a page number, or
            // 0 for the document level.
            isDocOrPage = pageNumberOf(node->data(0, PageRole).toString());
            prePageNum = isDocOrPage;
        } else if (kind == nkDocument) {
            isDocOrPage = 0;
        } else {
            isDocOrPage = currentPage();
        }
    } else {
        if (isClosed(*note))
            for (QAction* a : {miReplyNote, miEditNote, miDeleteNote}) a->setVisible(false);
        // The editor fields are filled from the selected note even when nothing is being edited;
        // tbtnNewClick clears the text again before a new note is written.
        MMNote->setPlainText(note->comment);
        MMNote->moveCursor(QTextCursor::End);
        noteChoices().ShowPublic(note->isPublic);
        if (!note->annotatedObject.pageNum.isEmpty()) {
            rbPageLV->setChecked(true);
            edtPageNum->setText(note->annotatedObject.pageNum);
            edtPageNum->setEnabled(true);
            // In the tree of all notes the remembered page follows the selected note. In the tree
            // of one page it stays as it is.
            if (ShowNoteOrTask == swNote && rbShowAll->isChecked())
                prePageNum = pageNumberOf(note->annotatedObject.pageNum);
        } else {
            rbDocLV->setChecked(true);
            edtPageNum->setEnabled(false);
        }
    }
}

void TFrmFlowNotesTasks::SetNoteButtonsForNode(const QTreeWidgetItem* node)
{
    const bool may = MayWriteNotes() && !IsRootItem();
    tbtnNew->setEnabled(may);
    // A null node, or a node that is no note, leaves only New available. For an open note of
    // another user Reply is added; for the user's own open note Edit and Delete are added too.
    const TNote* note = node ? NoteOfNode(node) : nullptr;
    // Only a note that is still open is answered; only its author changes or deletes it.
    const bool open = may && note && !isClosed(*note);
    const bool author = open && note->author == m_context.UserName();
    tbtnReply->setEnabled(open);
    tbtnEdit->setEnabled(author);
    tbtnDelete->setEnabled(author);
}

void TFrmFlowNotesTasks::pmNotesTreePopup()
{
    miCloseNote->setVisible(false);
    miReopenNote->setVisible(false);
    miCloseSep->setVisible(false);
    QTreeWidgetItem* node = focusedNode();
    const bool hasChildren = node && node->childCount() > 0;
    // Without a focused node the two entries stay visible; on a node without children they have
    // nothing to act on and are hidden.
    miExpandAll->setVisible(!node || hasChildren);
    miCollapseAll->setVisible(!node || hasChildren);
    // The entries copy the state of the tool buttons, so the rules of SetNoteButtonsForNode hold
    // for the menu without being repeated here.
    miNewNote->setVisible(tbtnNew->isEnabled());
    miEditNote->setVisible(tbtnEdit->isEnabled());
    miReplyNote->setVisible(tbtnReply->isEnabled());
    miDeleteNote->setVisible(tbtnDelete->isEnabled());
    const TNote* note = NoteOfNode(node);
    if (MayWriteNotes() && note) {
        miNewNote->setVisible(false);
        // The author gets exactly one of the two entries, chosen by the note's present state.
        // Reopening must be offered here because a closed note has its other changes disabled.
        if (note->author == m_context.UserName()) {
            (isClosed(*note) ? miReopenNote : miCloseNote)->setVisible(true);
            miCloseSep->setVisible(true);
        }
    }
}

// ---- Writing notes ----

void TFrmFlowNotesTasks::SetLevelForNew(const TReviewChoices& c)
{
    // Works on whichever controls are passed in: the note editor uses it as well as fillTaskDialog
    // for the task dialog.
    c.gbLevel->setEnabled(true);
    c.rbDocLV->setEnabled(true);
    if (!IsDocMode()) {
        c.rbDocLV->setChecked(true);
        c.rbPageLV->setEnabled(false);
        c.edtPageNum->setEnabled(false);
    } else {
        c.rbPageLV->setEnabled(true);
        c.rbPageLV->setChecked(true);
        c.edtPageNum->setEnabled(true);
        // The proposed page is at least 1: a current page of 0 gives "1", a current page of 5
        // gives "5".
        c.edtPageNum->setText(QString::number(std::max(1, currentPage())));
    }
    // Comes last so that it overrides the page level chosen above; the page controls stay enabled
    // and the user can still switch.
    if (AddToDocLVAuto) c.rbDocLV->setChecked(true);
}

// Opens the editor for new notes and is also the first step of reply and edit. Those two check
// isOperating afterwards to learn whether it opened, and then overwrite what was prepared here.
void TFrmFlowNotesTasks::tbtnNewClick()
{
    // One change at a time goes to the server.
    if (m_callRunning) return;
    if (!MayWriteNotes() || IsRootItem() || !ItemNodeInfo) return;
    // The key may not have been fetched yet. If it is still absent after the attempt, nothing has
    // been changed and the command simply ends.
    if (!AnnotatedObject) FetchKey();
    if (!AnnotatedObject) return;
    isOperating = true;
    pnNote->show();
    // Stays off while the editor is open; NoteSaved and btnCancelCommClick turn it on again, so a
    // new way out of the editor has to do the same.
    timer(false);
    SetTreeControlsEnabled(false);
    SetNoteBtnsEnabled(false);
    MMNote->clear();
    MMNote->setReadOnly(false);
    MMNote->setFocus();
    // Starts from an empty record, so that no id, author or parent of the note edited before is
    // carried into this one.
    CurrentNote = TNote();
    CurrentNote.Status = TesselConst().NoteOpenValue;
    ASaveFromType = sftNew;
    if (!IsDocMode()) isDocOrPage = 0;
    SetLevelForNew(noteChoices());
    // The node clicked last wins over the page proposed by SetLevelForNew. In a document at page 5
    // with the node of page 7 selected, the field first receives 5 and then 7.
    if (isDocOrPage == 0) {
        rbDocLV->setChecked(true);
    } else {
        rbPageLV->setChecked(true);
        rbPageLV->setEnabled(true);
        edtPageNum->setEnabled(true);
        edtPageNum->setText(QString::number(isDocOrPage));
    }
    if (!IsDocumentItem()) gbLevel->setEnabled(false);
    gbPP->setEnabled(true);
    rbPublic->setEnabled(true);
    rbPrivate->setEnabled(true);
}

void TFrmFlowNotesTasks::tbtnReplyClick()
{
    if (m_callRunning) return;
    const TNote* parent = NoteOfNode(focusedNode());
    if (!parent || !MayWriteNotes() || isClosed(*parent) || IsRootItem()) return;
    // A copy, because a pointer into AllNotesList might not outlive the work done in tbtnNewClick.
    const TNote parentNote = *parent;
    tbtnNewClick();
    if (!isOperating) return;
    // Must follow tbtnNewClick, which empties CurrentNote and sets the save type to sftNew.
    CurrentNote.pid = parentNote.id;
    CurrentNote.annotatedObject.pageNum = parentNote.annotatedObject.pageNum;
    ASaveFromType = sftReply;
    // A reply is on the page of its note, public or private as that one.
    noteChoices().ShowPublic(parentNote.isPublic);
    gbPP->setEnabled(false);
    noteChoices().ShowLevel(parentNote.annotatedObject.pageNum);
    gbLevel->setEnabled(false);
}

void TFrmFlowNotesTasks::tbtnEditClick()
{
    if (m_callRunning) return;
    const TNote* selected = NoteOfNode(focusedNode());
    if (!selected || !MayWriteNotes() || IsRootItem()) return;
    // Only the author may change a note, and only while it is open.
    if (selected->author != m_context.UserName() || isClosed(*selected)) {
        WriteLog(QStringLiteral("A note of another user or a closed note cannot be edited."));
        return;
    }
    // Copied before the editor opens, for the same reason as in tbtnReplyClick.
    const TNote note = *selected;
    tbtnNewClick();
    if (!isOperating) return;
    MMNote->setPlainText(note.comment.trimmed());
    MMNote->moveCursor(QTextCursor::End);
    // Takes over the whole record, including id, author and create time; the id is what lets
    // NoteSaved find and replace the stored note.
    CurrentNote = note;
    CurrentNote.hasAddedToTree = false;
    ASaveFromType = sftEdit;
    noteChoices().ShowPublic(note.isPublic);
    noteChoices().ShowLevel(note.annotatedObject.pageNum);
    if (!IsDocumentItem()) gbLevel->setEnabled(false);
    // A reply, and a note that has replies, keep their choices.
    const bool hasReplies =
        std::any_of(AllNotesList.cbegin(), AllNotesList.cend(), [&note](const TNote& n) { return n.pid == note.id; });
    // A reply was given the page and visibility of its note, so changing either end alone would
    // make the thread disagree. Only the text remains editable.
    if (isReply(note) || hasReplies) {
        gbPP->setEnabled(false);
        gbLevel->setEnabled(false);
    }
}

void TFrmFlowNotesTasks::btnSaveCommentClick()
{
    if (!isOperating || m_saving || m_callRunning || !AnnotatedObject || !m_context.Service) return;
    // Both buttons are off during the checks, so each early return below has to call again() or
    // the editor could be neither saved nor cancelled.
    btnSaveComment->setEnabled(false);
    btnCancelComm->setEnabled(false);
    auto again = [this] {
        btnSaveComment->setEnabled(true);
        btnCancelComm->setEnabled(true);
    };
    // The rights and the authorship are asked again: they may have changed since the editor
    // opened.
    if (!MayWriteNotes() || (ASaveFromType == sftEdit && CurrentNote.author != m_context.UserName())) {
        WriteLog(QStringLiteral("The note was not saved: the user may not change it."));
        again();
        return;
    }
    // Without an item the page count passed is 0. On refusal the focus goes to the page field and
    // the text is kept.
    if (const auto refusal = noteChoices().PageRefusal(ItemNodeInfo ? ItemNodeInfo->PDFPageCount : 0)) {
        warn(refusal.key, refusal.text);
        edtPageNum->setFocus();
        return again();
    }
    // Trimmed and converted before the length check, so the limit applies to the text in the form
    // that is sent.
    const QString comment = WithCRLF(MMNote->toPlainText().trimmed());
    if (ReviewTextExceedsLimit(comment)) {
        warn("str.exceed.max.length", "The text is longer than 2000 characters.");
        return again();
    }
    // Works on a copy: CurrentNote keeps its values if the save fails, and the next attempt starts
    // from them.
    TNote note = CurrentNote;
    note.comment = comment;
    note.isValid = QStringLiteral("1");
    note.isPublic = noteChoices().IsPublic();
    // An edited note keeps its author and create time; a new note and a reply get the present user
    // and the present time.
    if (ASaveFromType != sftEdit) {
        note.author = m_context.UserName();
        note.createTime = FormatReviewDateTime(QDateTime::currentDateTime());
    }
    note.annotatedObject = KeyOfNewRecord();
    // The key assigned above replaces the whole annotated object, so the page has to be written
    // after it.
    note.annotatedObject.pageNum = noteChoices().PageNum();
    if (!IsDocMode() && !IsDocumentItem()) note.annotatedObject.pageNum.clear();
    StartNoteSave(note);
}

void TFrmFlowNotesTasks::StartNoteSave(const TNote& note)
{
    ShowSaving(true);
    // Shared by both steps: the call stores the id returned by the service in this record, and the
    // completion step passes the same record to NoteSaved.
    auto saved = std::make_shared<TNote>(note);
    const bool started = StartReviewCall(
        QString(), [saved](TTesselInterface& service) { saved->id = service.SaveNote(*saved); },
        [this, saved](const QString& error) {
            if (error.isEmpty())
                NoteSaved(*saved);
            else
                NoteNotSaved(error);
        });
    // When the call did not start, the saving state is taken back here and the editor can be used
    // again.
    if (!started) ShowSaving(false);
}

void TFrmFlowNotesTasks::ShowSaving(bool saving)
{
    // While this is set, btnSaveCommentClick and btnCancelCommClick return at once, so the editor
    // cannot close under a running save.
    m_saving = saving;
    lbSaveState->setVisible(saving);
    btnSaveComment->setEnabled(!saving);
    btnCancelComm->setEnabled(!saving);
    MMNote->setReadOnly(saving);
    if (saving)
        pnNote->setCursor(Qt::BusyCursor);
    else
        pnNote->unsetCursor();
}

void TFrmFlowNotesTasks::NoteNotSaved(const QString& error)
{
    // isOperating stays true, so the user can correct the text or save again without reopening the
    // note.
    ShowSaving(false);
    // The editor stays open with the text.
    saveFailed(QStringLiteral("SaveNote"), error);
    emit noteSaveEnded(false);
}

void TFrmFlowNotesTasks::NoteSaved(TNote note)
{
    ShowSaving(false);
    if (ASaveFromType == sftEdit) {
        // Looked up by id because the list may have changed during the save. If the note is gone,
        // the list is left as it is.
        if (TNote* stored = noteById(note.id)) *stored = note;
    } else {
        AllNotesList.append(note);
    }
    SetTreeControlsEnabled(true);
    preHandle = 0;
    prePageNum = 0;
    MMNote->setReadOnly(true);
    MMNote->clear();
    refreshIndications();
    RefreshPane();
    timer(true);
    pnNote->hide();
    // Released after the pane has been refreshed, so VSTNotesClick ignores selection handling
    // during the rebuild.
    isOperating = false;
    SetNoteButtonsByPrivilege();
    // Sent last, when the editor is closed and the buttons are set, so receivers meet the finished
    // state.
    emit noteSaveEnded(true);
}

void TFrmFlowNotesTasks::btnCancelCommClick()
{
    if (m_saving) return;
    SetTreeControlsEnabled(true);
    SetNoteButtonsByPrivilege();
    // Has to be cleared before VSTNotesClick, which returns at once while isOperating is set and
    // would leave the unsaved text in the editor.
    isOperating = false;
    MMNote->setReadOnly(true);
    VSTNotesClick();
    pnNote->hide();
    timer(true);
}

// ---- Deleting, closing and reopening notes ----

void TFrmFlowNotesTasks::FinishNoteChange()
{
    refreshIndications();
    ReloadFromCheck();
}

void TFrmFlowNotesTasks::tbtnDeleteClick()
{
    if (m_callRunning) return;
    const TNote* selected = NoteOfNode(focusedNode());
    if (!selected || !m_context.Service) return;
    // Closed notes are left alone; only the author with the note right deletes.
    if (isClosed(*selected)) return;
    if (!MayWriteNotes() || selected->author != m_context.UserName()) {
        WriteLog(QStringLiteral("A note of another user cannot be deleted."));
        return;
    }
    // The deletion runs after a question to the user, so it carries its own copy and does not
    // depend on the list entry.
    const TNote doomed = *selected;
    DeleteAfterConfirm(
        LangText("str.confirm.delete.selected.note", "Do you want to delete the selected note?"),
        LangText("str.deleting.note", "Deleting the note..."), QStringLiteral("DeleteNote"),
        [doomed](TTesselInterface& service) { service.DeleteNote(doomed); }, [this] { MMNote->clear(); });
}

void TFrmFlowNotesTasks::SetNoteClosed(bool close)
{
    if (m_callRunning) return;
    const TNote* selected = NoteOfNode(focusedNode());
    if (!selected || !m_context.Service) return;
    if (!MayWriteNotes() || selected->author != m_context.UserName()) {
        WriteLog(QStringLiteral("A note of another user cannot be closed or reopened."));
        return;
    }
    // Only the status differs from the stored note. The list entry itself is changed after the
    // service has accepted the save, so a failure leaves list and tree as they were.
    TNote changed = *selected;
    changed.Status = close ? TesselConst().NoteCloseValue : TesselConst().NoteOpenValue;
    StartReviewCall(
        close ? LangText("str.closing.note", "Closing the note...")
              : LangText("str.reopening.note", "Reopening the note..."),
        [changed](TTesselInterface& service) { service.SaveNote(changed); },
        [this, changed](const QString& error) {
            if (!error.isEmpty()) return saveFailed(QStringLiteral("SaveNote"), error);
            // The lists may have been read again meanwhile: the note is found by its id.
            if (TNote* stored = noteById(changed.id)) stored->Status = changed.Status;
            FinishNoteChange();
        });
}
