#pragma once
// Small common functions over the open application.

#include "foundation/DefineUnit.h"

#include <QString>
#include <QStringList>

// Language text of a checksum verification status; "" for any other value.
QString GetVerifyStatusText(TChecksumVerifyStatus Status);
// Sequence numbers of the open application in model order; for a single sequence only its own.
void FillSequenceNumberList(QStringList& List);
// Submission types of the open application, each once (ignoring case); for a single sequence
// its one type.
void FillSubmissionTypeList(QStringList& List);
