#pragma once
// The hand-off message of server hand-off mode and the hand-off cache configuration.
//
// A submission server starts the program with a hand-off message: an XML text listing the
// server's callback functions ("./callbackfunctions/fn" elements). THandshakeMsg reads it into one
// object per callback and hands the values the rest of the program needs to the parser object
// (THandshakeTarget). TCacheConfig reads and updates "CacheConfig.xml": where downloaded packages
// are cached and which versions of them are there.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace xml {
class Node;
}
class TBackboneInfoManager;

// How a callback is to be reached. Only ptWWW callbacks are acted on.
enum TProtocolType { ptWWW, ptDatabase, ptExcel, ptNone };

// Base of every callback function: one "fn" element of the message.
class TFnCallback {
public:
    virtual ~TFnCallback() = default;

    // The "callback-encoding" attribute; read and not used further.
    QString CallbackEncoding;
    // From the "protocoltype" attribute ("www", "database", "excel", any case); a missing or
    // other value leaves ptExcel.
    TProtocolType ProtocolType = ptExcel;
    // The callback address with its placeholders (name + "={" + position + "}").
    QString CallbackFnURL;
    // The parameter names in placeholder order.
    QStringList CallbackParamList;

    // Reads encoding, protocol type, address (text of the first "callback-fn", trimmed) and the
    // "callback-parameters/param-order" names. A null element reads nothing. Subclasses read
    // their own parameters after this.
    virtual void ReadXMLNode(const xml::Node& aXMLNode);

    // The text of CallbackFnURL between "jsessionid=" and the next "?" (exact case); empty when
    // the key is missing or no "?" follows it.
    QString GetSessionID() const;

    // The address with parameter i (from 1) filled: name + "={" + i + "}" (exact case, every
    // occurrence) becomes name + "=" + value. Only when there are exactly as many values as
    // names (at least one); otherwise the address unchanged. Values are inserted unencoded.
    QString FormatCallbackFnURL(const QStringList& ParamValueList) const;
};

// "get-toc": the table-of-contents package.
class TFnGetToC : public TFnCallback {
public:
    QString ToCVersion;
    QString ToCType;
    // "application-number" with every ";" turned into "\" and one trailing "\" removed.
    QString ToCZipFileName;
    void ReadXMLNode(const xml::Node& aXMLNode) override;
};

// "get-stf": the study-tagging-file package.
class TFnGetSTF : public TFnCallback {
public:
    QString STFVersion;
    QString STFType;
    // "application-number" with every ";" turned into "\" (a trailing "\" stays).
    QString STFZipFileName;
    void ReadXMLNode(const xml::Node& aXMLNode) override;
};

// Callbacks that are filled with a list of values.
class TFnCallbackWithValues : public TFnCallback {
public:
    const QStringList& GetParamValueList() const { return ParamValueList; }
    // Appends one value.
    virtual void SetParamsValue(const QString& aParamValue) { ParamValueList.append(aParamValue); }

protected:
    QStringList ParamValueList;
};

class TFnGetAppList : public TFnCallbackWithValues { };
class TFnGetDocument : public TFnCallbackWithValues { };
class TFnGetChronologyByApp : public TFnCallbackWithValues { };

// "getfulltextsearch": a search has exactly one value.
class TFnGetFullTextSearch : public TFnCallbackWithValues {
public:
    // Empties the list first.
    void SetParamsValue(const QString& aParamValue) override;
};

// "keep-alive": only the first "param" counts; named "timeout", its text in seconds (300 when it
// is no number) gives Timeout in milliseconds; otherwise Timeout stays 0.
class TFnKeepAlive : public TFnCallback {
public:
    int Timeout = 0;
    void ReadXMLNode(const xml::Node& aXMLNode) override;
};

// "get-tessel-webservice": the review web service; eCTDPath from a first "param" "ectd-path".
class TFnTesselWebService : public TFnCallback {
public:
    QString WebServiceURL;
    QString eCTDPath;
    void ReadXMLNode(const xml::Node& aXMLNode) override;
};

// "get-user-servlet": the review user servlet; CurrentUserName from a first "param"
// "current-user".
class TFnUserServlet : public TFnCallback {
public:
    QString UserServletURL;
    QString CurrentUserName;
    void ReadXMLNode(const xml::Node& aXMLNode) override;
};

// Where the values of a message go: the parser object's backbone manager and its hand-off
// fields. Null members are skipped.
struct THandshakeTarget {
    TBackboneInfoManager* BackboneInfoManager = nullptr;
    TProtocolType* HandshakeMsgProtocolType = nullptr;
    bool* SupportsFullTextSearch = nullptr;
};

