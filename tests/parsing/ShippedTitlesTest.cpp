// The node-title files and section-change histories shipped in system/, read through the parser
// object as the program reads them at start-up.

#include "foundation/Settings.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

// "1.3.1" for "m1-3-1-spc-label-pl"; empty for an element name without a section number.
QString numberOfElement(const QString& name)
{
    static const QRegularExpression numbered("^m1((?:-\\d+)+)(?:-|$)");
    const QRegularExpressionMatch m = numbered.match(name);
    return m.hasMatch() ? QStringLiteral("1") + m.captured(1).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
}

// "1.3.1" for "1.3.1 SPC, Labelling and Package Leaflet".
QString numberOfTitle(const QString& title)
{
    static const QRegularExpression numbered("^(1(?:\\.\\d+)*) ");
    const QRegularExpressionMatch m = numbered.match(title);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The module-1 section elements a DTD declares, in declaration order.
QStringList module1SectionsOfDtd(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression declared("<!ELEMENT\\s+(m1-[^\\s(]+)");
    QStringList names;
    for (auto it = declared.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();) names << it.next().captured(1);
    return names;
}

void collectElements(const xml::Node& node, const QString& name, QList<xml::Node>& out)
{
    for (const xml::Node& child : node.childElements()) {
        if (child.name() == name) out << child;
        collectElements(child, name, out);
    }
}

// Section number -> title as the GCC module-1 stylesheet shows module 1: table rows of a number
// cell and a title cell (each an h3 or h4), and the headers ("1.3.1 SPC") of the table of
// product-information documents.
QMap<QString, QString> gccStylesheetTitles(const QString& path)
{
    xml::Document xsl;
    if (!xsl.load(path)) return {};
    QMap<QString, QString> titles;
    for (const xml::Node& t : xsl.documentElement().childElements("xsl:template")) {
        QList<xml::Node> rows, headers;
        collectElements(t, "tr", rows);
        collectElements(t, "th", headers);
        for (const xml::Node& row : rows) {
            const QList<xml::Node> cells = row.childElements("td");
            if (cells.size() != 2) continue;
            const QString number = cells[0].firstChildElement().text().simplified();
            const QString title = cells[1].firstChildElement().text().simplified();
            if (!numberOfTitle(number + " x").isEmpty() && !title.isEmpty()) titles.insert(number, title);
        }
        static const QRegularExpression numbered("^(1(?:\\.\\d+)+) (.+)$");
        for (const xml::Node& h : headers) {
            const QRegularExpressionMatch m = numbered.match(h.text().simplified());
            if (m.hasMatch()) titles.insert(m.captured(1), m.captured(2));
        }
    }
    return titles;
}

} // namespace

class ShippedTitlesTest : public ::testing::Test {
protected:
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    std::unique_ptr<TDmParse> p = std::make_unique<TDmParse>();
};

// Each EU module-1 DTD shipped with the program declares its sections; every one of them has a
// title, numbered as the element is. The counts are those of the published DTDs (version 2.0
// drops the product-information-management section 1.3.1 of versions 1.3 and 1.4).
TEST_F(ShippedTitlesTest, EveryEuModule1SectionOfEachShippedDtdHasItsTitle)
{
    const struct {
        const char* folder;
        int sections;
    } dtds[] = {{"eu-1.3", 34}, {"eu-1.4", 34}, {"eu-2.0", 33}};
    for (const auto& d : dtds) {
        SCOPED_TRACE(d.folder);
        const QStringList sections =
            module1SectionsOfDtd(testsupport::SourceDir() + "/system/DTDFile/" + d.folder + "/eu-regional.dtd");
        EXPECT_EQ(sections.size(), d.sections);
        for (const QString& s : sections) {
            const QString title = p->GetTitleFromTitleList(s, "eu", false);
            EXPECT_NE(title, s) << s.toStdString() << " has no title";
            // The module element itself is module 1; the unnumbered sections carry no number.
            const QString number = s == "m1-eu" ? QStringLiteral("1") : numberOfElement(s);
            EXPECT_EQ(numberOfTitle(title), number) << s.toStdString() << ": " << title.toStdString();
        }
    }
}

// The GCC module-1 DTD shipped with the program (system/DTDFile/gc-1.1, the copy generated
// applications carry in util/dtd): the title list holds its sections in its order, each numbered
// as the element is and worded as the GCC stylesheet shows it. The 1.0 names of the two sections
// DTD 1.1 renamed stand next to their newer names.
TEST_F(ShippedTitlesTest, EveryGccModule1SectionHasTheStylesheetsTitleInDtdOrder)
{
    const QString dir = testsupport::SourceDir() + "/system/DTDFile/";
    const QStringList sections = module1SectionsOfDtd(dir + "gc-1.1/gc-regional.dtd");
    EXPECT_EQ(sections.size(), 35);
    const QMap<QString, QString> published = gccStylesheetTitles(dir + "gc-regional.xsl");
    EXPECT_EQ(published.size(), 33) << "every numbered section of module 1";

    QStringList older;
    for (const TeCTDSpec* c : p->UserSettings->GCeCTDSpecUniqueList) older << c->preVerSpecName;
    EXPECT_EQ(older, (QStringList{"m1-7-5-alcohol-free", "m1-7-6-pork-free"}));

    const StringList* titles = p->TitleListOf("gc");
    ASSERT_NE(titles, nullptr);
    QStringList listed;
    for (int i = 0; i < titles->count(); ++i) {
        const QString name = titles->nameAt(i);
        if (name.startsWith("m1-") && name != "m1-administrative-information-and-prescribing-information"
            && !older.contains(name))
            listed << name;
    }
    EXPECT_EQ(listed, sections) << "the DTD's sections in its order, and no other";

    for (const QString& s : sections) {
        const QString title = p->GetTitleFromTitleList(s, "gc", false);
        const QString number = numberOfElement(s);
        EXPECT_EQ(numberOfTitle(title), s == "m1-gc" ? QStringLiteral("1") : number)
            << s.toStdString() << ": " << title.toStdString();
        if (!number.isEmpty()) {
            EXPECT_EQ(title, number + " " + published.value(number)) << s.toStdString();
        }
    }
    for (const QString& s : older) {
        const int at = titles->indexOfName(s);
        ASSERT_GT(at, 0) << s.toStdString();
        EXPECT_EQ(numberOfTitle(titles->valueFromIndex(at)), numberOfTitle(titles->valueFromIndex(at - 1)))
            << s.toStdString() << " stands after its newer name";
    }
}

