// The node-title files and section-change histories shipped in system/, read through the parser
// object as the program reads them at start-up.

#include "foundation/Settings.h"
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
    EXPECT_EQ(renames, 16) << "4 Swiss (1.0.1 to 1.1), 11 US (2.01 to 3.3), 1 Canadian (1.0 to 2.2)";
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
