/*
 * Sets up a reader over either a fresh document it shares ownership of or an existing one it only
 * refers to, runs the folder read, and holds the per-file facts a walk reuses until its outermost
 * scope ends.
 */
#include "parsing/ApplicationReader.h"

#include "parsing/SequenceReadScope.h"

namespace {

// The stop flag of a reader that never stops early.
const std::atomic<bool> kNeverStop{false};

} // namespace

// Member declaration order matters: m_catalog is taken from `fresh` before m_owned moves it away,
// and m_document then refers to what m_owned holds.
TApplicationReader::TApplicationReader(std::shared_ptr<TOpenedApplication> fresh)
    : m_catalog(fresh->Catalog()), m_owned(std::move(fresh)), m_document(*m_owned), m_stop(&m_document.StopFlag()),
      ApplicationInfo(m_document.ApplicationInfo), BackboneInfoManager(m_document.BackboneInfoManager),
      SubmissionInfo(m_document.SubmissionInfo), UserSettings(m_catalog.UserSettings)
{ }

// m_owned stays empty here, so ReadApplication would answer null. Falling back to kNeverStop keeps
// m_stop non-null, as OpenStopped dereferences it unchecked.
TApplicationReader::TApplicationReader(TOpenedApplication& document, const std::atomic<bool>* stop,
                                       TWindowServing* serving)
    : m_catalog(document.Catalog()), m_document(document), m_stop(stop ? stop : &kNeverStop), m_serving(serving),
      m_servingThread(std::this_thread::get_id()), ApplicationInfo(document.ApplicationInfo),
      BackboneInfoManager(document.BackboneInfoManager), SubmissionInfo(document.SubmissionInfo),
      UserSettings(document.Catalog().UserSettings)
{ }

TApplicationReader::~TApplicationReader() { ClearDtdCache(); }

TWindowServing* TApplicationReader::Serving() const
{
    return std::this_thread::get_id() == m_servingThread ? m_serving : nullptr;
}

std::shared_ptr<TOpenedApplication> TApplicationReader::ReadApplication(const QString& Folder, TBackboneType Kind,
                                                                        const THandoffLocations* locations)
{
    if (locations) m_document.SetHandoffLocations(*locations);
    // Must be set before FillBackboneInfoList, which relies on the type.
    BackboneInfoManager->BackboneType = Kind;
    BackboneInfoManager->BackbonePath = Folder;
    FillBackboneInfoList(Folder);
    if (OpenStopped()) return nullptr;
    return m_owned;
}

void TApplicationReader::KeepContainerChecks(bool keep)
{
    if (keep) {
        // Two nested scopes count 1, 2, 1, 0; only the return to 0 clears, so an inner scope
        // cannot empty what the outer one still uses.
        ++m_containerChecksKept;
    } else if (--m_containerChecksKept == 0) {
        m_containerExists.clear();
        m_containerOwners.clear();
        m_leafFiles.clear();
        // Reset along with m_leafFiles, since a memo pointer kept past the clear could dangle.
        m_lastLeafFile = nullptr;
        m_lastLeafFileText.clear();
        m_lastSectionTitle = TLastSectionTitle();
        m_sectionOfHolder.clear();
    }
}
