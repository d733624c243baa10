#pragma once
#include <QWidget>

class QLabel;

// The splash window shown for one second at start-up. "splash.bmp" in the program folder
// replaces its built-in picture.
class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    QLabel* lbCopyright = nullptr;
    QLabel* lbPdfComponent = nullptr; // credits the maker of the PDF component
    // True when the picture came from the program folder's "splash.bmp".
    bool LoadPictureFrom(const QString& fileName);

protected:
    // Applies the window's language texts.
    void showEvent(QShowEvent* event) override;
};