// Sections with their published titles, one or more per region.
TEST_F(ShippedTitlesTest, KnownSectionsShowTheirPublishedTitles)
{
    const struct {
        const char* region;
        const char* element;
        const char* title;
    } cases[] = {
        {"us", "m1-2-cover-letters", "1.2 Cover letters"},
        {"us", "m1-14-labeling", "1.14 Labeling"},
        {"us", "m1-3-5-3-exclusivity-claim", "1.3.5.3 Exclusivity claim"},
        {"us", "m1-16-risk-management-plan", "1.16 Risk management plans"},
        {"eu", "m1-0-cover", "1.0 Cover Letter"},
        {"eu", "m1-3-1-spc-label-pl", "1.3.1 SPC, Labelling and Package Leaflet"},
        {"eu", "m1-8-2-risk-management-system", "1.8.2 Risk-management System"},
        {"eu", "m1-10-paediatrics", "1.10 Information relating to Paediatrics"},
        {"ca", "m1-0-1-cover-letter", "1.0.1 Cover Letter"},
        {"ch", "m1-4-1-quality", "1.4.1 Quality"},
        {"ch", "m1-6-2-gmo", "1.6.2 GMO"},
        {"gc", "m1-5-environrisk", "1.5 Environmental Risk Assessment"},
        {"gc", "m1-6-2-risk-management-system", "1.6.2 Risk-management Plan"},
        {"gc", "m1-7-5-alcohol-content", "1.7.5 Alcohol-content declaration"},
        {"gc", "m1-7-10-letter-access-dmf", "1.7.10 Letter of access or acknowledgment to DMF"},
        {"gc", "m1-9-responses", "1.9 Responses to Questions"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->GetTitleFromTitleList(c.element, c.region, false), c.title) << c.region << " " << c.element;
}

// Every renamed section of a region's history has a title under both names, with the same section
// number: the merged view shows an older sequence's section under its newer name and place.
TEST_F(ShippedTitlesTest, EveryRenamedSectionKeepsItsNumberAndHasBothTitles)
{
    const TSettings& s = *p->UserSettings;
    const struct {
        const char* region;
        const QList<TeCTDSpec*>& changes;
    } histories[] = {
        {"ca", s.CAeCTDSpecUniqueList}, {"au", s.AUeCTDSpecUniqueList}, {"gc", s.GCeCTDSpecUniqueList},
        {"za", s.ZAeCTDSpecUniqueList}, {"th", s.THeCTDSpecUniqueList}, {"eu", s.EUeCTDSpecUniqueList},
        {"us", s.USeCTDSpecUniqueList}, {"ch", s.CHeCTDSpecUniqueList},
    };
    int renames = 0;
    for (const auto& h : histories) {
        StringList* titles = p->TitleListOf(h.region);
        ASSERT_NE(titles, nullptr);
        for (const TeCTDSpec* c : h.changes) {
            ++renames;
            const QString older = titles->value(c->preVerSpecName);
            const QString newer = titles->value(c->currVerSpecName);
            EXPECT_FALSE(older.isEmpty()) << h.region << " " << c->preVerSpecName.toStdString();
            EXPECT_FALSE(newer.isEmpty()) << h.region << " " << c->currVerSpecName.toStdString();
            EXPECT_EQ(numberOfTitle(older), numberOfTitle(newer)) << h.region << " " << c->preVerSpecName.toStdString();
        }
    }
    EXPECT_EQ(renames, 18)
        << "4 Swiss (1.0.1 to 1.1), 11 US (2.01 to 3.3), 1 Canadian (1.0 to 2.2), 2 GCC (1.0 to 1.1)";
}

// The merge places sections by their position in the title list: numbered module-1 sections come
// in the order of their numbers. Canada's list interleaves two versions whose sections moved to
// other numbers, and is left out.
TEST_F(ShippedTitlesTest, NumberedModule1SectionsComeInPublishedOrder)
{
    for (const char* region : {"us", "eu", "jp", "au", "ch", "tw", "za", "gc", "th"}) {
        const StringList* titles = p->TitleListOf(region);
        ASSERT_NE(titles, nullptr);
        QList<int> previous;
        QString previousName;
        int numbered = 0;
        for (int i = 0; i < titles->count(); ++i) {
            const QString name = titles->nameAt(i);
            const QString number = numberOfTitle(titles->valueFromIndex(i));
            if (!name.startsWith("m1-") || number.count('.') == 0) continue;
            ++numbered;
            QList<int> parts;
            for (const QString& n : number.split('.')) parts << n.toInt();
            EXPECT_FALSE(parts < previous)
                << region << ": " << name.toStdString() << " after " << previousName.toStdString();
            previous = parts;
            previousName = name;
        }
        EXPECT_GT(numbered, 2) << region;
    }
}
