// The English language file holds every text the program asks for: each key written in the
// program's sources, and for the dialogs translated from it, a caption and texts only for
// components the dialogs have.

#include "foundation/ConfigItem.h"
#include "foundation/LangModule.h"
#include "foundation/widgets/uConfig.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uSubmissionHistory.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "review/widgets/EditTask.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace language_file_test {
namespace {

QString EnglishFile() { return testsupport::SourceDir() + "/languages/language_en.xml"; }

// Every string literal of src/ that has the form of a common key, with the first file using it.
QMap<QString, QString> KeyLiteralsInSources()
{
    static const QRegularExpression key(QStringLiteral(R"re("((?:msg|str|ectd|log)(?:\.[A-Za-z0-9_-]+)+)")re"));
    QMap<QString, QString> keys;
    const QString root = testsupport::SourceDir() + "/src";
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString text = QString::fromUtf8(testsupport::ReadFile(file));
        for (auto m = key.globalMatch(text); m.hasNext();) {
            const QString k = m.next().captured(1);
            if (!keys.contains(k)) keys.insert(k, QDir(root).relativeFilePath(file));
        }
    }
    return keys;
}

} // namespace

TEST(LanguageFile, HoldsEveryKeyTheSourcesAskFor)
{
    TDmLang lang;
    lang.LoadLanguageFile(EnglishFile());
    ASSERT_FALSE(lang.Items().isEmpty());
    const QMap<QString, QString> keys = KeyLiteralsInSources();
    // The walk finds the keys the program is known to use.
    for (const char* known : {"str.view.all.sections", "str.turn.off.filter", "msg.open.exported.file", "ectd.atc"})
        EXPECT_TRUE(keys.contains(known)) << known;
    QStringList missing;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (lang.GetCommonStr(it.key()).trimmed().isEmpty()) missing << it.key() + " (" + it.value() + ")";
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys lack an English text:\n"
                                   << missing.join('\n').toStdString();
}

// The dialogs translated from their own categories: the category gives the caption, names only
// components the dialog has, and leaves every text it sets non-empty.
TEST(LanguageFile, DialogCategoriesNameTheirDialogsComponents)
{
    TDmLang lang;
    lang.LoadLanguageFile(EnglishFile());
    TConfigItem config;
    std::vector<std::pair<std::unique_ptr<QWidget>, QString>> dialogs;
    dialogs.emplace_back(std::make_unique<TFrmConfig>(config, nullptr, [](TConfigItem&) { return true; }), "Options");
    dialogs.emplace_back(std::make_unique<TFrmSubmissionHistory>(), "Revisions and Lifecycle Status");
    dialogs.emplace_back(std::make_unique<TFrmWait>(), "Please wait...");
    dialogs.emplace_back(std::make_unique<TFrmEditTask>(), "Edit Task");
    for (auto& [dialog, caption] : dialogs) {
        const QString category = dialog->objectName();
        SCOPED_TRACE(category.toStdString());
        EXPECT_EQ(lang.GetFormCaption(category), caption);
        int items = 0;
        for (const TLangStringItem& item : lang.Items()) {
            if (item.Category.compare(category, Qt::CaseInsensitive) != 0) continue;
            ++items;
            EXPECT_NE(dialog->findChild<QWidget*>(item.ComponentName), nullptr) << item.ComponentName.toStdString();
            EXPECT_FALSE(item.Value.trimmed().isEmpty()) << item.ComponentName.toStdString();
        }
        EXPECT_GT(items, 0);
        lang.ChangeFormDisplayStrings(dialog.get());
        EXPECT_EQ(dialog->windowTitle(), caption);
    }
}

// The captions the Options dialog shows in English are spelt right (their keys stay), and no
// English text carries one of the misspellings users met.
TEST(LanguageFile, OptionsCaptionsAndEnglishTextsAreSpeltRight)
{
    TDmLang lang;
    lang.LoadLanguageFile(EnglishFile());
    TConfigItem config;
    for (const bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "from the language file" : "built-in");
        TFrmConfig dialog(config, nullptr, [](TConfigItem&) { return true; });
        if (translated) lang.ChangeFormDisplayStrings(&dialog);
        const struct {
            const char* component;
            QString caption;
        } cases[] = {
            {"lbForExample", "Preview: Document Title"},
            {"cbShowEmptySections", "Display empty sections as placeholders when there are no documents under them"},
            {"rbOrderDefault", "Sort leaf elements by sponsor-defined order (Default)"},
            {"rbOrderbyFileName", "Sort leaf elements by file name"},
            {"rbOrderbyLeafTitle", "Sort leaf elements by leaf title"},
        };
        for (const auto& c : cases) {
            QWidget* w = dialog.findChild<QWidget*>(c.component);
            ASSERT_NE(w, nullptr) << c.component;
            const QVariant text = w->property("text");
            EXPECT_EQ(text.toString().trimmed(), c.caption) << c.component;
        }
    }
    static const QRegularExpression misspelt(
        QStringLiteral(R"(\b(priview|doucments?|leafs|occured|ingored|place holders)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const TLangStringItem& item : lang.Items())
        if (misspelt.match(item.Value).hasMatch())
            found << item.Category + "/" + item.ComponentName + ": " + item.Value;
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();

    // Nor do the captions written in the window and dialog sources.
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"]*)"\)|"([^"]*)"\))re"));
    static const QRegularExpression captionWords(QStringLiteral(R"(\b(priview|doucments?|leafs)\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QStringList inSources;
    for (const char* area : {"/src/shell", "/src/foundation/widgets", "/src/search"}) {
        QDirIterator it(testsupport::SourceDir() + area, {"*.cpp"}, QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString text = QString::fromUtf8(testsupport::ReadFile(file));
            for (auto m = literal.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                const QString caption = hit.captured(1).isNull() ? hit.captured(2) : hit.captured(1);
                if (captionWords.match(caption).hasMatch()) inSources << QFileInfo(file).fileName() + ": " + caption;
            }
        }
    }
    EXPECT_TRUE(inSources.isEmpty()) << inSources.join('\n').toStdString();
}

// A fresh profile over the shipped program folder: the help panel above the application list
// shows the shipped instructions.
class ShippedHelp : public testsupport::MainWindowFixture {
protected:
    ShippedHelp() { windowSize = {}; }
};

TEST_F(ShippedHelp, TheApplicationListPanelShowsItsInstructions)
{
    const QString docs = testsupport::SourceDir() + "/docs";
    for (const QString& f : testsupport::ListFilesRecursive(docs))
        ASSERT_TRUE(testsupport::WriteFile(app.filePath("docs/" + f), testsupport::ReadFile(docs + "/" + f)));
    auto w = startWindow();
    ASSERT_NE(Named<QTextBrowser>(*w, "WebBrowserApplist"), nullptr);
    EXPECT_TRUE(Named<QTextBrowser>(*w, "WebBrowserApplist")
                    ->source()
                    .toLocalFile()
                    .endsWith("/docs/en/help/applistinstructions.html"))
        << Named<QTextBrowser>(*w, "WebBrowserApplist")->source().toString().toStdString();
    EXPECT_TRUE(Named<QTextBrowser>(*w, "WebBrowserApplist")->toPlainText().contains("Viewing History"));
}

} // namespace language_file_test
