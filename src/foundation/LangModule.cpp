/*
 * Turns one XML language file into a flat list and answers texts from it by scanning for the first
 * match, so an earlier item wins over a later duplicate. A change of language settles the code
 * first, derives the file name from it, replaces the list and only then tells the listeners, who
 * therefore read the new texts. The free functions reach the list through the DmLang pointer and
 * give an empty text, the key or a fallback where it is null.
 */
#include "foundation/LangModule.h"

#include "foundation/EventPump.h"
#include "common/Folders.h"
#include "common/Paths.h"
#include "foundation/Xml.h"

#include <QFileInfo>

TDmLang* DmLang = nullptr;

QString LangText(const QString& key) { return DmLang ? DmLang->GetCommonStr(key) : QString(); }

QString LangText(const char* key) { return LangText(QString::fromLatin1(key)); }

QString LangText(const char* key, const char* fallback)
{
    const QString text = LangText(key);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString LangTextOrKey(const char* key) { return DmLang ? LangText(key) : QString::fromLatin1(key); }

QString FormatLangText(QString text, const QStringList& args)
{
    int from = 0;
    for (const QString& a : args) {
        const int at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, a);
        // Goes on behind the inserted argument, so a "%s" inside it is not taken for a marker: "%s
        // of %s" with "a%s" and "b" gives "a%s of b".
        from = at + int(a.size());
    }
    return text;
}

TDmLang::TDmLang(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("DmLang")); }

void TDmLang::SetLanguageFileSettings(const QString& folderName, const QString& fileNamePattern,
                                      const QString& commonCategory)
{
    m_folderName = folderName;
    m_fileNamePattern = fileNamePattern;
    m_commonCategory = commonCategory;
}

QString TDmLang::GetLangFileName() const
{
    // A copy is filled in, so the pattern keeps its marker for the next language;
    // "language_%s.xml" with "en" gives "language_en.xml".
    QString name = m_fileNamePattern;
    name.replace(QStringLiteral("%s"), ApplicationLanguage);
    return GetAppDir() + paths::ToDiskPath(m_folderName) + name;
}

void TDmLang::ChangeApplicationLanguage(const QString& strLang)
{
    if (!strLang.isEmpty()) ApplicationLanguage = strLang;
    LoadLanguageFile(GetLangFileName());
    emit languageChanged();
    PumpEventsNow();
}

void TDmLang::LoadLanguageFile(const QString& fileName)
{
    // Emptied before any check, so a missing or unreadable file leaves no texts of the previous
    // language behind.
    LangStringItems.clear();
    const QString path = paths::ResolveCaseInsensitive(fileName);
    if (!QFileInfo::exists(path)) return;
    xml::Document doc;
    if (!doc.load(path)) return;
    for (xml::Node cat = doc.documentElement().firstChildElement(QStringLiteral("category")); cat;
         cat = cat.nextSiblingElement(QStringLiteral("category"))) {
        if (!cat.hasAttribute(QStringLiteral("name"))) continue;
        const QString category = cat.attribute(QStringLiteral("name"));
        if (category == m_commonCategory) {
            for (const xml::Node& item : cat.childElements()) {
                if (!item.hasAttribute(QStringLiteral("name"))) continue;
                // The key goes into AttrName, the field GetCommonStr compares; caption and
                // component stay empty.
                LangStringItems.append(
                    {category, QString(), QString(), item.attribute(QStringLiteral("name")), item.text()});
            }
        } else {
            const QString caption = cat.attribute(QStringLiteral("caption"));
            for (const xml::Node& item : cat.childElements()) {
                if (!item.hasAttribute(QStringLiteral("componentname"))) continue;
                LangStringItems.append({category, caption, item.attribute(QStringLiteral("componentname")),
                                        item.attribute(QStringLiteral("attrname")), item.text()});
            }
        }
    }
}

QString TDmLang::GetCommonStr(const QString& strName) const
{
    for (const TLangStringItem& it : LangStringItems)
        if (it.Category == m_commonCategory && it.AttrName == strName) return it.Value;
    return QString();
}

QString TDmLang::GetFormCaption(const QString& category) const
{
    // The caption is stored with each item, so the first item of the category has it; a category
    // that yielded no items has no caption to find.
    for (const TLangStringItem& it : LangStringItems)
        if (it.Category.compare(category, Qt::CaseInsensitive) == 0) return it.FormCaption;
    return QString();
}

QString TDmLang::GetFormStr(const QString& category, const QString& componentName, const QString& attrName) const
{
    for (const TLangStringItem& it : LangStringItems) {
        if (it.Category.compare(category, Qt::CaseInsensitive) == 0
            && it.ComponentName.compare(componentName, Qt::CaseInsensitive) == 0
            && it.AttrName.compare(attrName, Qt::CaseInsensitive) == 0)
            return it.Value;
    }
    return QString();
}
