#include "ReviewStore.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace reviewserver {

namespace {

// "TESS": marks a database as a review server's.
constexpr int kApplicationId = 0x54455353;
constexpr int kSchemaVersion = 1;

const char* const kRecordTables[] = {"notes", "tasks", "review_statuses", "my_review_statuses"};

bool isRecordTable(const QString& table)
{
    for (const char* t : kRecordTables)
        if (table == QLatin1String(t)) return true;
    return false;
}

// A prepared statement freed with its scope.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) { sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_s, nullptr); }
    ~Statement() { sqlite3_finalize(m_s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_s != nullptr; }
    sqlite3_stmt* get() const { return m_s; }
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 value) { sqlite3_bind_int64(m_s, i, value); }
    QString text(int i) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_s, i));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_s, i)) : QString();
    }

private:
    sqlite3_stmt* m_s = nullptr;
};

} // namespace

ReviewStore::ReviewStore() = default;

ReviewStore::~ReviewStore()
{
    if (m_db) sqlite3_close_v2(m_db);
    if (m_lock >= 0) ::close(m_lock);
}

bool ReviewStore::isOpen() const { return m_db != nullptr; }

QString ReviewStore::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database");
}

bool ReviewStore::exec(const char* sql, QString* error) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? QString::fromUtf8(message) : lastError();
    sqlite3_free(message);
    return false;
}

