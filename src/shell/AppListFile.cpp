#include "shell/AppListFile.h"

#include "common/DateFormat.h"
#include "common/FileKinds.h"
#include "foundation/OfflineWorkspace.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

const QString kRoot = QStringLiteral("ectdapplist");
const QString kEntry = QStringLiteral("ectdapp");
const QString kField = QStringLiteral("app");
const QString kKey = QStringLiteral("get-app-rurev-msg-url");

enum class LoadState { Missing, Ok, Damaged };

LoadState LoadDocument(const QString& File, xml::Document& doc)
{
    if (!QFileInfo::exists(File)) return LoadState::Missing;
    xml::ParseError error;
    if (!doc.load(File, &error) || !doc.documentElement()) {
        WriteLog(QStringLiteral("The application list file cannot be read and counts as empty: ") + File
                 + QStringLiteral(" (") + error.message + QLatin1Char(')'));
        doc = xml::Document();
        return LoadState::Damaged;
    }
    return LoadState::Ok;
}

// Keeps the bytes of a damaged file beside it before it is replaced.
void KeepDamagedCopy(const QString& File)
{
    const QString copy = File + QStringLiteral(".damaged");
    QFile::remove(copy);
    if (QFile::copy(File, copy)) WriteLog(QStringLiteral("The unreadable application list file is kept as ") + copy);
}

// The document to change: the file's, or a new one with its root for a missing or damaged file
// (false for those when `createWhenMissing` is false).
bool DocumentToChange(const QString& File, xml::Document& doc, bool createWhenMissing)
{
    const LoadState state = LoadDocument(File, doc);
    if (state == LoadState::Ok) return true;
    if (!createWhenMissing) return false;
    if (state == LoadState::Damaged) KeepDamagedCopy(File);
    doc.createRoot(kRoot);
    return true;
}

bool Save(const xml::Document& doc, const QString& File) { return WriteFileAtomically(File, doc.toBytes(true)); }

xml::Node FieldOf(const xml::Node& entry, const QString& name)
{
    for (const xml::Node& f : entry.childElements(kField))
        if (f.attribute(QStringLiteral("name")) == name) return f;
    return {};
}

void SetField(xml::Node entry, const QString& name, const QString& value)
{
    xml::Node f = FieldOf(entry, name);
    if (!f) {
        f = entry.appendElement(kField);
        f.setAttribute(QStringLiteral("name"), name);
    }
    f.setText(value);
}

void AddField(xml::Node entry, const QString& name, const QString& value)
{
    xml::Node f = entry.appendElement(kField);
    f.setAttribute(QStringLiteral("name"), name);
    f.setText(value);
}

xml::Node FirstEntryWithKey(const xml::Node& root, const QString& path)
{
    for (const xml::Node& e : root.childElements())
        if (FieldOf(e, kKey).text() == path) return e;
    return {};
}

void AppendEntry(xml::Node root, const TProviderApp& app, bool discovered, const QString& openedTime)
{
    xml::Node e = root.appendElement(kEntry);
    AddField(e, QStringLiteral("format"), app.Format);
    AddField(e, QStringLiteral("ID"), app.ID);
    AddField(e, QStringLiteral("description"), app.Description);
    AddField(e, QStringLiteral("region"), app.Region);
    AddField(e, kKey, app.PathOrURL);
    if (discovered) AddField(e, QStringLiteral("last-modify-datetime"), FormatMDYDateTime(app.LastModifyDateTime));
    AddField(e, QStringLiteral("openedtime"), openedTime);
    AddField(e, QStringLiteral("isfavorites"), QStringLiteral("0"));
}

bool IsFourDigits(const QString& name) { return name.size() == 4 && IsFourDigitName(name); }

} // namespace

QMutex& AppListFileLock()
{
    static QMutex lock;
    return lock;
}

