#pragma once
// The display text of a tree item and, for a document, its location: what the notes, tasks and
// bookmarks name an item by.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"

#include <QString>

class TOpenedApplication;

struct TDisplayTextContext {
    TTOCViewType ViewType = vtCurrentView; // the table of contents' view
    QString CountryFilter; // the country filter text of EU and Swiss applications; "" for none
    bool HandOff = false; // documents are named by their server address
    const TOpenedApplication* Document = nullptr; // the application the item belongs to
};

// True when the item is a document (then `LinkString` holds its location).
bool GetDisplayText(const TItemNodeInfo* ItemNodeInfo, QString& DisplayText, QString& LinkString,
                    const TDisplayTextContext& Context = {});

// A path as the user reads it on this system: "/" between folders, whatever separators the
// stored form has (stored paths and what is sent to servers keep their own form).
QString PathAsShown(QString path);
