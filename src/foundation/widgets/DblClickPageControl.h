#pragma once
// The page control of the document tabs: owner-drawn tabs with a document-kind icon, an optional
// status icon, a caption shortened to the tab width and a close image at the right end; the
// active tab also carries a back and a forward button for the document's history.
//
// Per page the opener sets an image index (the document-kind icon in the control's image list)
// and a tag (a status icon index, 0 for none; the leaf's lifecycle status, so 6 and 16, deleted
// and replaced, draw the active caption in red).

#include <QList>
#include <QPixmap>
#include <QString>
#include <QTabWidget>

class QPainter;
class QToolButton;
class TBRMRTabBar;

class TBRMRPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap ImageCloseTabDown READ ImageCloseTabDown WRITE SetImageCloseTabDown)
    Q_PROPERTY(QPixmap ImageCloseTabUp READ ImageCloseTabUp WRITE SetImageCloseTabUp)
    Q_PROPERTY(QPixmap ImageCloseTabGray READ ImageCloseTabGray WRITE SetImageCloseTabGray)
    Q_PROPERTY(QPixmap ImageTopLineLeft READ ImageTopLineLeft WRITE SetImageTopLineLeft)
    Q_PROPERTY(QPixmap ImageTopLineMiddle READ ImageTopLineMiddle WRITE SetImageTopLineMiddle)
    Q_PROPERTY(QPixmap ImageTopLineRight READ ImageTopLineRight WRITE SetImageTopLineRight)
    Q_PROPERTY(QString AlwaysShowedTabString READ AlwaysShowedTabString WRITE SetAlwaysShowedTabString)
    Q_PROPERTY(QString BackButtonCaption READ BackButtonCaption WRITE SetBackButtonCaption)
    Q_PROPERTY(QString BackButtonHint READ BackButtonHint WRITE SetBackButtonHint)
    Q_PROPERTY(int BackButtonImageIndex READ BackButtonImageIndex WRITE SetBackButtonImageIndex)
    Q_PROPERTY(bool BackButtonEnabled READ BackButtonEnabled WRITE SetBackButtonEnabled)
    Q_PROPERTY(bool BackButtonVisible READ BackButtonVisible WRITE SetBackButtonVisible)
    Q_PROPERTY(QString ForwardButtonCaption READ ForwardButtonCaption WRITE SetForwardButtonCaption)
    Q_PROPERTY(QString ForwardButtonHint READ ForwardButtonHint WRITE SetForwardButtonHint)
    Q_PROPERTY(int ForwardButtonImageIndex READ ForwardButtonImageIndex WRITE SetForwardButtonImageIndex)
    Q_PROPERTY(bool ForwardButtonEnabled READ ForwardButtonEnabled WRITE SetForwardButtonEnabled)
    Q_PROPERTY(bool ForwardButtonVisible READ ForwardButtonVisible WRITE SetForwardButtonVisible)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)

