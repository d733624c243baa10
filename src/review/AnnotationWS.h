#pragma once
// The annotation web service of the review server: SOAP 1.1, document/literal, an empty
// SOAPAction, over libcurl. IAnnotationWS is the proxy of the operations the program calls;
// each call is synchronous and has a connect and a total time-out.
//
// Failures raise: EHttpError for no connection, a time-out, an HTTP error or a reply that is no
// SOAP message; ESoapFault (an EHttpError) for a SOAP fault.

#include "common/Http.h"
#include "review/SoapEnvelope.h"

#include <QString>

#include <atomic>
#include <memory>

// The namespace the service's operations are declared in; the review server uses the same.
inline constexpr char kAnnotationWSNamespace[] = "http://ws.tessel.talvera.com/";

// The address used when none is given: the local machine, port 8888, "/Tessel/AnnotationWS".
QString DefaultAnnotationWSAddress();

class ESoapFault : public EHttpError {
public:
    ESoapFault(const QString& faultCode, const QString& faultString, int statusCode);
    QString FaultCode() const { return m_faultCode; }
    QString FaultString() const { return m_faultString; }

private:
    QString m_faultCode;
    QString m_faultString;
};

// Time-outs of the review calls; values below 1 ms count as 1 ms. 0: those of SetHttpTimeouts
// (its connect time-out and the total time-out of ordinary requests).
struct TReviewTimeouts {
    int ConnectMs = 0;
    int TotalMs = 0;
};
void SetReviewTimeouts(const TReviewTimeouts& timeouts);
TReviewTimeouts GetReviewTimeouts();

class IAnnotationWS {
public:
    explicit IAnnotationWS(const QString& address);
    virtual ~IAnnotationWS() = default;
    IAnnotationWS(const IAnnotationWS&) = delete;
    IAnnotationWS& operator=(const IAnnotationWS&) = delete;

    QString Address() const { return m_address; }

    // One operation: the text of the reply's "return" element ("" when it has none).
    virtual QString Call(const QString& operation, const TSoapParameters& parameters);

    QString loginWS(const QString& strUserName, const QString& strPassword);
    QString test();
    QString getAnnoFlagWS();
    QString getAllUsersWS();
    QString getAllReviewTaskUsersWS();
    QString getNotesByQueryWS(const QString& strObjAnnOnXML, const QString& userName);
    int saveNoteWS(const QString& strNoteXML);
    void deleteNoteWS(const QString& strNoteXML);
    QString getTaskByQueryWS(const QString& strObjAnnOnXML, const QString& userName);
    void saveTaskWS(const QString& strTaskXML);
    void deleteTaskWS(const QString& strTaskXML);
    QString getAllTaskCategoryWS();
    QString getAllTaskStatusesWS();
    QString getNoteIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime,
                                const QString& userName);
    QString getTaskIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime,
                                const QString& userName);
    QString getReviewStatusIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime);
    QString getSingleReviewStatus(const QString& strObjAnnOnXML);
    void updateReviewStatusWS(const QString& strReviewStatusXml);
    void updateReviewStatusListWS(const QString& strReviewStatusXml);
    QString getMyReviewStatusListWS(const QString& strUserName);
    int saveOrUpdateMyReviewStatusListWS(const QString& strReviewStatusList);
    int deleteMyReviewSatusListWS(const QString& strReviewStatusList);

private:
    int intResult(const QString& operation, const QString& text) const;
    QString m_address;
};

// A proxy bound to Addr, or to the default address when Addr is empty (no WSDL is used).
std::shared_ptr<IAnnotationWS> GetAnnotationWSProxy(const QString& Addr);

// For its lifetime, the review calls of the thread that made it end soon with EHttpError once
// *stop is set (a worker's stop flag: a window that goes does not wait for the server).
class TReviewCallStop {
public:
    explicit TReviewCallStop(const std::atomic<bool>* stop);
    ~TReviewCallStop();
    TReviewCallStop(const TReviewCallStop&) = delete;
    TReviewCallStop& operator=(const TReviewCallStop&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

// Shows the wait cursor for its lifetime when the program has a window system.
class TReviewWaitCursor {
public:
    TReviewWaitCursor();
    ~TReviewWaitCursor();
    TReviewWaitCursor(const TReviewWaitCursor&) = delete;
    TReviewWaitCursor& operator=(const TReviewWaitCursor&) = delete;

private:
    bool m_shown = false;
};
