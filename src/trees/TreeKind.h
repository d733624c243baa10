#pragma once
// The trees of the navigation pane by kind. The controllers ask their hosts for a tree by its
// kind (their hosts' Tree), and the pane answers the tree of a kind (TNavigationPane::Tree).

enum TTreeKind { tkToc, tkSequences, tkFolders, tkStudyOutline, tkStudyCategory, tkNeeS };