public:
    enum TMouseState { msDown, msUp };

    explicit TBRMRPageControl(QWidget* AOwner = nullptr);
    ~TBRMRPageControl() override;

    // The image list of document-kind and status icons; empty: the platform draws the tabs.
    void SetImages(const QList<QPixmap>& images);
    const QList<QPixmap>& Images() const { return m_images; }
    bool HasImages() const { return !m_images.isEmpty(); }

    // The page's document-kind icon (index into Images(), -1 none) and status tag (0 none).
    void SetPageImageIndex(int page, int imageIndex);
    int PageImageIndex(int page) const;
    void SetPageTag(int page, int tag);
    int PageTag(int page) const;

    QPixmap ImageCloseTabDown() const { return FImageCloseTabDown; }
    QPixmap ImageCloseTabUp() const { return FImageCloseTabUp; }
    QPixmap ImageCloseTabGray() const { return FImageCloseTabGray; }
    QPixmap ImageTopLineLeft() const { return FImageTopLineLeft; }
    QPixmap ImageTopLineMiddle() const { return FImageTopLineMiddle; }
    QPixmap ImageTopLineRight() const { return FImageTopLineRight; }
    void SetImageCloseTabDown(const QPixmap& value);
    void SetImageCloseTabUp(const QPixmap& value);
    void SetImageCloseTabGray(const QPixmap& value);
    void SetImageTopLineLeft(const QPixmap& value);
    void SetImageTopLineMiddle(const QPixmap& value);
    void SetImageTopLineRight(const QPixmap& value);

    // Tabs whose caption contains this text have no close image ("Validation Results").
    QString AlwaysShowedTabString() const { return FAlwaysShowedTabString; }
    void SetAlwaysShowedTabString(const QString& value);

    QString BackButtonCaption() const { return FBackButtonCaption; }
    QString BackButtonHint() const { return FBackButtonHint; }
    int BackButtonImageIndex() const { return FBackButtonImageIndex; }
    bool BackButtonEnabled() const { return FBackButtonEnabled; }
    bool BackButtonVisible() const { return FBackButtonVisible; }
    void SetBackButtonCaption(const QString& value);
    void SetBackButtonHint(const QString& value);
    void SetBackButtonImageIndex(int value);
    void SetBackButtonEnabled(bool value);
    void SetBackButtonVisible(bool value);

    QString ForwardButtonCaption() const { return FForwardButtonCaption; }
    QString ForwardButtonHint() const { return FForwardButtonHint; }
    int ForwardButtonImageIndex() const { return FForwardButtonImageIndex; }
    bool ForwardButtonEnabled() const { return FForwardButtonnEnabled; }
    bool ForwardButtonVisible() const { return FForwardButtonVisible; }
    void SetForwardButtonCaption(const QString& value);
    void SetForwardButtonHint(const QString& value);
    void SetForwardButtonImageIndex(int value);
    void SetForwardButtonEnabled(bool value);
    void SetForwardButtonVisible(bool value);

    // The fixed width of every tab (the caption is shortened to it).
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int value);

    TMouseState MouseState() const { return m_mouseState; }
    QToolButton* BackButton() const { return FBackButton; }
    QToolButton* ForwardButton() const { return FForwardButton; }

    // The close image's hit area of a tab, in tab-bar coordinates.
    QRect CloseImageArea(int tabIndex) const;
    // Where a tab's caption is drawn (tab-bar coordinates): after its pictures, before the back
    // and forward buttons of the active tab and the close image.
    QRect CaptionArea(int tabIndex) const;
    // The caption as drawn: whole when it fits its area, else cut and followed by "...".
    QString ShownCaption(int tabIndex) const;

signals:
    // Left double-click on the control, at the mouse position in the control.
    void OnDoubleClick(int xPos, int yPos);
    // The close image of the active tab was clicked.
    void OnTabImageClick(int TabIndex);
    void OnBackButtonClick(TBRMRPageControl* Sender, int TabIndex);
    void OnForwardButtonClick(TBRMRPageControl* Sender, int TabIndex);
    // The page-change notification (also after a close image was clicked).
    void OnChange();

protected:
    // Places the buttons and tells the owner the active page changed.
    virtual void Change();
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TBRMRTabBar;

    void DrawTab(QPainter& canvas, int TabIndex, const QRect& Rect, bool Active);
    void PlaceButtons();
    void ReloadButtonGlyphs();
    void TabMouseDown(QMouseEvent* event);
    void TabMouseMove();
    void TabMouseUp(QMouseEvent* event);
    void TabDoubleClick(QMouseEvent* event);

    TBRMRTabBar* m_tabBar = nullptr;
    QList<QPixmap> m_images;
    int m_tabWidth = 200;
    TMouseState m_mouseState = msUp;

    QPixmap FImageCloseTabUp, FImageCloseTabDown, FImageCloseTabGray;
    QPixmap FImageTopLineLeft, FImageTopLineMiddle, FImageTopLineRight;
    QString FAlwaysShowedTabString;
    QToolButton* FBackButton = nullptr;
    QToolButton* FForwardButton = nullptr;
    int FForwardButtonImageIndex = -1;
    int FBackButtonImageIndex = -1;
    bool FBackButtonEnabled = false;
    bool FForwardButtonVisible = false;
    QString FForwardButtonCaption;
    bool FBackButtonVisible = false;
    QString FBackButtonCaption;
    bool FForwardButtonnEnabled = false;
    QString FBackButtonHint, FForwardButtonHint;
};
