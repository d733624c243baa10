#pragma once
// Display texts of model values: the declarations are methods of the parser object
// (ParseModule.h); this header holds what they take besides the model.

#include <QString>
#include <QVariant>

// The display switches of the configuration that leaf captions follow.
struct TLeafCaptionFlags {
    bool ShowSequence = true;
    bool ShowSubmissionDate = true;
    bool ShowSubmissionType = true;
};

// True when nothing is left of `text` after removing leading and trailing blanks and control
// characters.
bool IsBlankText(const QString& text);
