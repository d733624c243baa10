/*
 * Turns nested lists of leaves into an in-memory application description, where a list's position
 * in the outer list alone decides its sequence's number and date.
 */
#pragma once
// Generated applications for lifecycle tests: one sequence per list of leaves, "0000", "0001", ...,
// a week apart.

#include "EctdGenerator.h"

#include <QDate>

namespace testsupport {

inline ectdgen::ApplicationDescription WeeklySequences(const QList<QList<ectdgen::LeafDescription>>& sequences,
                                                       const QString& region = QStringLiteral("us"),
                                                       const QString& version = QStringLiteral("3.3"))
{
    ectdgen::ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    for (int s = 0; s < sequences.size(); ++s) {
        ectdgen::SequenceDescription seq;
        // Padded with zeros to four digits, so index 12 becomes "0012".
        seq.number = QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
        // Index 5 falls 35 days after index 0, in ISO year-month-day form.
        seq.date = QDate(2024, 1, 1).addDays(7 * s).toString(Qt::ISODate);
        seq.leaves = sequences[s];
        app.sequences.append(seq);
    }
    return app;
}

} // namespace testsupport
