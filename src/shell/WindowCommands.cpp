#include "shell/WindowCommands.h"

#include "foundation/widgets/CommandRegistry.h"
#include "viewercommon/StandardKeys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QStyle>

TWindowCommands::TWindowCommands(TCommandRegistry& Commands, TWindowCommandsHost& Host, QObject* Parent)
    : QObject(Parent), m_host(Host)
{
    setObjectName(QStringLiteral("WindowCommands"));
    const auto add = [this, &Commands](const char* id, const char* name, const QString& caption) {
        return Commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption);
    };
    QAction* exit = add("File.Exit", "ExitX1", QStringLiteral("E&xit"));
    exit->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    exit->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(exit, &QAction::triggered, this, [this] { m_host.CloseWindow(); });

    // The two views are radio items; the switch command goes to the other one.
    m_current = add("View.CurrentView", "CurrentView1", QStringLiteral("C&urrent View"));
    m_current->setCheckable(true);
    m_current->setChecked(true);
    m_cumulative = add("View.CumulativeView", "CumulativeView1", QStringLiteral("Cu&mulative View"));
    m_cumulative->setCheckable(true);
    auto* views = new QActionGroup(this);
    views->setExclusive(true);
    views->addAction(m_current);
    views->addAction(m_cumulative);
    connect(m_current, &QAction::triggered, this, [this] { m_host.SwitchTocViewType(vtCurrentView); });
    connect(m_cumulative, &QAction::triggered, this, [this] { m_host.SwitchTocViewType(vtCumulativeView); });
    m_switch = add("View.SwitchView", "SwitchView1", QStringLiteral("S&witch to Cumulative View"));
    connect(m_switch, &QAction::triggered, this, [this] { SwitchViewClick(); });

    connect(add("View.Filters", "Filters1", QStringLiteral("&Filters")), &QAction::triggered, this,
            [this] { m_host.ShowFilterSettings(); });
    // Offered by no view yet: the window keeps it hidden.
    add("View.GroupByRelatedSequence", "GroupByRelatedSequence2", QStringLiteral("&Group by Related Sequence"));
}

void TWindowCommands::ShowViewType(TTOCViewType Type, const QString& SwitchCaption)
{
    const bool current = Type == vtCurrentView;
    m_current->setChecked(current);
    m_cumulative->setChecked(!current);
    m_switch->setText(SwitchCaption);
}

void TWindowCommands::SwitchViewClick()
{
    m_host.SwitchTocViewType(m_host.TocViewType() != vtCurrentView ? vtCurrentView : vtCumulativeView);
}
