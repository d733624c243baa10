#pragma once
// The backbones: the record of one backbone file, and the backbones of the open folder with the
// values of the program run around them.

#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"

#include <QDateTime>
#include <QString>

#include <vector>

class TBackboneInfo : public TModelObject {
public:
    QString BackboneRootUrl;
    QString BackboneUrl;
    qint64 BackboneFileSize = 0;
    TInProcessType InProcessType = iptNormal;
    QString seqFolderName;
    QString SequenceNumDescInPrimary;
    QString PrimaryApplicationRoot;
};

// The backbones of the open folder and the values of the program run around them.
class TBackboneInfoManager {
public:
    TBackboneInfoManager() = default;

    QString BackbonePath;
    QString BackboneEncoding;
    // Nothing is open until the parser says otherwise.
    TBackboneType BackboneType = btNone;
    QString USBackboneTitleUrl;
    QString EUBackboneTitleUrl;
    QString CABackboneTitleUrl;
    QString JPBackboneTitleUrl;
    QString CHBackboneTitleURL;
    QString TWBackboneTitleURL;
    QString ZABackboneTitleURL;
    QString GCBackboneTitleURL;
    QString AUBackboneTitleURL;
    QString THBackboneTitleURL;
    TBackboneInfo* SingleBackboneInfo = nullptr;
    QString OnlineHelpURL;
    QString CurrentUserName;
    QString EctdNum;
    QString EctdSeqNum;
    QString TesselWebServiceURL;
    QString TesselECTDPath;
    QString TesselECTDNum;
    QString TesselEctdSeqNum;
    QString UserServiceServlet;
    QDateTime MinSubmissionDate;
    QDateTime MaxSubmissionDate;
    bool isCroatia = false;

    // Takes the values that stay the same for the whole run from `run`: the node-title file
    // paths and what the hand-off message set (review server, user, application number, help).
    void TakeRunValues(const TBackboneInfoManager& run);

    void AddToBackboneInfoList(TBackboneInfo* BackboneInfo);
    void ClearBackboneInfoList();
    // nullptr for an index outside the list.
    TBackboneInfo* GetBackboneInfoByIndex(int Index) const;
    int GetBackboneInfoCount() const;

private:
    std::vector<TBackboneInfo*> BackboneInfoList;
};
