#pragma once
// The user-interface texts: one XML language file per language, loaded into a flat list of items
// and looked up by key (common texts) or by form, component and property.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

struct TLangStringItem {
    QString Category;
    QString FormCaption;
    QString ComponentName;
    QString AttrName;
    QString Value;
};

class TDmLang : public QObject {
    Q_OBJECT
public:
    explicit TDmLang(QObject* parent = nullptr);

    QString ApplicationLanguage = QStringLiteral("en");

    // Where language files live: program folder + folder + pattern formatted with the language
    // code. The program settings provide these; the defaults are the shipped ones.
    void SetLanguageFileSettings(const QString& folderName, const QString& fileNamePattern,
                                 const QString& commonCategory);
    QString GetLangFileName() const;

    // An empty code reloads the current language.
    void ChangeApplicationLanguage(const QString& strLang);
    // Reloads the items from a file (an absent file leaves the list empty).
    void LoadLanguageFile(const QString& fileName);

    QString GetCommonStr(const QString& strName) const; // exact key
    QString GetFormCaption(const QString& category) const; // ignores case
    QString GetFormStr(const QString& category, const QString& componentName,
                       const QString& attrName) const; // ignores case

    // Translates a form or frame: caption and its components' captions, hints, texts and list
    // texts, by object name. Defined in the widgets library.
    void ChangeFormDisplayStrings(QWidget* form) const;

    const QList<TLangStringItem>& Items() const { return LangStringItems; }

signals:
    // Emitted after a language change; country names are language texts, so filters holding
    // them must be emptied.
    void languageChanged();

private:
    QList<TLangStringItem> LangStringItems;
    QString m_folderName = QStringLiteral("languages\\");
    QString m_fileNamePattern = QStringLiteral("language_%s.xml");
    QString m_commonCategory = QStringLiteral("common");
};

extern TDmLang* DmLang;

// The common text of the loaded language; empty when no language is loaded or the key is unknown.
QString LangText(const QString& key);
QString LangText(const char* key);
// The common text, or `fallback` when it is empty.
QString LangText(const char* key, const char* fallback);
// The common text of the loaded language; the key itself when no language object exists.
QString LangTextOrKey(const char* key);
// Replaces the "%s" markers of a text in order, one argument each; markers beyond the
// arguments stay.
QString FormatLangText(QString text, const QStringList& args);