TAppList ReadAppListFile(const QString& File, bool* damaged)
{
    TAppList out;
    xml::Document doc;
    LoadState state;
    {
        QMutexLocker locker(&AppListFileLock());
        state = LoadDocument(File, doc);
    }
    if (damaged) *damaged = state == LoadState::Damaged;
    if (state != LoadState::Ok) return out;
    for (const xml::Node& e : doc.documentElement().childElements()) {
        auto app = std::make_unique<TProviderApp>();
        for (const xml::Node& f : e.childElements(kField)) {
            if (!f.hasAttribute(QStringLiteral("name"))) continue;
            const QString name = f.attribute(QStringLiteral("name"));
            if (name == QLatin1String("format"))
                app->Format = f.text();
            else if (name == QLatin1String("ID"))
                app->ID = f.text();
            else if (name == QLatin1String("description"))
                app->Description = f.text();
            else if (name == QLatin1String("region"))
                app->Region = f.text();
            else if (name == kKey)
                app->PathOrURL = f.text();
            else if (name == QLatin1String("last-modify-datetime"))
                app->LastModifyDateTime = ParseMDYDateTime(f.text());
            else if (name == QLatin1String("openedtime"))
                app->OpenedDatetime = f.text();
            else if (name == QLatin1String("isfavorites"))
                app->IsInFavorites = f.text() != QLatin1String("0");
            else if (name == QLatin1String("other-sequences")) {
                for (const xml::Node& s : f.childElements()) {
                    auto seq = std::make_unique<TSecondarySequence>();
                    seq->SequenceNum = s.attribute(QStringLiteral("seq-num"));
                    seq->SequencePath = s.text();
                    seq->ApplicationNum = app->ID;
                    app->MyOtherSequencesList.push_back(std::move(seq));
                }
            }
        }
        out.push_back(std::move(app));
    }
    return out;
}

void SortAppListByOpenedTime(TAppList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a->OpenedDatetime.compare(b->OpenedDatetime, Qt::CaseInsensitive) < 0;
    });
}

QString FormatOpenedTime(const QDateTime& time)
{
    return FormatDelphiDateTime(time, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
}

std::unique_ptr<TProviderApp> RecordOpenedInAppListFile(const QString& File, const QString& Path,
                                                        const QString& OpenedTime, bool* ok)
{
    QMutexLocker locker(&AppListFileLock());
    xml::Document doc;
    DocumentToChange(File, doc, true);
    xml::Node root = doc.documentElement();
    std::unique_ptr<TProviderApp> added;
    if (xml::Node entry = FirstEntryWithKey(root, Path)) {
        SetField(entry, QStringLiteral("openedtime"), OpenedTime);
    } else {
        added = IdentifySubmissionFolder(Path);
        AppendEntry(root, *added, false, OpenedTime);
    }
    const bool saved = Save(doc, File);
    if (ok) *ok = saved;
    return added;
}

bool ChangeAppListFileEntries(const QString& File, const QStringList& Paths, TOperationType Operation)
{
    QMutexLocker locker(&AppListFileLock());
    xml::Document doc;
    if (!DocumentToChange(File, doc, false)) return false;
    xml::Node root = doc.documentElement();
    bool changed = false;
    for (const QString& path : Paths) {
        // Removal takes the first entry with the key; the updates every one of them.
        for (xml::Node e : root.childElements()) {
            if (FieldOf(e, kKey).text() != path) continue;
            changed = true;
            if (Operation == optRemove) {
                e.remove();
                break;
            }
            SetField(e, Operation == optUpdateTime ? QStringLiteral("openedtime") : QStringLiteral("isfavorites"),
                     QStringLiteral("0"));
        }
    }
    return changed && Save(doc, File);
}

bool ChangeAppListFileEntry(const QString& File, const QString& Path, TOperationType Operation, bool AllWithPath)
{
    if (AllWithPath || Operation == optRemove) return ChangeAppListFileEntries(File, {Path}, Operation);
    QMutexLocker locker(&AppListFileLock());
    xml::Document doc;
    if (!DocumentToChange(File, doc, false)) return false;
    xml::Node entry = FirstEntryWithKey(doc.documentElement(), Path);
    if (!entry) return false;
    SetField(entry, Operation == optUpdateTime ? QStringLiteral("openedtime") : QStringLiteral("isfavorites"),
             QStringLiteral("0"));
    return Save(doc, File);
}

bool SetAppListFileFavorite(const QString& File, const QString& Path)
{
    QMutexLocker locker(&AppListFileLock());
    xml::Document doc;
    if (!DocumentToChange(File, doc, false)) return false;
    xml::Node entry = FirstEntryWithKey(doc.documentElement(), Path);
    if (!entry) return false;
    SetField(entry, QStringLiteral("isfavorites"), QStringLiteral("1"));
    return Save(doc, File);
}

bool DeleteAppListFile(const QString& File)
{
    QMutexLocker locker(&AppListFileLock());
    return !QFileInfo::exists(File) || QFile::remove(File);
}

namespace {

struct Walk {
    const std::atomic<bool>* stop;
    const std::function<void(const QString&)>& found;
    std::set<std::pair<dev_t, ino_t>> visited;
    QStringList result;
    bool stopped = false;

    bool Stop()
    {
        if (stop && stop->load()) stopped = true;
        return stopped;
    }

    void Add(const QString& dir)
    {
        if (result.contains(dir)) return;
        result << dir;
        if (found) found(dir);
    }

    void Visit(const QString& dir, int depth)
    {
        if (Stop()) return;
        struct stat st { };
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return;
        // A folder reached twice (a bind mount, a hard-linked folder) is walked once.
        if (!visited.insert({st.st_dev, st.st_ino}).second) return;
        if (depth > 256) {
            WriteLog(QStringLiteral("Discovery stops descending at ") + dir);
            return;
        }
        QDir d(dir);
        if (!d.isReadable()) {
            WriteLog(QStringLiteral("Discovery cannot list the folder, skipped: ") + dir);
            return;
        }
        const QFileInfoList entries = d.entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& e : entries) {
            if (Stop()) return;
            if (e.isSymLink() || !e.isDir()) continue;
            const QString sub = dir + e.fileName() + QLatin1Char('/');
            if (IsFourDigits(e.fileName())) {
                if (QFileInfo(sub + QStringLiteral("index.xml")).isFile() || IsNeeSFolder(dir)) Add(dir);
            }
            Visit(sub, depth + 1);
        }
    }
};

} // namespace

