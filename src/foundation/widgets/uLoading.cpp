#include "foundation/widgets/uLoading.h"

#include "foundation/LangModule.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kSpinnerSteps = 12;

// The twelve pictures of the spinner at one size and pixel ratio, drawn once. Drawn at every step,
// each antialiased spoke's fill is split across Qt's thread pool and the window waits for it;
// while an open keeps every core busy those threads wait their turn, and so does the window.
struct TSpinnerFrames {
    QSize size;
    qreal ratio = 0;
    std::array<QImage, kSpinnerSteps> frames;
};

void drawSpinner(QPainter& p, const QSize& size, int step)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kSpinnerSteps; ++i) {
        const int age = (step - i + kSpinnerSteps) % kSpinnerSteps;
        QColor c(0x1f, 0x4e, 0x79);
        c.setAlphaF(1.0 - age / 13.0);
        p.setBrush(c);
        p.save();
        p.rotate(i * 30.0);
        p.drawRoundedRect(QRectF(-5, -58, 10, 26), 5, 5);
        p.restore();
    }
}

const QImage& spinnerFrame(const QSize& size, qreal ratio, int step)
{
    static TSpinnerFrames cache; // the window's thread only
    if (cache.size != size || cache.ratio != ratio) {
        cache.size = size;
        cache.ratio = ratio;
        const QSize pixels = (QSizeF(size) * ratio).toSize();
        for (int s = 0; s < kSpinnerSteps; ++s) {
            QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            frame.fill(Qt::transparent);
            {
                QPainter p(&frame);
                drawSpinner(p, size, s);
            }
            cache.frames[std::size_t(s)] = std::move(frame);
        }
    }
    return cache.frames[std::size_t(step)];
}

} // namespace

TLoadingAnimation::TLoadingAnimation(QWidget* parent) : QWidget(parent) { setFixedSize(150, 150); }

void TLoadingAnimation::Start()
{
    if (m_timerId == 0) m_timerId = startTimer(80);
}

void TLoadingAnimation::Stop()
{
    if (m_timerId != 0) killTimer(m_timerId);
    m_timerId = 0;
}

void TLoadingAnimation::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) return;
    m_step = (m_step + 1) % kSpinnerSteps;
    update();
}

void TLoadingAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), spinnerFrame(size(), devicePixelRatioF(), m_step));
}

TFrmLoading::TFrmLoading(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmLoading"));
    setWindowTitle(QStringLiteral("Talvera Corvane - Loading..."));
    setModal(false);
    setFixedSize(439, 168);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    Image1 = new TLoadingAnimation(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    layout->addWidget(Image1);
    auto* right = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Please wait while loading contents..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    right->addWidget(Label1, 1);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(true);
    Progress->setFormat(QStringLiteral("%v / %m"));
    Progress->hide();
    right->addWidget(Progress);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false); // Enter does not cancel: only the button and Esc do
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    right->addWidget(btnCancel, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(right, 1);
}

bool TFrmLoading::IsAnimating() const { return Image1->IsRunning(); }

void TFrmLoading::ShowCancel(std::function<void()> onCancel)
{
    m_onCancel = std::move(onCancel);
    btnCancel->setEnabled(true);
    btnCancel->show();
    btnCancel->setFocus();
}

void TFrmLoading::ShowProgress(int done, int total)
{
    if (total <= 0) return;
    Progress->setRange(0, total);
    Progress->setValue(qBound(0, done, total));
    Progress->show();
}

bool TFrmLoading::IsCancelShown() const { return m_onCancel != nullptr && !btnCancel->isHidden(); }

void TFrmLoading::btnCancelClick()
{
    if (!m_onCancel || !btnCancel->isEnabled()) return;
    btnCancel->setEnabled(false);
    const std::function<void()> onCancel = m_onCancel;
    onCancel();
}

void TFrmLoading::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Cancel button while it shows (closing the window by the program is no Cancel).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && IsCancelShown()) {
        btnCancelClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmLoading::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmLoading::hideEvent(QHideEvent* event)
{
    Image1->Stop();
    btnCancel->hide();
    Progress->hide();
    m_onCancel = nullptr;
    QDialog::hideEvent(event);
}

void TFrmLoading::FormShow()
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    Image1->Start();
}
