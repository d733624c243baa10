#pragma once
// The application a window shows, held in one place. Every holder of a document's records takes
// the document from here: either it keeps the document it took (a shared pointer, for as long as
// it shows those records, never mixing them with another document's), or it holds records
// without the document and drops them on aboutToReplace. Nothing else sets or reaches the
// document shown. Main thread only.

#include <QObject>

#include <memory>

class TOpenedApplication;

class TDocumentHub : public QObject {
    Q_OBJECT
public:
    explicit TDocumentHub(QObject* parent = nullptr);
    ~TDocumentHub() override;

    // The application shown; null when there is none.
    const std::shared_ptr<TOpenedApplication>& Current() const { return m_current; }

    // From now on `document` is shown (null: none). aboutToReplace is emitted while the
    // document shown so far is still current, then the hub lets it go (it is freed here when
    // nothing keeps it), then replaced is emitted. A Replace asked for from a handler of either
    // signal is refused (false).
    bool Replace(std::shared_ptr<TOpenedApplication> document);

    // Whether a replacement is under way (between aboutToReplace and replaced).
    bool IsReplacing() const { return m_replacing; }

signals:
    // The document shown is about to go: whoever holds records of it without keeping it drops
    // them now.
    void aboutToReplace();
    // Current() is the new document.
    void replaced();

private:
    std::shared_ptr<TOpenedApplication> m_current;
    bool m_replacing = false;
};
