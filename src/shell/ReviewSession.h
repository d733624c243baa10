#pragma once
// The review session: the addresses of the review server, the logged-in user and the review
// status lists. The main window creates it at start and frees it at exit. Until the review
// client is part of the program nobody logs in, so the session stays without a user.

#include <QObject>
#include <QString>
#include <QStringList>

class TUser;

class TTesselGlobal : public QObject {
    Q_OBJECT
public:
    explicit TTesselGlobal(QObject* parent = nullptr) : QObject(parent)
    {
        setObjectName(QStringLiteral("TesselGlobalInstance"));
    }

    QString TesselWebServiceURL;
    TUser* GlobalUser = nullptr;
    QStringList ReviewStatusItems;
    QStringList ReviewStatusItemsSeqV;
    QStringList ReviewStatusItemsRAV;
    QStringList ReviewStatusItemsStudy;

    bool IsLoggedIn() const { return GlobalUser != nullptr; }
};

extern TTesselGlobal* TesselGlobalInstance;
