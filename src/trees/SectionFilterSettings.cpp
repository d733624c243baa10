/*
 * Keeps the shown or hidden state of sections in an XML file and hands the hidden names to the
 * tree host. LoadSectionFilterSettings first makes sure the user's copy exists, then collects the
 * hidden names from it. For editing, ReadSectionFilterSettings builds a tree of entries and
 * SaveSectionFilterSettings writes their flags back by position, so the entries must keep the
 * order and nesting of the file they are saved to.
 */
#include "trees/SectionFilterSettings.h"

#include "foundation/FileHelpers.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "trees/TreeHost.h"
#include "parsing/DisplayFormatting.h"

#include <QFileInfo>

#include <exception>

namespace {

const QString kFiltered = QStringLiteral("filtered");
const QString kTitle = QStringLiteral("title");
const QString kChangeFrom = QStringLiteral("changefrom");

bool isShown(const xml::Node& element) { return element.attribute(kFiltered) != QLatin1String("0"); }

bool loadWithoutComments(const QString& fileName, xml::Document& doc)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return false;
    xml::ParseError error;
    if (!doc.load(fileName, &error)) {
        WriteLog(QStringLiteral("The section filter settings file %1 cannot be read: %2").arg(fileName, error.message));
        return false;
    }
    // True promises a root element, so the callers use documentElement() without testing it again.
    const xml::Node root = doc.documentElement();
    if (!root) return false;
    xml::RemoveXMLComments(root);
    return true;
}

TSectionFilterEntry readEntry(const xml::Node& element)
{
    TSectionFilterEntry entry;
    entry.TagName = element.name();
    entry.Title = element.attribute(kTitle);
    entry.ChangeFrom = element.attribute(kChangeFrom);
    entry.Shown = isShown(element);
    for (xml::Node child = element.firstChildElement(); child; child = child.nextSiblingElement())
        entry.Children.push_back(readEntry(child));
    return entry;
}

void collectHidden(const xml::Node& element, QStringList& names)
{
    for (xml::Node child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
        // A hidden parent does not end the walk: under a group with "0", a child with "0" is
        // listed too, while one without the attribute is not. The root itself is not tested.
        if (!isShown(child) && !names.contains(child.name())) names << child.name();
        collectHidden(child, names);
    }
}

void writeShown(const xml::Node& element, const std::vector<TSectionFilterEntry>& entries)
{
    std::size_t i = 0;
    // Names are not compared, only positions. With three child elements and two entries, the third
    // element and everything below it keep their old attributes.
    for (xml::Node child = element.firstChildElement(); child && i < entries.size();
         child = child.nextSiblingElement(), ++i) {
        child.setAttribute(kFiltered, entries[i].Shown ? QStringLiteral("1") : QStringLiteral("0"));
        writeShown(child, entries[i].Children);
    }
}

QString joined(const QString& folder, const QString& name)
{
    // An empty result stands for no usable path, whether the name was empty or SafeJoin gave
    // nothing; EnsureUserSectionFilterSettingsFile tests for it.
    if (name.isEmpty()) return {};
    return paths::SafeJoin(folder, name).value_or(QString());
}

} // namespace

QString GetUserSectionFilterSettingsFileName(const TOpenedApplication& Parse)
{
    return joined(GetConfigFileDir(), GetSectionFilterSettingsFileName(Parse));
}

QString GetDefaultSectionFilterSettingsFileName(const TOpenedApplication& Parse)
{
    return joined(GetSectionFilterSettingsDir(), GetSectionFilterSettingsFileName(Parse));
}

bool EnsureUserSectionFilterSettingsFile(const TOpenedApplication& Parse)
{
    const QString user = GetUserSectionFilterSettingsFileName(Parse);
    if (user.isEmpty()) return false;
    // An existing copy is left alone, since copying over it would lose the user's choices.
    if (QFileInfo(user).isFile()) return true;
    const QString program = GetDefaultSectionFilterSettingsFileName(Parse);
    if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
    try {
        CopyFileBuffered(program, user);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("The section filter settings file cannot be copied to the user's folder: ")
                 + QString::fromUtf8(e.what()));
    }
    // The answer comes from the disk, because a copy that threw was only logged and control still
    // arrives here.
    return QFileInfo(user).isFile();
}

bool ReadSectionFilterSettings(const QString& FileName, std::vector<TSectionFilterEntry>& Modules)
{
    // Cleared first, so a failed read leaves no entries from an earlier file.
    Modules.clear();
    xml::Document doc;
    if (!loadWithoutComments(FileName, doc)) return false;
    const xml::Node root = doc.documentElement();
    for (xml::Node child = root.firstChildElement(); child; child = child.nextSiblingElement())
        Modules.push_back(readEntry(child));
    return true;
}

QStringList ReadFilteredSectionNames(const QString& FileName)
{
    QStringList names;
    xml::Document doc;
    if (loadWithoutComments(FileName, doc)) collectHidden(doc.documentElement(), names);
    return names;
}

bool SaveSectionFilterSettings(const QString& FileName, const std::vector<TSectionFilterEntry>& Modules)
{
    // The file is loaded again because only the flags come from Modules: titles, tag names and
    // other attributes stay as the file has them.
    xml::Document doc;
    if (!loadWithoutComments(FileName, doc)) return false;
    writeShown(doc.documentElement(), Modules);
    if (!doc.save(FileName, true)) {
        WriteLog(QStringLiteral("The section filter settings file %1 cannot be written.").arg(FileName));
        return false;
    }
    return true;
}

bool LoadSectionFilterSettings(TTreeHost& Host, const TOpenedApplication& Parse)
{
    // Emptied before anything can fail, so hidden names from an earlier load do not linger.
    Host.FilteredSectionsNameList.clear();
    if (!EnsureUserSectionFilterSettingsFile(Parse)) {
        Host.ShowStatusText(
            LangText("msg.mainunit.no.filter.settings.file", "No section filter settings file was found."));
        return false;
    }
    Host.FilteredSectionsNameList = ReadFilteredSectionNames(GetUserSectionFilterSettingsFileName(Parse));
    return true;
}
