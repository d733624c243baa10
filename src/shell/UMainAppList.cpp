// The main window's hooks for the application list pane with its discovery, "Add Sequence..."
// and the bookmark and print-list entries.

#include "documents/DocumentTabs.h"
#include "common/Folders.h"
#include "shell/AddSequence.h"
#include "shell/UMainTreeHost.h"
#include "shell/AppListPane.h"
#include "shell/DocumentInfo.h"
#include "shell/OpenFolder.h"
#include "shell/UMain.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include <utility>

// Needs CreateMenus and CreateControls to have run: they make m_openFolder, the document tabs,
// AppListControl and DocumentInfoControl, and Qt makes no connection with a null object.
void TFrmMain::CreateAppListControl()
{
    connect(AppListControl, &TAppListPane::openFolderRequested, this,
            [this](const QString& folder) { OpenApplicationOrSequence(folder); });
    connect(m_openFolder, &TOpenFolder::applicationOpened, AppListControl,
            [this](const QString& folder) { AppListControl->RecordApplicationOpened(folder); });
    connect(AppListControl, &TAppListPane::listAreaRequested, this, [this] { ShowAppList(); });

    auto* addSequenceHost = new TMainAddSequenceHost(Parts(), BrokenSubmissionsInfoList, this);
    AddSequenceControl = new TAddSequence(*this, *addSequenceHost, this);
    // The control takes the host by reference, so the host is made first, without a parent, and
    // then becomes the control's child, to be deleted with it.
    addSequenceHost->setParent(AddSequenceControl);
    // The signal carries just the item, so the tree it belongs to is looked up from its row when
    // the signal arrives.
    connect(&Documents(), &TDocumentTabs::addToBookmarksRequested, DocumentInfoControl,
            [this](PItemNodeInfo item) { DocumentInfoControl->AddToOfflineList(item, Documents().RowOf(item).Tree); });
    connect(&Documents(), &TDocumentTabs::activeDocumentShown, DocumentInfoControl,
            [this](PItemNodeInfo item) { DocumentInfoControl->ShowDocumentTopLine(item); });
}
