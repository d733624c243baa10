#pragma once
// The text frame of a content tab: the file's text, read-only, with both scroll bars. The file is
// read on a worker, at most kMaxTextBytes of it, and very long lines are cut at kMaxLineChars, so
// a text of gigabytes or a line of megabytes never holds up the window; a note above the text
// says what was left out and opens the whole file in the desktop's program.

#include <QString>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct TTextLoad;

class TFrameText : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;
    // How much of a file is shown: its first 8 MiB, lines cut after 10,000 characters.
    static constexpr qint64 kMaxTextBytes = 8 * 1024 * 1024;
    static constexpr int kMaxLineChars = 10000;

    explicit TFrameText(QWidget* AOwner = nullptr, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TFrameText() override;

    QString strCachedFileName;
    QPlainTextEdit* RichEdit1 = nullptr;
    // The note on a text that is not shown whole, and its button for the desktop's program.
    QLabel* lblTextCut = nullptr;
    QPushButton* btnOpenOutside = nullptr;

    // Starts loading the text: false (after a warning) when the copy is missing, cannot be
    // opened, or a server copy is the server's error page. The text follows (textLoaded).
    bool OpenFile(const QString& AFileName, const QString& aRelativePath);
    // The text is still being read or put into the view.
    bool IsLoading() const { return bool(m_load); }
    // Empties the text; deletes the cache copy when the frame downloaded it.
    void ClearCachedFiles();

    // The text of a file: UTF-8 or UTF-16 by its byte-order mark, else UTF-8 when it reads as
    // such, else Latin-1.
    static QString DecodeText(const QByteArray& bytes);

    // What is shown of a file's first bytes: the decoded text with lines longer than
    // `maxLineChars` cut (counted in `cutLines`). `bytes` may end inside a character or a line.
    static QString ShownText(const QByteArray& bytes, int maxLineChars, int* cutLines);

signals:
    // The whole shown text is in the view (or reading failed: `ok` false).
    void textLoaded(bool ok);

private:
    void ShowRead(const std::shared_ptr<TTextLoad>& load, const QString& text, bool ok, bool cutFile, int cutLines);
    void AppendChunk(const std::shared_ptr<TTextLoad>& load, const QString& text, qsizetype from);
    void DropLoad();

    bool m_downloaded = false;
    std::shared_ptr<TTextLoad> m_load;
    // The size of the next piece put into the view.
    qsizetype m_pieceChars = 0;
};
