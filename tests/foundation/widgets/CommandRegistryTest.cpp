// The command registry: which registrations it takes, where a registered command shows whatever
// the order of registering and laying out, and what becomes of an id whose action goes.

#include "foundation/widgets/CommandRegistry.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

QStringList Names(const QWidget& container)
{
    QStringList out;
    for (const QAction* a : container.actions()) out << a->objectName();
    return out;
}

QAction* Named(QObject* owner, const QString& name)
{
    auto* a = new QAction(name, owner);
    a->setObjectName(name);
    return a;
}

struct RegisterCase {
    const char* name;
    // Registered first, under "Taken".
    bool takenFirst;
    QString id;
    // The action offered: a new one, none, or the one registered under "Taken".
    enum { NewAction, NoAction, TakenAction } action;
    TCommandRegistry::TRegisterResult expected;
};

void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }

class CommandRegistryRegister : public ::testing::TestWithParam<RegisterCase> { };

} // namespace

TEST_P(CommandRegistryRegister, TakesOnlyANewActionUnderAFreeId)
{
    const RegisterCase& c = GetParam();
    QObject owner;
    TCommandRegistry registry;
    QAction* taken = Named(&owner, "taken");
    if (c.takenFirst) {
        ASSERT_EQ(registry.Register("Taken", taken), TCommandRegistry::crRegistered);
    }
    QAction* offered = c.action == RegisterCase::NewAction ? Named(&owner, "offered")
        : c.action == RegisterCase::TakenAction            ? taken
                                                           : nullptr;
    QSignalSpy refused(&registry, &TCommandRegistry::refused);

    EXPECT_EQ(registry.Register(c.id, offered), c.expected);

    const bool registered = c.expected == TCommandRegistry::crRegistered;
    EXPECT_EQ(refused.count(), registered ? 0 : 1);
    if (!registered) {
        EXPECT_EQ(refused.at(0).at(0).toString(), c.id);
    }
    // The first registration of an id keeps it.
    if (c.takenFirst) {
        EXPECT_EQ(registry.Action("Taken"), taken);
    }
    if (registered) {
        EXPECT_EQ(registry.Action(c.id), offered);
        EXPECT_EQ(registry.IdOf(offered), c.id);
    } else if (offered && offered != taken) {
        EXPECT_EQ(registry.IdOf(offered), QString());
    }
    QStringList ids;
    if (c.takenFirst) ids << "Taken";
    if (registered) ids << c.id;
    EXPECT_EQ(registry.Ids(), ids);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRegistryRegister,
    ::testing::Values(RegisterCase{"new_id", true, "Other", RegisterCase::NewAction, TCommandRegistry::crRegistered},
                      RegisterCase{"duplicate_id", true, "Taken", RegisterCase::NewAction, TCommandRegistry::crIdTaken},
                      RegisterCase{"same_action_again", true, "Taken", RegisterCase::TakenAction,
                                   TCommandRegistry::crIdTaken},
                      RegisterCase{"action_under_second_id", true, "Other", RegisterCase::TakenAction,
                                   TCommandRegistry::crActionTaken},
                      RegisterCase{"empty_id", false, "", RegisterCase::NewAction, TCommandRegistry::crEmptyId},
                      RegisterCase{"no_action", false, "Other", RegisterCase::NoAction, TCommandRegistry::crNoAction}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandRegistry, UnknownIdHasNoActionNorPlace)
{
    TCommandRegistry registry;
    QMenu menu;
    ASSERT_TRUE(registry.Place(&menu, {"A"}));
    EXPECT_EQ(registry.Action("A"), nullptr);
    EXPECT_EQ(registry.Action("B"), nullptr);
    EXPECT_EQ(registry.ContainerOf("A"), &menu);
    EXPECT_EQ(registry.ContainerOf("B"), nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
}

// Every order of registering the commands, before and after the layout, gives the layout's order.
TEST(CommandRegistry, CommandsShowInTheLayoutsOrderWhateverTheOrderTheyCameIn)
{
    const QStringList layout = {"A", "B", "C", "D"};
    QStringList order = layout;
    std::sort(order.begin(), order.end());
    do {
        for (int placedAfter = 0; placedAfter <= int(order.size()); ++placedAfter) {
            QObject owner;
            QMenu menu;
            TCommandRegistry registry;
            for (int i = 0; i < int(order.size()); ++i) {
                if (i == placedAfter) {
                    ASSERT_TRUE(registry.Place(&menu, layout));
                }
                registry.Register(order[i], Named(&owner, order[i]));
            }
            if (placedAfter == int(order.size())) {
                ASSERT_TRUE(registry.Place(&menu, layout));
            }
            EXPECT_EQ(Names(menu), layout) << order.join(',').toStdString() << " placed after " << placedAfter;
            EXPECT_EQ(registry.Ids(), order);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// Actions the container got elsewhere (a list the menu fills itself) stay after the command they
// followed; a command registered late goes next to its neighbours of the layout.
TEST(CommandRegistry, LateCommandGoesBesideItsNeighboursNotAfterForeignEntries)
{
    QObject owner;
    QMenu menu;
    TCommandRegistry registry;
    ASSERT_TRUE(registry.Place(&menu, {"A", "B", "C"}));
    registry.Register("A", Named(&owner, "A"));
    menu.addAction(Named(&owner, "foreign"));
    registry.Register("B", Named(&owner, "B"));
    EXPECT_EQ(Names(menu), QStringList({"A", "B", "foreign"}));
    registry.Register("C", Named(&owner, "C"));
    EXPECT_EQ(Names(menu), QStringList({"A", "B", "C", "foreign"}));
}

TEST(CommandRegistry, PlaceRefusesRepeatedOrPlacedIds)
{
    TCommandRegistry registry;
    QMenu first;
    QMenu second;
    EXPECT_FALSE(registry.Place(nullptr, {"A"}));
    EXPECT_FALSE(registry.Place(&first, {"A", "A"}));
    EXPECT_FALSE(registry.Place(&first, {"A", ""}));
    EXPECT_EQ(registry.ContainerOf("A"), nullptr);
    ASSERT_TRUE(registry.Place(&first, {"A"}));
    EXPECT_FALSE(registry.Place(&second, {"B", "A"}));
    EXPECT_EQ(registry.ContainerOf("A"), &first);
    EXPECT_EQ(registry.ContainerOf("B"), nullptr);
}

// A controller that goes takes its commands out of the menus and frees their ids; a new one
// takes the ids and the same places.
TEST(CommandRegistry, ActionsGoWithTheirControllerAndFreeTheirIds)
{
    QObject others;
    QMenu menu;
    TCommandRegistry registry;
    ASSERT_TRUE(registry.Place(&menu, {"A", "B", "C"}));
    registry.Register("A", Named(&others, "A"));
    registry.Register("C", Named(&others, "C"));
    auto controller = std::make_unique<QObject>();
    registry.Register("B", Named(controller.get(), "B"));
    ASSERT_EQ(Names(menu), QStringList({"A", "B", "C"}));

    controller.reset();
    EXPECT_EQ(registry.Action("B"), nullptr);
    EXPECT_EQ(registry.Ids(), QStringList({"A", "C"}));
    EXPECT_EQ(Names(menu), QStringList({"A", "C"}));

    auto next = std::make_unique<QObject>();
    EXPECT_EQ(registry.Register("B", Named(next.get(), "B2")), TCommandRegistry::crRegistered);
    EXPECT_EQ(Names(menu), QStringList({"A", "B2", "C"}));
}

// The registry owns no action: letting it go first leaves the commands where they are.
TEST(CommandRegistry, ActionsOutliveTheRegistry)
{
    QObject controller;
    QMenu menu;
    QAction* a = Named(&controller, "A");
    {
        TCommandRegistry registry;
        ASSERT_TRUE(registry.Place(&menu, {"A"}));
        registry.Register("A", a);
    }
    EXPECT_EQ(Names(menu), QStringList({"A"}));
    a->trigger();
    delete a;
    EXPECT_TRUE(menu.actions().isEmpty());
}

// Add makes the action a controller owns, named and captioned, and registers it; under a taken id
// the action is still made (its owner keeps it) but not registered, as Register refuses it.
TEST(CommandRegistry, AddMakesTheOwnersActionAndRegistersIt)
{
    auto controller = std::make_unique<QObject>();
    QMenu menu;
    TCommandRegistry registry;
    ASSERT_TRUE(registry.Place(&menu, {"Report.Studies"}));
    QSignalSpy refusals(&registry, &TCommandRegistry::refused);

    QAction* a = registry.Add(controller.get(), "Report.Studies", "Studies1", "&Studies...");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), controller.get());
    EXPECT_EQ(a->objectName(), "Studies1");
    EXPECT_EQ(a->text(), "&Studies...");
    EXPECT_EQ(registry.Action("Report.Studies"), a);
    EXPECT_EQ(Names(menu), QStringList({"Studies1"}));

    QAction* twin = registry.Add(controller.get(), "Report.Studies", "Studies2", "&Studies...");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->parent(), controller.get());
    EXPECT_EQ(registry.Action("Report.Studies"), a);
    EXPECT_EQ(refusals.count(), 1);

    controller.reset();
    EXPECT_EQ(registry.Action("Report.Studies"), nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
}
