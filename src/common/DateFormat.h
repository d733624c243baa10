#pragma once
// Dates in the user's files keep their Delphi-style formats ("nn" = minutes, "mm" after "h" =
// minutes too); this is the one place that translates them.

#include <QDateTime>
#include <QString>

// Translates a Delphi format ("yyyy-mm-dd hh:nn:ss", "mm-dd-yyyy", "yyyymmdd") into a Qt one.
QString DelphiToQtDateFormat(const QString& delphiFormat);
QString FormatDelphiDateTime(const QDateTime& value, const QString& delphiFormat);

// The exchanged-date format: date "mm-dd-yyyy", time "hh:nn:ss". A date written with it comes out
// as "mm-dd-yyyy" and, unless the time is exactly midnight, a blank and "hh:nn:ss".
QString FormatMDYDateTime(const QDateTime& value);
QDateTime ParseMDYDateTime(const QString& text);
