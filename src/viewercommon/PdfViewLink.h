#pragma once
// A link of a PDF page as PdfView reports it (no widgets: the document model makes them).

#include <QRectF>
#include <QString>

// One link of a page as the document describes it.
struct PdfLink {
    enum class Kind { Goto, GotoRemote, Launch, Uri, Action, JavaScript, Other };
    // The standard viewer actions of Kind::Action.
    enum class Action { None, FirstPage, PreviousPage, NextPage, LastPage, Back, Forward, Other };

    Kind kind = Kind::Other;
    // The kind as text: "goto", "gotor", "launch", "uri", "named", "javascript", "other".
    QString type;
    // Goto, GotoRemote, Launch: targetPath, ":" and the one-based target page (1 when unknown);
    // Uri: the address; others: empty.
    QString data;
    // GotoRemote, Launch: the file as written in the document.
    QString fileName;
    // GotoRemote, Launch: fileName resolved against the document's folder ("/" separators,
    // letter case matched on disk when the exact name is missing); Goto: the document itself.
    QString targetPath;
    QString parameters; // Launch: its parameters
    QString url; // Uri: the address
    int pageIndex = -1; // the page that holds the link
    int destPageIndex = -1; // Goto, GotoRemote: the target page; -1 when unknown (a named
        // destination of another file is only known once that file is open)
    QString destName; // Goto, GotoRemote: the named destination, when the link names one
    Action action = Action::None;
    QRectF area; // the active area on its page, in 0..1 of the page's width and height
    bool framed = true; // false when the document asks for no border around it
};

// Why a document could not be loaded.
enum class PdfLoadFailure { None, Unreadable, Damaged, NeedsPassword, WrongPassword, NoPages };
