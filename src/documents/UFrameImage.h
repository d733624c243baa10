#pragma once
// The image frame of a content tab: the picture centred on white, shrunk to fit the tab with its
// proportions kept.

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }
    // Where the picture is drawn in a widget of that size.
    static QRect PlacedRect(const QSize& image, const QSize& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

class TFrameImage : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;

    explicit TFrameImage(QWidget* AOwner = nullptr, std::shared_ptr<const TOpenedApplication> Document = nullptr);

    QString strCachedFileName;
    TImageView* Image1 = nullptr;

    // Loads the picture: false (after a warning) when the copy is missing, a server copy does
    // not hold a picture of its kind, or the picture cannot be read.
    bool OpenImageFile(const QString& aFileName, const QString& aRelativePath);
    // Empties the picture; deletes the cache copy when the frame downloaded it.
    void ClearCachedImageFiles();

private:
    bool m_downloaded = false;
};
