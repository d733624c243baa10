#pragma once
// The loading window shown during long steps: always on top, centred on the screen, an animated
// picture beside "Please wait while loading contents...". The main window owns the one instance
// and shows and closes it.

#include <QDialog>

class QLabel;
class TLoadingAnimation;

class TFrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLoading(QWidget* parent = nullptr);

    TLoadingAnimation* Image1 = nullptr;
    QLabel* Label1 = nullptr;

    // Whether the picture is animating (it runs while the window shows).
    bool IsAnimating() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
};

// The window's animated picture, 150 by 150 pixels.
class TLoadingAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TLoadingAnimation(QWidget* parent = nullptr);
    void Start();
    void Stop();
    bool IsRunning() const { return m_timerId != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timerId = 0;
    int m_step = 0;
};
