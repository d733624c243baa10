#pragma once
// A label whose text runs from bottom to top, for the narrow bar of a collapsed pane: it asks
// for as much height as the whole text needs, so that the caption is never cut.

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QSize>

class TVerticalLabel : public QLabel {
public:
    explicit TVerticalLabel(QWidget* parent = nullptr) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(fm.height() + 2 * kPadding, fm.horizontalAdvance(text()) + 2 * kPadding);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.translate(0, height());
        p.rotate(-90);
        // Rotated, the label's height is the text's width.
        const QRect area(0, 0, height(), width());
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kPadding = 4;
};