QStringList FindApplicationFolders(const QString& Dir, const std::atomic<bool>* stop,
                                   const std::function<void(const QString&)>& found, bool* stopped)
{
    Walk walk{stop, found, {}, {}};
    const QString dir = paths::WithTrailingSlash(paths::ToDiskPath(Dir));
    if (QFileInfo(dir).isDir()) walk.Visit(dir, 0);
    if (stopped) *stopped = walk.stopped;
    return walk.result;
}

bool WriteAppListFile(const QString& File, const QStringList& Folders, const std::atomic<bool>* stop)
{
    // Identification reads the submissions; only the write itself holds the lock.
    TAppList apps;
    QStringList seen;
    for (const QString& folder : Folders) {
        if (stop && stop->load()) return false;
        auto app = IdentifySubmissionFolder(folder);
        if (seen.contains(app->PathOrURL)) continue;
        seen << app->PathOrURL;
        apps.push_back(std::move(app));
    }
    if (stop && stop->load()) return false;

    xml::Document doc;
    xml::Node root = doc.createRoot(kRoot);
    std::vector<const TSecondarySequence*> others;
    for (const auto& app : apps) {
        AppendEntry(root, *app, true, QStringLiteral("0"));
        for (const auto& s : app->MyOtherSequencesList) others.push_back(s.get());
    }
    for (xml::Node e : root.childElements()) {
        QString region, id;
        for (const xml::Node& f : e.childElements(kField)) {
            const QString name = f.attribute(QStringLiteral("name")).toLower();
            if (name == QLatin1String("region")) region = f.text();
            if (name == QLatin1String("id")) id = f.text();
        }
        if (region.toLower() != QLatin1String("us") || id.isEmpty()) continue;
        for (const TSecondarySequence* s : others) {
            if (s->ApplicationNum != id) continue;
            xml::Node f = e.appendElement(kField);
            f.setAttribute(QStringLiteral("name"), QStringLiteral("other-sequences"));
            xml::Node seq = f.appendElement(QStringLiteral("sequence"));
            seq.setAttribute(QStringLiteral("seq-num"), s->SequenceNum);
            seq.setText(s->SequencePath);
        }
    }
    QMutexLocker locker(&AppListFileLock());
    return Save(doc, File);
}
