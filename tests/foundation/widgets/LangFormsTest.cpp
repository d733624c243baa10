#include "foundation/LangModule.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(LangForms, TranslatesByObjectNameAndClass)
{
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("l.xml"), R"(<l>
 <category name="common"><s name="str.back">Back</s><s name="str.forward">Forward</s></category>
 <category name="FrmTest" caption="Translated">
  <i componentname="Label1" attrname="Caption">Label text</i>
  <i componentname="btnOpen" attrname="Caption">&amp;Open</i>
  <i componentname="btnOpen" attrname="Hint">Open a folder</i>
  <i componentname="cbKind" attrname="Strings">|||</i>
  <i componentname="cbOther" attrname="Strings">one|two</i>
  <i componentname="lvList" attrname="Strings">First|Second</i>
  <i componentname="tsPage" attrname="Caption">Page One</i>
  <i componentname="actExit" attrname="Caption">E&amp;xit</i>
 </category>
</l>)");
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("l.xml"));

    QDialog form;
    form.setObjectName("FrmTest");
    form.setWindowTitle("Design");
    auto* label = new QLabel("design", &form);
    label->setObjectName("Label1");
    auto* button = new QPushButton("design", &form);
    button->setObjectName("btnOpen");
    auto* combo = new QComboBox(&form);
    combo->setObjectName("cbKind");
    combo->addItems({"x", "y"});
    auto* other = new QComboBox(&form);
    other->setObjectName("cbOther");
    other->addItems({"old"});
    auto* list = new QTreeWidget(&form);
    list->setObjectName("lvList");
    list->setHeaderLabels({"a", "b", "c"});
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName("tsPage");
    tabs->addTab(page, "design");
    auto* action = new QAction("design", &form);
    action->setObjectName("actExit");
    auto* untouched = new QLabel("keep", &form);
    untouched->setObjectName("LabelNoEntry");

    lang.ChangeFormDisplayStrings(&form);

    EXPECT_EQ(form.windowTitle(), "Translated");
    EXPECT_EQ(label->text(), "Label text");
    EXPECT_EQ(button->text(), "&Open");
    EXPECT_EQ(button->toolTip(), "Open a folder");
    EXPECT_EQ(combo->count(), 2) << "separators only leave the items unchanged";
    EXPECT_EQ(other->itemText(0), "one");
    EXPECT_EQ(other->count(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "First");
    EXPECT_EQ(list->headerItem()->text(1), "Second");
    EXPECT_EQ(list->headerItem()->text(2), "c") << "only as many columns as pieces";
    EXPECT_EQ(tabs->tabText(0), "Page One");
    EXPECT_EQ(action->text(), "E&xit");
    EXPECT_EQ(untouched->text(), "keep");
}
