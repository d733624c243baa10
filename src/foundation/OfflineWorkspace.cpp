/*
 * Stores bookmarks as XML and edits them by loading the whole document, changing it in memory and
 * writing it back through WriteFileAtomically. GetOfflineInfoFileName supplies the path the other
 * functions take. They share one table of field names, whose positions tie saving, loading and
 * matching together. They differ on an unreadable file: saving throws, loading gives an empty
 * list, removing refuses, and clearing replaces the content with a bare root.
 */
#include "foundation/OfflineWorkspace.h"

#include "common/Folders.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

// Trimming comes first, so a name of blanks ends up empty and becomes "_". For example " a/b:c "
// gives "a_b_c", and "../x" gives ".._x", an ordinary single folder name.
QString SafeFolderName(const QString& name)
{
    QString out = name.trimmed();
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
    return out;
}

// The position in this table is the field's identity: the `values` arrays in SaveOfflineNodeInfos
// and RemoveOfflineNodeInfo and the field(i) calls in LoadOfflineNodeInfos must keep the same
// order. The spellings are part of the file format, so changing one would stop fields in existing
// files from being found.
const char* const kFields[] = {"section-name",     "sequence-number", "document-title", "local-file-name", "file-size",
                               "lifecycle-status", "doc-image-index", "file-location",  "Leaf-OrginalURL"};

} // namespace

bool WriteFileAtomically(const QString& File, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(File).absolutePath());
    QSaveFile out(File);
    // The tests run in order, so commit, which puts the new file in place, is reached only after
    // every byte was accepted. On an earlier failure QSaveFile drops its temporary file when it
    // goes out of scope.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        WriteLog(QStringLiteral("Cannot write ") + File + QStringLiteral(": ") + out.errorString());
        return false;
    }
    return true;
}

QString GetOfflineInfoFileName(const QString& AppFolderName, const QString& SequenceNumber)
{
    const QString root = GetConfigFileDir() + QStringLiteral("bookmarks/");
    QString relative = SafeFolderName(AppFolderName) + QLatin1Char('/');
    // With application "app" and sequence "0001" the relative path is "app/0001/"; without a
    // sequence it is "app/", so the two kinds of bookmark file never share a folder level.
    if (!SequenceNumber.isEmpty()) relative += SafeFolderName(SequenceNumber) + QLatin1Char('/');
    const QString folder = paths::SafeJoin(root, relative).value_or(root + QStringLiteral("_"));
    QDir().mkpath(folder);
    return paths::WithTrailingSlash(folder) + QStringLiteral("offline-info.xml");
}

void SaveOfflineNodeInfos(const QString& File, const std::vector<const TOfflineNodeInfo*>& NodeInfos)
{
    xml::Document doc;
    // An existing file must parse before anything is added. Throwing here, ahead of the write,
    // keeps an unreadable file from being replaced by one that holds just the new bookmarks.
    if (QFileInfo::exists(File)) {
        xml::ParseError error;
        if (!doc.load(File, &error))
            throw std::runtime_error(
                QStringLiteral("The bookmarks file %1 cannot be read: %2").arg(File, error.message).toStdString());
    }
    xml::Node root = doc.documentElement();
    if (!root) root = doc.createRoot(QStringLiteral("workspace"));
    for (const TOfflineNodeInfo* info : NodeInfos) {
        if (!info) continue;
        const TOfflineNodeInfo& NodeInfo = *info;
        xml::Node item = root.appendElement(QStringLiteral("workspace-item"));
        // Same order as kFields; the loop below pairs names and values by index, so a new field
        // needs an entry in both and a higher loop limit.
        const QString values[] = {NodeInfo.SectionName,
                                  NodeInfo.SequenceNumber,
                                  NodeInfo.DocumentTitle,
                                  NodeInfo.LocalFileName,
                                  NodeInfo.FileSize,
                                  NodeInfo.LifecycleStatus,
                                  QString::number(NodeInfo.DocImageIndex),
                                  NodeInfo.Location,
                                  NodeInfo.OriginalURL};
        for (int i = 0; i < 9; ++i) item.appendElement(QString::fromLatin1(kFields[i])).setText(values[i]);
    }
    // Written once after the loop, so either the whole batch is added or none of it. An empty
    // batch still creates a missing file with its root.
    if (!WriteFileAtomically(File, doc.toBytes(false)))
        throw std::runtime_error(QStringLiteral("The bookmarks file %1 cannot be written").arg(File).toStdString());
}

