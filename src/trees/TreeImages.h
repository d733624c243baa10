#pragma once
// The pictures of the trees and lists, by the index the tree code uses for them.
//
// TreeImage: the tree image list shared by the table-of-contents trees, the sequence, activity,
// study, folder and NeeS views, the content tabs and the lists that show leaves (bookmarks,
// search results, checksum results, revisions): folders and sections, document kinds by file
// ending, lifecycle states (the index is the leaf's lifecycle status code), sequences, study
// files, regions, metadata, checksum results.
//
// NotesImage: the small review image list: review states (4 need attention, 5 QC pass,
// 8 regulatory approved) and the document kinds of the review lists (10 to 21).
//
// NotesPaneImage: the pictures of the notes tree of the notes and tasks pane: notes and replies,
// page and document-level nodes, the kinds of the item the notes belong to, and the document
// kinds 10 to 21 as in NotesImage.
//
// MenuImage: the pictures of the popup and menu items, by the index the menu code gives (0 a
// neutral item, 18 "Expand All", 23 properties and chronology, 46 need attention, 47 QC pass).
//
// ModuleImage: the pictures of the module filter buttons of the three tree tool bars: for module
// N (1-5), 3·(N−1) shows the module, 3·(N−1) + 1 hides it, 3·(N−1) + 2 shows part of it.
//
// Each returns a null icon for an index the list does not have. Icons are loaded once and
// cached; call from the main thread.

class QIcon;

QIcon TreeImage(int index);
QIcon NotesImage(int index);
QIcon NotesPaneImage(int index);
QIcon MenuImage(int index);
QIcon ModuleImage(int index);