bool ReviewStore::open(const QString& file, QString* error)
{
    const auto fail = [&](const QString& message) {
        if (error) *error = message;
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (m_lock >= 0) ::close(m_lock);
        m_lock = -1;
        return false;
    };
    QFile existing(file);
    if (existing.exists() && existing.size() > 0) {
        if (!existing.open(QIODevice::ReadOnly)) return fail(QStringLiteral("The file cannot be read"));
        const QByteArray head = existing.read(16);
        if (head != QByteArray("SQLite format 3", 16)) {
            const QByteArray start = head.trimmed();
            if (start.startsWith('<') || start.startsWith("\xEF\xBB\xBF<"))
                return fail(QStringLiteral("The file is an XML data file of an earlier version of this server; give it "
                                           "with --users to take over its users and records, and name a new "
                                           "database file with --data"));
            return fail(QStringLiteral("The file is no SQLite database"));
        }
    }
    // One server per database: its records are kept in memory as well.
    m_lock = ::open((file + QStringLiteral(".lock")).toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) return fail(QStringLiteral("The lock file beside the database cannot be created"));
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        return fail(QStringLiteral("Another review server is using this database"));

    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return fail(lastError());
    sqlite3_busy_timeout(m_db, 5000);
    QString message;
    {
        Statement id(m_db, QStringLiteral("PRAGMA application_id"));
        Statement tables(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!id || !tables) return fail(lastError());
        const int app = sqlite3_step(id.get()) == SQLITE_ROW ? sqlite3_column_int(id.get(), 0) : 0;
        const int count = sqlite3_step(tables.get()) == SQLITE_ROW ? sqlite3_column_int(tables.get(), 0) : 0;
        if (count > 0 && app != kApplicationId) return fail(QStringLiteral("The database is not a review server's"));
    }
    {
        Statement wal(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!wal || sqlite3_step(wal.get()) != SQLITE_ROW
            || wal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("The database cannot be switched to WAL mode: ") + lastError());
    }
    if (!exec("PRAGMA synchronous=FULL", &message)) return fail(message);
    const QString schema =
        QStringLiteral(
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS notes(id TEXT PRIMARY KEY, changed INTEGER NOT NULL, xml TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS tasks(id TEXT PRIMARY KEY, changed INTEGER NOT NULL, xml TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS review_statuses(id TEXT PRIMARY KEY, changed INTEGER NOT NULL, xml TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS my_review_statuses(id TEXT PRIMARY KEY, changed INTEGER NOT NULL, "
            "xml TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS removed_items(kind TEXT NOT NULL, item TEXT NOT NULL, key_xml TEXT NOT NULL, "
            "changed INTEGER NOT NULL, PRIMARY KEY(kind, item));"
            "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "PRAGMA application_id=%1;"
            "PRAGMA user_version=%2;"
            "COMMIT;")
            .arg(kApplicationId)
            .arg(kSchemaVersion);
    if (!exec(schema.toUtf8().constData(), &message)) {
        exec("ROLLBACK", nullptr);
        return fail(message);
    }
    m_file = file;
    return true;
}

QList<ReviewStore::Row> ReviewStore::rows(const QString& table, QString* error) const
{
    QList<Row> out;
    if (!m_db || !isRecordTable(table)) return out;
    Statement s(m_db, QStringLiteral("SELECT id, changed, xml FROM %1 ORDER BY rowid").arg(table));
    if (!s) {
        if (error) *error = lastError();
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        out.append({s.text(0), sqlite3_column_int64(s.get(), 1), s.text(2)});
    if (rc != SQLITE_DONE && error) *error = lastError();
    return out;
}

QList<ReviewStore::RemovedItem> ReviewStore::removedItems(QString* error) const
{
    QList<RemovedItem> out;
    if (!m_db) return out;
    Statement s(m_db, QStringLiteral("SELECT kind, item, key_xml, changed FROM removed_items ORDER BY rowid"));
    if (!s) {
        if (error) *error = lastError();
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        out.append({s.text(0), s.text(1), s.text(2), sqlite3_column_int64(s.get(), 3)});
    if (rc != SQLITE_DONE && error) *error = lastError();
    return out;
}

QString ReviewStore::meta(const QString& name) const
{
    if (!m_db) return {};
    Statement s(m_db, QStringLiteral("SELECT value FROM meta WHERE name = ?1"));
    if (!s) return {};
    s.bind(1, name);
    return sqlite3_step(s.get()) == SQLITE_ROW ? s.text(0) : QString();
}

bool ReviewStore::isEmpty() const
{
    if (!m_db) return true;
    for (const char* t : kRecordTables) {
        Statement s(m_db, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(t)));
        if (s && sqlite3_step(s.get()) == SQLITE_ROW) return false;
    }
    return meta(QStringLiteral("counter")).isEmpty();
}

bool ReviewStore::begin(QString* error) { return m_db && exec("BEGIN IMMEDIATE", error); }

bool ReviewStore::put(const QString& table, const Row& row, QString* error)
{
    if (!isRecordTable(table)) return false;
    Statement s(m_db,
                QStringLiteral("INSERT INTO %1(id, changed, xml) VALUES(?1, ?2, ?3) ON CONFLICT(id) DO "
                               "UPDATE SET changed = excluded.changed, xml = excluded.xml")
                    .arg(table));
    if (!s) {
        if (error) *error = lastError();
        return false;
    }
    s.bind(1, row.id);
    s.bind(2, row.changed);
    s.bind(3, row.xml);
    if (sqlite3_step(s.get()) == SQLITE_DONE) return true;
    if (error) *error = lastError();
    return false;
}

bool ReviewStore::remove(const QString& table, const QString& id, QString* error)
{
    if (!isRecordTable(table)) return false;
    Statement s(m_db, QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(table));
    if (!s) {
        if (error) *error = lastError();
        return false;
    }
    s.bind(1, id);
    if (sqlite3_step(s.get()) == SQLITE_DONE) return true;
    if (error) *error = lastError();
    return false;
}

bool ReviewStore::putRemovedItem(const RemovedItem& item, QString* error)
{
    Statement s(m_db,
                QStringLiteral("INSERT INTO removed_items(kind, item, key_xml, changed) VALUES(?1, ?2, ?3, ?4) "
                               "ON CONFLICT(kind, item) DO UPDATE SET key_xml = excluded.key_xml, "
                               "changed = excluded.changed"));
    if (!s) {
        if (error) *error = lastError();
        return false;
    }
    s.bind(1, item.kind);
    s.bind(2, item.item);
    s.bind(3, item.keyXml);
    s.bind(4, item.changed);
    if (sqlite3_step(s.get()) == SQLITE_DONE) return true;
    if (error) *error = lastError();
    return false;
}

bool ReviewStore::setMeta(const QString& name, const QString& value, QString* error)
{
    Statement s(m_db,
                QStringLiteral("INSERT INTO meta(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET "
                               "value = excluded.value"));
    if (!s) {
        if (error) *error = lastError();
        return false;
    }
    s.bind(1, name);
    s.bind(2, value);
    if (sqlite3_step(s.get()) == SQLITE_DONE) return true;
    if (error) *error = lastError();
    return false;
}

bool ReviewStore::commit(QString* error) { return exec("COMMIT", error); }

void ReviewStore::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db)) exec("ROLLBACK", nullptr);
}

bool ReviewStore::integrityOk() const
{
    if (!m_db) return false;
    Statement s(m_db, QStringLiteral("PRAGMA integrity_check"));
    return s && sqlite3_step(s.get()) == SQLITE_ROW && s.text(0) == QLatin1String("ok");
}

} // namespace reviewserver