std::vector<std::unique_ptr<TOfflineNodeInfo>> LoadOfflineNodeInfos(const QString& File)
{
    std::vector<std::unique_ptr<TOfflineNodeInfo>> out;
    if (!QFileInfo::exists(File)) return out;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(File, &error)) {
        WriteLog(QStringLiteral("The bookmarks file cannot be read, no bookmarks shown: ") + File + QStringLiteral(" (")
                 + error.message + QLatin1Char(')'));
        return out;
    }
    // Each child element of the root becomes a record, whatever its name, which keeps list rows in
    // step with the elements of the file.
    for (const xml::Node& item : doc.documentElement().childElements()) {
        auto info = std::make_unique<TOfflineNodeInfo>();
        auto field = [&](int i) { return item.firstChildElement(QString::fromLatin1(kFields[i])).text(); };
        info->SectionName = field(0);
        info->SequenceNumber = field(1);
        info->DocumentTitle = field(2);
        info->LocalFileName = field(3);
        info->FileSize = field(4);
        info->LifecycleStatus = field(5);
        // Text that is not a number reads as 0; RemoveOfflineNodeInfo applies the same conversion
        // so that such a record still matches its element.
        info->DocImageIndex = field(6).toInt();
        info->Location = field(7);
        info->OriginalURL = field(8).trimmed();
        out.push_back(std::move(info));
    }
    return out;
}

bool RemoveOfflineNodeInfo(const QString& File, const TOfflineNodeInfo& NodeInfo)
{
    if (!QFileInfo::exists(File)) return false;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(File, &error) || !doc.documentElement()) {
        WriteLog(QStringLiteral("The bookmarks file cannot be read, no bookmark removed: ") + File);
        return false;
    }
    // The record in the text form the file uses, in the order of kFields, so that it can be
    // compared field by field.
    const QString values[] = {NodeInfo.SectionName,
                              NodeInfo.SequenceNumber,
                              NodeInfo.DocumentTitle,
                              NodeInfo.LocalFileName,
                              NodeInfo.FileSize,
                              NodeInfo.LifecycleStatus,
                              QString::number(NodeInfo.DocImageIndex),
                              NodeInfo.Location,
                              NodeInfo.OriginalURL};
    for (xml::Node item : doc.documentElement().childElements()) {
        bool same = true;
        for (int i = 0; i < 9 && same; ++i) {
            QString text = item.firstChildElement(QString::fromLatin1(kFields[i])).text();
            // Both special cases repeat what loading does to the text. An index stored as "abc"
            // was loaded as 0, so it is turned into "0" before the comparison; the URL was trimmed
            // on loading, so blanks around it are ignored here too.
            if (i == 6) text = QString::number(text.toInt());
            same = i == 8 ? text.trimmed() == values[i].trimmed() : text == values[i];
        }
        if (!same) continue;
        // Returning right after the first removal leaves identical later bookmarks in place and
        // ends the walk over a list whose element has just gone.
        item.remove();
        return WriteFileAtomically(File, doc.toBytes(false));
    }
    return false;
}

bool ClearOfflineInfoFile(const QString& File)
{
    if (!QFileInfo::exists(File)) return false;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(File, &error) || !doc.documentElement()) {
        // A damaged file holds no bookmark that could be shown: start it afresh.
        WriteLog(QStringLiteral("The bookmarks file cannot be read, it is emptied: ") + File);
        doc = xml::Document();
        doc.createRoot(QStringLiteral("workspace"));
    }
    // The root element itself stays, with its name, so a later save appends to it instead of
    // creating another.
    xml::Node root = doc.documentElement();
    for (xml::Node child : root.children()) child.remove();
    return WriteFileAtomically(File, doc.toBytes(false));
}
