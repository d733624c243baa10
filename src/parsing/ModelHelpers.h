#pragma once
// Small common functions over the application of a document.

#include "foundation/ModelEnums.h"

#include <QString>
#include <QStringList>

// Language text of a checksum verification status; "" for any other value.
QString GetVerifyStatusText(TChecksumVerifyStatus Status);
class TOpenedApplication;

// Sequence numbers of the document's application in model order; for a single sequence only its
// own.
void FillSequenceNumberList(const TOpenedApplication& Doc, QStringList& List);
// Submission types of the document's application, each once (ignoring case); for a single
// sequence its one type.
void FillSubmissionTypeList(const TOpenedApplication& Doc, QStringList& List);
