#pragma once
// The text frame of a content tab: the file's text, read-only, with both scroll bars.

#include <QString>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class QPlainTextEdit;

class TFrameText : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    std::shared_ptr<const TOpenedApplication> Document;

    explicit TFrameText(QWidget* AOwner = nullptr);

    QString strCachedFileName;
    QPlainTextEdit* RichEdit1 = nullptr;

    // Loads the text: false (after a warning) when the copy is missing or a server copy is the
    // server's error page.
    bool OpenFile(const QString& AFileName, const QString& aRelativePath);
    // Empties the text; deletes the cache copy when the frame downloaded it.
    void ClearCachedFiles();

    // The text of a file: UTF-8 or UTF-16 by its byte-order mark, else UTF-8 when it reads as
    // such, else Latin-1.
    static QString DecodeText(const QByteArray& bytes);

private:
    bool m_downloaded = false;
};
