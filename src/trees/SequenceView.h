#pragma once
// The "Sequences" page: every sequence of the open application side by side, each a lazily
// filled node under the application node, and the "Go to:" list that jumps to one of them.

#include <QList>
#include <QObject>
#include <QStringList>

#include <vector>

class QComboBox;
class QWidget;
class TApplicationInfo;
class TDocumentHub;
class TOpenedApplication;
class TProductName;
class TSubmissionInfo;
class TVirtualStringTree;
struct TVirtualNode;

// The product and drug names of regions "us" and "tw" gathered over the sequences, oldest first:
// the application's proprietary names collect those of every sequence, its non-proprietary name
// is the newest sequence's that has one. Each sequence gets its own ProductNameString.
struct TProductNameAccumulator {
    QString ProprietaryNames; // PA
    QString NonProprietaryName; // NA
    void Add(TApplicationInfo* App, TSubmissionInfo* Sequence, const std::vector<TProductName*>& Names);
};

// Clears the tree and adds the application node (under `ParentNode`, null: at the top) with one
// lazily filled node per sequence, oldest first. Nothing is expanded.
void AddSubmissionsToSequenceView(TOpenedApplication& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode);
// The entries of the Go to list: the application node's text, then one caption per sequence node
// in child order; `Opened` gets the sequences in that order. Empty when the tree holds no
// application node.
QStringList FillSequenceGotoList(TOpenedApplication& Parse, TVirtualStringTree* Tree, QList<TSubmissionInfo*>& Opened);

// The page's controller: the Go to box above the tree and the page's first showing.
class TSequenceView : public QObject {
    Q_OBJECT
public:
    // Puts the "Go to:" box at the top of `Page`, above `Tree`; the box and its list of
    // sequences are emptied when the application `Hub` shows is about to be replaced.
    TSequenceView(TDocumentHub& Hub, QWidget* Page, TVirtualStringTree* Tree, QObject* Parent);

    // The page was shown: builds the tree when it is empty and the table of contents is not
    // (`TocHasNodes`), fills the Go to list, focuses and expands the application node. True when
    // it built the tree.
    bool PageShown(TOpenedApplication* Document, bool TocHasNodes);
    // The Go to box's selection: item 0 the application node, item k the k-th sequence node.
    void cbSequencesListChange(int Index);
    // Empties the box and the list of sequences (with the tree, on a new open).
    void Clear();

private:
    TVirtualStringTree* VSTeCTDSV;
    QComboBox* cbSequencesList = nullptr;
    QList<TSubmissionInfo*> m_opened;
};
