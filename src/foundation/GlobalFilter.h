#pragma once
// The filter set over the trees and the search: sequences, types, dates, modules, operations,
// countries and review states.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TGlobalFilter {
public:
    QStringList SubmissionTypeFilters;
    bool SubmissionTypeFilter = false;
    bool Module1Filter = false;
    bool Module2Filter = false;
    bool Module3Filter = false;
    bool Module4Filter = false;
    bool Module5Filter = false;
    bool OperationNewFilter = false;
    bool OperationAppendFilter = false;
    bool OperationReplaceFilter = false;
    bool OperationDeleteFilter = false;
    QString CountryFilterStr;
    bool CountryFilter = false;
    bool Filtered = false;
    bool FNotReviewed = false;
    bool FReviewNotes = false;
    bool FReviewTasks = false;
    bool FMine = false;
    QStringList SequenceFilters;
    bool SequenceFilter = false;
    bool SubmissionDateFilter = false;
    // A null date-time is an open end.
    QDateTime SubmDateFrom;
    QDateTime SubmDateTo;
};
