#pragma once
// Applications that grow one dimension far beyond what real applications hold: thousands of
// equal sibling sections, long lifecycle chains, namespace declarations by the hundred thousand,
// a title of line breaks, a study tagging file whose references match nothing, DTDs that
// include themselves or list a huge choice. Each is a small valid application (written by the
// generator) with the grown part inserted into its XML files, so that a reader doing work that
// grows faster than the input shows it in the time of one open.

#include <QList>
#include <QString>

namespace ectdgen {

struct ScaleCase {
    QString name;
    QString description; // what grows, with `size` standing for the number
    int defaultSize = 0; // small enough for an open of a few seconds when the work is linear
    bool dtdCheck = false; // the case is about the DTD check: open with it on
    QString studyFile; // relative to the application folder: a study tagging file to read whole
};

// Every case, in a fixed order.
QList<ScaleCase> ScaleCases();

// Writes case `name` with `size` grown elements into `folder` (created). False with `error` when
// the case is unknown or a file cannot be written.
bool WriteScaleCase(const QString& name, int size, const QString& folder, QString* error = nullptr);

} // namespace ectdgen
