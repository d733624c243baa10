#pragma once
// The study page: what a content tab shows for a study (its number, title and categories, and
// its study tagging files across the sequences, each of which can be opened or its properties
// shown).

#include "foundation/ItemNodeInfo.h"
#include "foundation/StudyTagging.h"

#include <QWidget>

class TOpenedApplication;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;

class TFrameStudy : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStudy(QWidget* parent = nullptr);

    QLabel* lbStudyID = nullptr;
    QLabel* lbStudyTitle = nullptr;
    QLabel* lbCategory = nullptr;
    QPlainTextEdit* LblStudyNumber = nullptr;
    QPlainTextEdit* lblTitle1 = nullptr;
    QTableWidget* vleDetail = nullptr;
    QLabel* lbSTFList = nullptr;
    // Columns: two pictures, "Sequence/ID", "Title", "Operation", "Path", "Status"; each row's
    // tree item (not owned; may be none) as Qt::UserRole of column 0.
    QTreeWidget* lvHistory = nullptr;
    QMenu* pmSTF = nullptr;
    QAction* STFOpen1 = nullptr;
    QAction* STFProperties1 = nullptr;

    // The tree item of a row; null for a row that matches no tree item.
    static PItemNodeInfo ItemOfRow(const QTreeWidget* list, int row);
    PItemNodeInfo SelectedItem() const;

    void STFOpen1Click();
    void STFProperties1Click();

signals:
    // "Open" (or a double click) on a row with a tree item.
    void openRequested(PItemNodeInfo item);
    // "Properties..." on a row with a tree item.
    void propertiesRequested(PItemNodeInfo item);
};

// Fill a new study page from a study (an item of kind ntSTFCompositeSection's study file).
void FillStudyInfo(TFrameStudy* Frame, const TSTFLeafInfo* Study);
// `Document`: the application of the study (its region; its sequences' tree items are searched
// for each file's row; the files' locations and states); none gives the rows without them.
void FillStudySTFList(TFrameStudy* Frame, const TSTFLeafInfo* Study, const TOpenedApplication* Document);