// The largest hand-off message read, from the server or from a file. A real message lists about
// ten callbacks of a few hundred bytes each (some KiB in all); 16 MiB leaves any server room for
// long addresses and padding, and keeps a message that never ends from filling the memory.
inline constexpr qint64 kMaxHandshakeMsgBytes = qint64(16) * 1024 * 1024;

class THandshakeMsg {
public:
    THandshakeMsg();
    ~THandshakeMsg();
    THandshakeMsg(const THandshakeMsg&) = delete;
    THandshakeMsg& operator=(const THandshakeMsg&) = delete;

    // True once a message with a root element was read.
    bool HasHandshakeMsg = false;
    // The command-line argument that named the message.
    QString HandshakeMsgXMLFileName;

    std::unique_ptr<TFnGetToC> FnGetToC;
    std::unique_ptr<TFnGetSTF> FnGetSTF;
    std::unique_ptr<TFnGetAppList> FnGetAppList;
    std::unique_ptr<TFnGetDocument> FnGetDocument;
    std::unique_ptr<TFnGetChronologyByApp> FnGetChoronology;
    std::unique_ptr<TFnGetFullTextSearch> FnGetFullTextSearch;
    std::unique_ptr<TFnKeepAlive> FnKeepAlive;
    std::unique_ptr<TFnTesselWebService> FnTesselWebService;
    std::unique_ptr<TFnUserServlet> FnUserServlet;

    // Reads the message from a file (`isLocalFile`: the argument is its path) or from the server
    // (the argument is the address, fetched by POST with an empty body), then passes its values
    // to `Target`. Failures are logged ("Failed to retrieve handshake message. ...",
    // "Error occurred in ParseHandshakeMsg(). ...") and leave the object as far as it got.
    void ParseHandshakeMsg(const QString& aHandshakeMsgXML, bool isLocalFile, const THandshakeTarget& Target);

    // The first half of ParseHandshakeMsg, which touches nothing but this object, so that it may
    // run off the window's thread: fetches or reads the message (at most kMaxHandshakeMsgBytes),
    // parses it and makes one object per callback. False, with the cause in `error` (nothing
    // logged), when the message cannot be fetched or read, is too large, is not well-formed or
    // has no root element. Setting *Stop from another thread ends a fetch soon.
    bool ReadMessage(const QString& aHandshakeMsgXML, bool isLocalFile, QString* error,
                     const std::atomic<bool>* Stop = nullptr);
    // The second half: passes the values of the callbacks read to `Target`; errors are logged.
    void PassValues(const THandshakeTarget& Target);

private:
    void readCallbacks(const xml::Node& root);
    void passValues(const THandshakeTarget& Target);
};

// The program's hand-off message: created by the main window at start-up and released with it;
// null outside the main program.
extern THandshakeMsg* HandshakeMsgInstance;

// ------------------------------------------------------------------------------------------
// Hand-off cache configuration ("CacheConfig.xml")

struct TCachedApp {
    QString ApplicationNum;
    QString ToCVersion;
    QString STFVersiong;
};

enum TCachedVerType { cvtToC, cvtSTF };

class TCacheConfig {
public:
    TCacheConfig();
    ~TCacheConfig();

    // The cache root; the default root (GetDefaultCacheRoot) until the file says otherwise.
    QString CachedPath;
    // Full path of the configuration file, set by the caller.
    QString CacheConfigFileName;
    std::vector<TCachedApp> CachedAppList;

    // Nothing happens when the file does not exist. Otherwise CachedPath takes "./CachePath"
    // when present (ExpandCachePath) and every "./LatestToCVer/application" is appended to
    // CachedAppList, which is not emptied first. Errors are logged with their text alone.
    void ReadCachedConfig();
    // Records a package version in the file (created with the default root when missing) and
    // saves it indented; CachedAppList is not changed. Errors are logged with their text alone;
    // a file that cannot be read is not overwritten.
    void UpdateCachedConfig(const QString& AppNum, const QString& ToCVer, TCachedVerType aCVT);
    void ClearCachedList();

    // The folder of a package below CachedPath. A name that is empty, absolute or climbs out of
    // the cache root is refused (logged, nullopt).
    std::optional<QString> GetPackageFolder(const QString& PackageName) const;

    // A cache path as written in the file made usable: a leading "%NAME%" is replaced by the
    // environment variable's value (an unset variable leaves the text as it is), "\" becomes
    // "/". A path that is still not absolute (a drive-letter path, a relative one) gives the
    // default root.
    static QString ExpandCachePath(const QString& Path);
};
