#pragma once
#include <QDialog>

class QTabWidget;
class TVirtualStringTree;

// The search dialog; created hidden at start-up and handed the main window's trees.
class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSearch(QWidget* parent = nullptr);
    TVirtualStringTree* myVSTeCTD = nullptr;
    TVirtualStringTree* myVSTSequence = nullptr;
    QTabWidget* PageControl1 = nullptr;
};

extern TfrmSearch* frmSearch;
