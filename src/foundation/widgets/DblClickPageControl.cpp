#include "foundation/widgets/DblClickPageControl.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

constexpr int kButtonSize = 18;
const char* const kImageIndexProperty = "ImageIndex";
const char* const kTagProperty = "Tag";

// The pictures of the close image and the accent line, drawn once.
QPixmap closeImage(const QColor& cross, const QColor& background)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (background.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawRoundedRect(QRectF(0, 0, 12, 12), 2, 2);
    }
    QPen pen(cross, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3, 3), QPointF(9, 9));
    p.drawLine(QPointF(9, 3), QPointF(3, 9));
    return pm;
}

QPixmap linePiece(int width)
{
    QPixmap pm(width, 3);
    pm.fill(QColor(0xf0, 0x8a, 0x24));
    return pm;
}

int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }

} // namespace

// The tab strip: draws the tabs through the control and passes its mouse events on.
class TBRMRTabBar : public QTabBar {
public:
    explicit TBRMRTabBar(TBRMRPageControl* owner) : QTabBar(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("TabBar"));
        setMouseTracking(true);
        setExpanding(false);
        setDrawBase(true);
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(true);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        const QSize base = QTabBar::tabSizeHint(index);
        return QSize(m_owner->TabWidth(), std::max(base.height(), 26));
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent* event) override
    {
        if (!m_owner->HasImages()) {
            QTabBar::paintEvent(event);
        } else {
            QPainter p(this);
            for (int i = 0; i < count(); ++i) {
                const QRect r = tabRect(i);
                if (!r.isValid() || !event->rect().intersects(r.adjusted(0, -2, 0, 2))) continue;
                m_owner->DrawTab(p, i, r, i == currentIndex());
            }
        }
        m_owner->PlaceButtons();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QTabBar::mousePressEvent(event);
        m_owner->TabMouseDown(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_owner->TabMouseMove();
        QTabBar::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTabBar::mouseReleaseEvent(event);
        m_owner->TabMouseUp(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTabBar::mouseDoubleClickEvent(event);
        m_owner->TabDoubleClick(event);
    }
    void tabLayoutChange() override
    {
        QTabBar::tabLayoutChange();
        m_owner->PlaceButtons();
    }

private:
    TBRMRPageControl* m_owner;
};

TBRMRPageControl::TBRMRPageControl(QWidget* AOwner) : QTabWidget(AOwner)
{
    m_tabBar = new TBRMRTabBar(this);
    setTabBar(m_tabBar);
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(true);

    FImageCloseTabUp = closeImage(QColor(0x40, 0x40, 0x40), QColor());
    FImageCloseTabDown = closeImage(Qt::white, QColor(0xc0, 0x39, 0x2b));
    FImageCloseTabGray = closeImage(QColor(0xa0, 0xa0, 0xa0), QColor());
    FImageTopLineLeft = linePiece(3);
    FImageTopLineMiddle = linePiece(m_tabWidth - 10);
    FImageTopLineRight = linePiece(3);
    FAlwaysShowedTabString = QStringLiteral("Validation Results");

    auto makeButton = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(m_tabBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setIconSize(QSize(14, 14));
        b->setIcon(style()->standardIcon(icon));
        b->setFocusPolicy(Qt::NoFocus);
        b->setVisible(false);
        b->setEnabled(false);
        return b;
    };
    FBackButton = makeButton("BackButton", QStyle::SP_ArrowBack);
    FForwardButton = makeButton("ForwardButton", QStyle::SP_ArrowForward);
    connect(FBackButton, &QToolButton::clicked, this, [this] { emit OnBackButtonClick(this, currentIndex()); });
    connect(FForwardButton, &QToolButton::clicked, this, [this] { emit OnForwardButtonClick(this, currentIndex()); });
    connect(this, &QTabWidget::currentChanged, this, [this](int) { Change(); });
}

TBRMRPageControl::~TBRMRPageControl() = default;

void TBRMRPageControl::SetImages(const QList<QPixmap>& images)
{
    m_images = images;
    ReloadButtonGlyphs();
    m_tabBar->update();
}

void TBRMRPageControl::SetPageImageIndex(int page, int imageIndex)
{
    if (QWidget* w = widget(page)) {
        w->setProperty(kImageIndexProperty, imageIndex);
        m_tabBar->update();
    }
}

int TBRMRPageControl::PageImageIndex(int page) const
{
    const QWidget* w = widget(page);
    if (!w) return -1;
    const QVariant v = w->property(kImageIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

void TBRMRPageControl::SetPageTag(int page, int tag)
{
    if (QWidget* w = widget(page)) {
        w->setProperty(kTagProperty, tag);
        m_tabBar->update();
    }
}

int TBRMRPageControl::PageTag(int page) const
{
    const QWidget* w = widget(page);
    return w ? w->property(kTagProperty).toInt() : 0;
}

void TBRMRPageControl::SetImageCloseTabDown(const QPixmap& value) { FImageCloseTabDown = value; }
void TBRMRPageControl::SetImageCloseTabUp(const QPixmap& value) { FImageCloseTabUp = value; }
void TBRMRPageControl::SetImageCloseTabGray(const QPixmap& value) { FImageCloseTabGray = value; }
void TBRMRPageControl::SetImageTopLineLeft(const QPixmap& value) { FImageTopLineLeft = value; }
void TBRMRPageControl::SetImageTopLineMiddle(const QPixmap& value) { FImageTopLineMiddle = value; }
void TBRMRPageControl::SetImageTopLineRight(const QPixmap& value) { FImageTopLineRight = value; }

void TBRMRPageControl::SetAlwaysShowedTabString(const QString& value)
{
    m_tabBar->update();
    FAlwaysShowedTabString = value;
}

void TBRMRPageControl::SetBackButtonCaption(const QString& value)
{
    FBackButtonCaption = value;
    if (FBackButton->text() != value) FBackButton->setText(value);
}

void TBRMRPageControl::SetForwardButtonCaption(const QString& value)
{
    FForwardButtonCaption = value;
    if (FForwardButton->text() != value) FForwardButton->setText(value);
}

void TBRMRPageControl::SetBackButtonHint(const QString& value)
{
    FBackButtonHint = value;
    if (FBackButton->toolTip() != value) FBackButton->setToolTip(value);
}

void TBRMRPageControl::SetForwardButtonHint(const QString& value)
{
    FForwardButtonHint = value;
    if (FForwardButton->toolTip() != value) FForwardButton->setToolTip(value);
}

void TBRMRPageControl::SetBackButtonEnabled(bool value)
{
    FBackButtonEnabled = value;
    if (FBackButton->isEnabled() != value) FBackButton->setEnabled(value);
    PlaceButtons();
}

void TBRMRPageControl::SetForwardButtonEnabled(bool value)
{
    FForwardButtonnEnabled = value;
    if (FForwardButton->isEnabled() != value) FForwardButton->setEnabled(value);
    PlaceButtons();
}

void TBRMRPageControl::SetBackButtonVisible(bool value)
{
    FBackButtonVisible = value;
    if (FBackButton->isVisibleTo(m_tabBar) != value) FBackButton->setVisible(value);
    PlaceButtons();
}

void TBRMRPageControl::SetForwardButtonVisible(bool value)
{
    FForwardButtonVisible = value;
    if (FForwardButton->isVisibleTo(m_tabBar) != value) FForwardButton->setVisible(value);
    PlaceButtons();
}

void TBRMRPageControl::SetBackButtonImageIndex(int value)
{
    FBackButtonImageIndex = value;
    ReloadButtonGlyphs();
}

void TBRMRPageControl::SetForwardButtonImageIndex(int value)
{
    FForwardButtonImageIndex = value;
    ReloadButtonGlyphs();
}

void TBRMRPageControl::SetTabWidth(int value)
{
    if (value <= 0 || value == m_tabWidth) return;
    m_tabWidth = value;
    FImageTopLineMiddle = linePiece(std::max(1, m_tabWidth - 10));
    // The tab bar measures its tabs again.
    m_tabBar->setIconSize(m_tabBar->iconSize());
    m_tabBar->updateGeometry();
    m_tabBar->update();
}

void TBRMRPageControl::ReloadButtonGlyphs()
{
    if (!HasImages()) return;
    auto glyph = [this](QToolButton* b, int index) {
        if (index != -1 && index >= 0 && index < m_images.size()) b->setIcon(QIcon(m_images[index]));
    };
    glyph(FBackButton, FBackButtonImageIndex);
    glyph(FForwardButton, FForwardButtonImageIndex);
}

QRect TBRMRPageControl::CloseImageArea(int tabIndex) const
{
    const QRect r = m_tabBar->tabRect(tabIndex);
    if (!r.isValid()) return QRect();
    // x from Right - 14 to Right, y from Top + 3 to Bottom.
    return QRect(QPoint(rightOf(r) - 14, r.y() + 3), QPoint(rightOf(r), bottomOf(r)));
}

QRect TBRMRPageControl::CaptionArea(int tabIndex) const
{
    const QRect R = m_tabBar->tabRect(tabIndex);
    if (!R.isValid()) return QRect();
    auto width = [this](int index) {
        return index >= 0 && index < m_images.size() && !m_images[index].isNull() ? m_images[index].width() : 0;
    };
    const int tag = PageTag(tabIndex);
    const int kindWidth = width(PageImageIndex(tabIndex));
    const int statusWidth = tag != 0 ? width(tag) : 0;
    const int left = tag != 0 ? R.x() + kindWidth + statusWidth + 6 : R.x() + kindWidth + 4;
    // The caption ends before the first thing drawn at the tab's right: the back and forward
    // buttons of the active tab, then the close image.
    int right = rightOf(R);
    const bool closable = FAlwaysShowedTabString.isEmpty() || !tabText(tabIndex).contains(FAlwaysShowedTabString);
    if (closable) right = rightOf(R) - 19;
    if (tabIndex == currentIndex()) {
        if (FForwardButton->isVisibleTo(m_tabBar)) right = std::min(right, rightOf(R) - 38);
        if (FBackButton->isVisibleTo(m_tabBar)) right = std::min(right, rightOf(R) - 58);
    }
    right -= 3;
    return QRect(QPoint(left, R.y()), QPoint(std::max(left, right) - 1, bottomOf(R) - 1));
}

QString TBRMRPageControl::ShownCaption(int tabIndex) const
{
    const QString caption = tabText(tabIndex);
    const QFontMetrics metrics(m_tabBar->font());
    const int room = CaptionArea(tabIndex).width();
    if (metrics.horizontalAdvance(caption) <= room) return caption;
    const QString dots = QStringLiteral("...");
    QString taken;
    for (const QChar c : caption) {
        if (metrics.horizontalAdvance(taken + c + dots) > room) break;
        taken += c;
    }
    return taken + dots;
}

void TBRMRPageControl::DrawTab(QPainter& canvas, int TabIndex, const QRect& Rect, bool Active)
{
    const QRect R = Rect;
    const bool hasImages = HasImages();
    if (!hasImages || TabIndex < 0 || TabIndex >= count()) {
        PlaceButtons();
        return;
    }
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    const QColor face = Active ? QColor(Qt::white) : palette().color(QPalette::Button);
    canvas.fillRect(R.adjusted(0, -2, 0, 2), face);
    canvas.setPen(palette().color(QPalette::Mid));
    canvas.drawRect(R.adjusted(0, 0, -1, -1));

    auto image = [this](int index) { return index >= 0 && index < m_images.size() ? m_images[index] : QPixmap(); };
    const QPixmap kind = image(PageImageIndex(TabIndex));
    const int tag = PageTag(TabIndex);
    const QPixmap status = tag != 0 ? image(tag) : QPixmap();
    const bool hasStatus = tag != 0;
    const int statusWidth = status.isNull() ? 0 : status.width();
    const QString caption = ShownCaption(TabIndex);
    const bool closable = FAlwaysShowedTabString.isEmpty() || !tabText(TabIndex).contains(FAlwaysShowedTabString);
    const QFontMetrics fm(m_tabBar->font());
    canvas.setFont(m_tabBar->font());

    const int top = Active ? R.y() + 6 : R.y() + 2;
    const int textTop = Active ? R.y() + 7 : R.y() + 3;
    QColor textColour = Active ? QColor(Qt::black) : QColor(Qt::gray);
    if (Active && hasStatus)
        textColour = (tag == 6 || tag == 16) ? QColor(Qt::red) : palette().color(QPalette::WindowText);

    if (hasStatus) {
        if (!status.isNull()) canvas.drawPixmap(R.x() + 2, top, status);
        if (!kind.isNull()) canvas.drawPixmap(R.x() + 4 + statusWidth, top, kind);
    } else {
        if (!kind.isNull()) canvas.drawPixmap(R.x() + 2, top, kind);
    }
    const int textLeft = CaptionArea(TabIndex).x();
    canvas.setPen(textColour);
    canvas.drawText(QPoint(textLeft, textTop + fm.ascent()), caption);

    if (closable) {
        const QPixmap& close =
            Active ? (m_mouseState == msDown ? FImageCloseTabDown : FImageCloseTabUp) : FImageCloseTabGray;
        canvas.drawPixmap(rightOf(R) - 19, top, close);
    }
    if (Active) {
        int x = R.x() + 2;
        canvas.drawPixmap(x, R.y() + 2, FImageTopLineLeft);
        x += FImageTopLineLeft.width();
        const int middleWidth = std::max(0, rightOf(R) - 2 - FImageTopLineRight.width() - x);
        canvas.drawPixmap(QRect(x, R.y() + 2, middleWidth, FImageTopLineMiddle.height()), FImageTopLineMiddle);
        x += middleWidth;
        canvas.drawPixmap(x, R.y() + 2, FImageTopLineRight);
    }
    canvas.restore();
    PlaceButtons();
}

void TBRMRPageControl::PlaceButtons()
{
    const int active = currentIndex();
    if (active < 0) return;
    const QRect R = m_tabBar->tabRect(active);
    const QPoint back(rightOf(R) - 58, R.y() + 3);
    const QPoint forward(rightOf(R) - 38, R.y() + 3);
    if (FBackButton->pos() != back) FBackButton->move(back);
    if (FForwardButton->pos() != forward) FForwardButton->move(forward);
    FBackButton->raise();
    FForwardButton->raise();
}

void TBRMRPageControl::Change()
{
    PlaceButtons();
    ReloadButtonGlyphs();
    emit OnChange();
}

void TBRMRPageControl::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    PlaceButtons();
}

void TBRMRPageControl::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    PlaceButtons();
}

void TBRMRPageControl::TabMouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int tab = m_tabBar->tabAt(event->position().toPoint());
    if (tab < 0) return;
    if (CloseImageArea(tab).contains(event->position().toPoint())) m_mouseState = msDown;
    m_tabBar->update();
}

void TBRMRPageControl::TabMouseMove()
{
    if (m_mouseState != msUp) {
        m_mouseState = msUp;
        m_tabBar->update();
    }
}

void TBRMRPageControl::TabMouseUp(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const int tab = m_tabBar->tabAt(pos);
    if (tab >= 0 && CloseImageArea(tab).contains(pos)) {
        m_mouseState = msUp;
        const int active = currentIndex();
        const bool handled = isSignalConnected(QMetaMethod::fromSignal(&TBRMRPageControl::OnTabImageClick));
        if (handled && active >= 0
            && (FAlwaysShowedTabString.isEmpty() || !tabText(active).contains(FAlwaysShowedTabString))) {
            emit OnTabImageClick(active);
            Change();
        }
    }
    m_tabBar->update();
}

void TBRMRPageControl::TabDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = m_tabBar->mapTo(this, event->position().toPoint());
    emit OnDoubleClick(p.x(), p.y());
}
