#pragma once
// The navigation pane of a window over an application read from a folder, its sequence tree as
// the window builds it after an open: the application node and one lazily filled node per
// sequence. The tests of the sequence tree's fills start from it.

#include "parsing/ParseModule.h"
#include "support/StubNavigationHost.h"
#include "support/StubServices.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QHBoxLayout>
#include <QList>
#include <QWidget>

namespace testsupport {

struct SequenceTreeWindow {
    ScopedEnv appDir{"CORVANE_APP_DIR", SourceDir()};
    StubServices services;
    StubNavigationHost navigationHost;
    QWidget body;
    QHBoxLayout* layout = new QHBoxLayout(&body);
    TNavigationPane pane{services, navigationHost, &body, layout, nullptr};
    // The trees' state, which the pane owns.
    TTreeHost& host = pane.State();
    TestParse parse;
    TVirtualStringTree* tree = nullptr;
    TVirtualNode* appNode = nullptr;
    QList<TVirtualNode*> sequences;

    explicit SequenceTreeWindow(const QString& folder)
    {
        parse.ReadApplicationFolder(folder);
        services.hub.Replace(parse.Shared());
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
        layout->addWidget(new QWidget(&body), 1);
        pane.SetupTrees();
        tree = pane.SequenceTree();
        appNode = tree->AddChild(nullptr);
        appNode->Data.NodeType = ntApplication;
        appNode->Data.AppInfo = parse.ApplicationInfo;
        for (const QString& number : parse.GetAllSequences()) {
            TVirtualNode* seq = tree->AddChild(appNode);
            seq->Data.NodeType = ntSubmission;
            seq->Data.SubmInfo = parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
            AddLoadingNode(tree, seq);
            sequences << seq;
        }
    }
    // The application goes before its reader (and catalog) does.
    ~SequenceTreeWindow() { services.hub.Replace(nullptr); }
    SequenceTreeWindow(const SequenceTreeWindow&) = delete;
    SequenceTreeWindow& operator=(const SequenceTreeWindow&) = delete;

    // The window shown at `size` with the sequence page in front.
    void ShowSequencePage()
    {
        body.resize(900, 700);
        body.show();
        pane.ShowPage(TNavigationPane::pgSequences);
    }
};

} // namespace testsupport
