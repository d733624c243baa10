#include "foundation/DocumentHub.h"

#include "common/ProgramLog.h"
#include "foundation/OpenedApplication.h"

#include <utility>

TDocumentHub::TDocumentHub(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("DocumentHub")); }

TDocumentHub::~TDocumentHub()
{
    // The holders listening have gone first (they are made after the hub); what is left is let go.
    m_current.reset();
}

bool TDocumentHub::Replace(std::shared_ptr<TOpenedApplication> document)
{
    if (m_replacing) {
        WriteLog(QStringLiteral("The application shown was to be replaced while it was being replaced; refused."));
        return false;
    }
    struct Replacing {
        bool& flag;
        explicit Replacing(bool& f) : flag(f) { flag = true; }
        ~Replacing() { flag = false; }
    } replacing(m_replacing);
    emit aboutToReplace();
    // The old document goes here unless a holder keeps it.
    std::shared_ptr<TOpenedApplication> old = std::exchange(m_current, std::move(document));
    old.reset();
    emit replaced();
    return true;
}
