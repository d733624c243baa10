#pragma once
// The thin bars the panes of the main window fold to: a panel that tells when the mouse comes onto
// it and when it goes, after its own handling of those moves.

#include <QColor>
#include <QFrame>

class TFlyPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A fly panel named `name` in `parent`, with the given frame.
TFlyPanel* NewFlyPanel(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame);

// Fills the panel with `normal` and, while the mouse is on it, with `hot`.
void ColourOnHover(TFlyPanel* panel, const QColor& normal, const QColor& hot);
