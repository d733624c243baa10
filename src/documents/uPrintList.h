#pragma once
#include <QWidget>

class QTreeWidget;

// The program-wide print list window; created hidden at start-up.
class TFrmPrintList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPrintList(QWidget* parent = nullptr);
    QTreeWidget* lvPrintList = nullptr;
};

extern TFrmPrintList* FrmPrintList;
