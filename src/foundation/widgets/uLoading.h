#pragma once
// The loading window shown during long steps: always on top, centred on the screen, an animated
// picture beside "Please wait while loading contents...". The main window owns the one instance
// and shows and closes it. A step that can be stopped (the open of a folder) shows its Cancel
// button.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TLoadingAnimation;

class TFrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLoading(QWidget* parent = nullptr);

    TLoadingAnimation* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnCancel = nullptr;
    // How far a step that counts its parts has come (hidden for the others).
    QProgressBar* Progress = nullptr;

    // Whether the picture is animating (it runs while the window shows).
    bool IsAnimating() const;

    // Shows the Cancel button until the window closes: the button and Esc call `onCancel` (once;
    // the button is then disabled).
    void ShowCancel(std::function<void()> onCancel);
    bool IsCancelShown() const;
    // Shows `done` of `total` parts in the progress bar until the window closes.
    void ShowProgress(int done, int total);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void btnCancelClick();

    std::function<void()> m_onCancel;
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
