#pragma once
// The review server's records in an SQLite database: one row per record (its XML text as the
// server writes it, and the change counter of its last change), written in one transaction per
// change, in WAL mode with full synchronisation, so that neither a killed server nor a crash
// loses a change the server has answered.
//
// Tables: "notes", "tasks", "review_statuses", "my_review_statuses" (id, changed, xml);
// "removed_items" (kind, item, key_xml, changed): items whose last note or task went away;
// "meta" (name, value): "counter" and "nextId".

#include <QList>
#include <QString>

#include <memory>

struct sqlite3;

namespace reviewserver {

class ReviewStore {
public:
    struct Row {
        QString id;
        qint64 changed = 0;
        QString xml;
    };
    struct RemovedItem {
        QString kind;
        QString item;
        QString keyXml;
        qint64 changed = 0;
    };

    ReviewStore();
    ~ReviewStore();
    ReviewStore(const ReviewStore&) = delete;
    ReviewStore& operator=(const ReviewStore&) = delete;

    // Opens or creates the database. False, with `error`, when the file is no database of ours
    // (an XML data file of an earlier version, say) or cannot be opened; the file is then left
    // as it was.
    bool open(const QString& file, QString* error);
    bool isOpen() const;
    QString fileName() const { return m_file; }

    // Reading, at start.
    QList<Row> rows(const QString& table, QString* error = nullptr) const;
    QList<RemovedItem> removedItems(QString* error = nullptr) const;
    QString meta(const QString& name) const;
    // Whether there is no record at all yet.
    bool isEmpty() const;

    // One change: begin(), any puts and removes, commit(); rollback() when something failed.
    bool begin(QString* error);
    bool put(const QString& table, const Row& row, QString* error);
    bool remove(const QString& table, const QString& id, QString* error);
    bool putRemovedItem(const RemovedItem& item, QString* error);
    bool setMeta(const QString& name, const QString& value, QString* error);
    bool commit(QString* error);
    void rollback();

    // "PRAGMA integrity_check" is "ok".
    bool integrityOk() const;

private:
    bool exec(const char* sql, QString* error) const;
    QString lastError() const;

    sqlite3* m_db = nullptr;
    int m_lock = -1; // the lock file beside the database, held while open
    QString m_file;
};

} // namespace reviewserver
