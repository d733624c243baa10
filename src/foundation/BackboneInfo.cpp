/*
 * Keeps the backbones of the open folder as a list of pointers that it never deletes, and carries
 * the run-wide values from one manager to another.
 */
#include "foundation/BackboneInfo.h"

// Copies field by field, so a new value that must last for the whole run has to be added here. The
// list, BackbonePath, BackboneType and the submission dates keep what this object had.
void TBackboneInfoManager::TakeRunValues(const TBackboneInfoManager& run)
{
    USBackboneTitleUrl = run.USBackboneTitleUrl;
    EUBackboneTitleUrl = run.EUBackboneTitleUrl;
    CABackboneTitleUrl = run.CABackboneTitleUrl;
    JPBackboneTitleUrl = run.JPBackboneTitleUrl;
    CHBackboneTitleURL = run.CHBackboneTitleURL;
    TWBackboneTitleURL = run.TWBackboneTitleURL;
    ZABackboneTitleURL = run.ZABackboneTitleURL;
    GCBackboneTitleURL = run.GCBackboneTitleURL;
    AUBackboneTitleURL = run.AUBackboneTitleURL;
    THBackboneTitleURL = run.THBackboneTitleURL;
    OnlineHelpURL = run.OnlineHelpURL;
    CurrentUserName = run.CurrentUserName;
    EctdNum = run.EctdNum;
    EctdSeqNum = run.EctdSeqNum;
    TesselWebServiceURL = run.TesselWebServiceURL;
    TesselECTDPath = run.TesselECTDPath;
    TesselECTDNum = run.TesselECTDNum;
    TesselEctdSeqNum = run.TesselEctdSeqNum;
    UserServiceServlet = run.UserServiceServlet;
}

// Appends without checking for null or duplicates, so a null from GetBackboneInfoByIndex can also
// be an entry that was added as null.
void TBackboneInfoManager::AddToBackboneInfoList(TBackboneInfo* BackboneInfo)
{
    BackboneInfoList.push_back(BackboneInfo);
}

void TBackboneInfoManager::ClearBackboneInfoList() { BackboneInfoList.clear(); }

TBackboneInfo* TBackboneInfoManager::GetBackboneInfoByIndex(int Index) const
{
    if (Index < 0 || Index >= GetBackboneInfoCount()) return nullptr;
    return BackboneInfoList[std::size_t(Index)];
}

int TBackboneInfoManager::GetBackboneInfoCount() const { return int(BackboneInfoList.size()); }
