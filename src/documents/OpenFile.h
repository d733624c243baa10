#pragma once
// The document objects of the content tabs. Each makes its tab on the content page control,
// places the frame of its kind in it and asks the frame to show the document: PDF
// (TOpenPDFFile, TFramePDF), office documents and SAS transport files (TOpenDocXPT,
// TOleContainerFrame), images (TOpenImage, TFrameImage), web pages and every other document
// (TOpenIEBrowser, TWebFrame) and text (TOpenText, TFrameText).
//
// The tab sheet belongs to the page control and the frame to the tab sheet; the object holds
// both weakly. Deleting the object deletes its frame; the tab sheet is deleted by whoever closes
// the tab, after the object.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class TBRMRPageControl;
class TFramePDF;
class TOleContainerFrame;
class TFrameImage;
class TWebFrame;
class TFrameText;

class TOpenFile : public QObject {
    Q_OBJECT
public:
    // Adds a new last tab to `Owner` (image index -1) for a document of `Document` (none: of no
    // application).
    explicit TOpenFile(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenFile() override;

    QPointer<QWidget> TabSheet;
    // The application the document belongs to; the frame keeps it while it shows the document,
    // also after another application was opened.
    const std::shared_ptr<const TOpenedApplication> Document;
    QString TabTitle;
    int TabImageIndex = -1;
    int TabTag = 0;

    // Sets up the tab, then shows the document; true when it is shown.
    virtual bool OpenFile(const QString& aFileName, const QString& aRelativePath);
    // With true, the frame drops the cache copy it downloaded; with false nothing happens.
    virtual void ClearCachedFiles(bool toClear);
    // The frame of the tab.
    virtual QWidget* Frame() const { return nullptr; }

    // Copies TabTitle, TabImageIndex and TabTag to the tab.
    void initialTab();
    // The index of the tab in its page control; -1 when it is gone.
    int TabIndex() const;

protected:
    // Puts the frame into the tab sheet, filling it.
    void PlaceFrame(QWidget* frame);
    QPointer<TBRMRPageControl> m_owner;
};

class TOpenPDFFile : public TOpenFile {
    Q_OBJECT
public:
    explicit TOpenPDFFile(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenPDFFile() override;

    QPointer<TFramePDF> AFramePDF;

    bool OpenFile(const QString& aFileName, const QString& aRelativePath) override;
    // As OpenFile, with the frame's result: 1 shown, -1 not shown.
    int OpenFileR(const QString& aFileName, const QString& aRelativePath);
    // The frame's BeginOpenPDF: false when the document fails at once; else the frame's
    // pdfOpened follows.
    bool BeginOpenFile(const QString& aFileName, const QString& aRelativePath);
    void ClearCachedFiles(bool toClear) override;
    QWidget* Frame() const override;
};

class TOpenDocXPT : public TOpenFile {
    Q_OBJECT
public:
    explicit TOpenDocXPT(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenDocXPT() override;

    QPointer<TOleContainerFrame> AOleFrame;

    bool OpenFile(const QString& aFileName, const QString& aRelativePath) override;
    void ClearCachedFiles(bool toClear) override;
    QWidget* Frame() const override;
};

class TOpenImage : public TOpenFile {
    Q_OBJECT
public:
    explicit TOpenImage(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenImage() override;

    QPointer<TFrameImage> AFrameImage;

    bool OpenFile(const QString& aFileName, const QString& aRelativePath) override;
    void ClearCachedFiles(bool toClear) override;
    QWidget* Frame() const override;
};

class TOpenIEBrowser : public TOpenFile {
    Q_OBJECT
public:
    explicit TOpenIEBrowser(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenIEBrowser() override;

    // Null when the web views cannot be loaded: the document then is not shown.
    QPointer<TWebFrame> AFrameIEBrowser;

    bool OpenFile(const QString& aFileName, const QString& aRelativePath) override;
    void ClearCachedFiles(bool toClear) override;
    QWidget* Frame() const override;
};

class TOpenText : public TOpenFile {
    Q_OBJECT
public:
    explicit TOpenText(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TOpenText() override;

    QPointer<TFrameText> AFrameText;

    bool OpenFile(const QString& aFileName, const QString& aRelativePath) override;
    void ClearCachedFiles(bool toClear) override;
    QWidget* Frame() const override;
};
