/*
 * Turns a server's XML hand-off message into one callback object per recognised "fn" element, then
 * copies selected values into a target supplied by the caller. Reading and passing are separate
 * steps: the read fills only the message object, and the pass must follow it because it works from
 * the callback objects, two of which it may drop. The remaining code keeps the cache
 * configuration: reading fills the cache root and a list in memory, updating changes the file on
 * disk but not that list, and package folders are resolved below the root.
 */
#include "foundation/HandshakeMsg.h"

#include "foundation/BackboneInfo.h"
#include "foundation/ModelEnums.h"
#include "common/Folders.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include "foundation/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <type_traits>

THandshakeMsg* HandshakeMsgInstance = nullptr;

namespace {

// The "param" elements below "parameters", in document order.
QList<xml::Node> paramElements(const xml::Node& fn) { return fn.selectNodes(QStringLiteral("./parameters/param")); }

// Callers test the result with isNull(), since a callback may come without parameters.
xml::Node firstParam(const xml::Node& fn) { return fn.selectSingleNode(QStringLiteral("./parameters/param")); }

// Unknown text, even an empty attribute, falls to ptExcel. Such a callback object is still made,
// but passValues skips the values it ties to ptWWW.
TProtocolType protocolOf(const QString& text)
{
    if (text.compare(QLatin1String("www"), Qt::CaseInsensitive) == 0) return ptWWW;
    if (text.compare(QLatin1String("database"), Qt::CaseInsensitive) == 0) return ptDatabase;
    return ptExcel;
}

// "application-number": ";" separates the application and sequence numbers.
QString packageName(const QString& text) { return QString(text).replace(QLatin1Char(';'), QLatin1Char('\\')); }

} // namespace

// ---- Callbacks ----

void TFnCallback::ReadXMLNode(const xml::Node& aXMLNode)
{
    // This return ends only the base part, so the overrides repeat the null test after calling it.
    if (aXMLNode.isNull()) return;
    CallbackEncoding = aXMLNode.attribute(QStringLiteral("callback-encoding"));
    ProtocolType = aXMLNode.hasAttribute(QStringLiteral("protocoltype"))
        ? protocolOf(aXMLNode.attribute(QStringLiteral("protocoltype")))
        : ptExcel;
    // Surrounding white space would make the address unusable; the address itself is kept.
    CallbackFnURL = aXMLNode.firstChildElement(QStringLiteral("callback-fn")).text().trimmed();
    // The position in this list is the number in the placeholder, so document order must be kept.
    // The names are appended; readCallbacks makes a new object per element, so the names of two
    // elements do not mix.
    for (const xml::Node& order : aXMLNode.selectNodes(QStringLiteral("./callback-parameters/param-order")))
        CallbackParamList.append(order.text());
}

QString TFnCallback::GetSessionID() const
{
    static const QString key = QStringLiteral("jsessionid=");
    const int at = CallbackFnURL.indexOf(key);
    if (at < 0) return QString();
    // With "a;jsessionid=AB12?n={1}" the key is found at 2, the value starts at 2 + 11 = 13, the
    // "?" is at 17, and the 4 characters "AB12" are returned.
    const int start = at + key.size();
    const int end = CallbackFnURL.indexOf(QLatin1Char('?'), start);
    if (end < 0) return QString();
    return CallbackFnURL.mid(start, end - start);
}

QString TFnCallback::FormatCallbackFnURL(const QStringList& ParamValueList) const
{
    QString url = CallbackFnURL;
    // Comparing the counts first means an address is never filled for only some of its parameters.
    if (CallbackParamList.isEmpty() || ParamValueList.size() != CallbackParamList.size()) return url;
    for (int i = 0; i < CallbackParamList.size(); ++i) {
        const QString& name = CallbackParamList[i];
        // With the names "app" and "seq" and the values "123" and "0001", "app={1}&seq={2}"
        // becomes "app=123&seq=0001". The number is part of the searched text, so a name listed
        // twice still gets a separate value for each position.
        url.replace(name + QStringLiteral("={") + QString::number(i + 1) + QLatin1Char('}'),
                    name + QLatin1Char('=') + ParamValueList[i], Qt::CaseSensitive);
    }
    return url;
}

void TFnGetToC::ReadXMLNode(const xml::Node& aXMLNode)
{
    TFnCallback::ReadXMLNode(aXMLNode);
    if (aXMLNode.isNull()) return;
    for (const xml::Node& param : paramElements(aXMLNode)) {
        if (!param.hasAttribute(QStringLiteral("name"))) continue;
        const QString name = param.attribute(QStringLiteral("name"));
        // Parameter names are compared in exact case, unlike the protocol text in protocolOf. When
        // a name occurs twice, the last one wins.
        if (name == QLatin1String("toc-version")) {
            ToCVersion = param.text();
        } else if (name == QLatin1String("asType")) {
            ToCType = param.text();
        } else if (name == QLatin1String("application-number")) {
            ToCZipFileName = packageName(param.text());
            // "123;" has become "123\" here and is cut to "123". With the backslash left on,
            // passValues would split the name there and store an empty sequence number.
            if (ToCZipFileName.endsWith(QLatin1Char('\\'))) ToCZipFileName.chop(1);
        }
    }
}

void TFnGetSTF::ReadXMLNode(const xml::Node& aXMLNode)
{
    TFnCallback::ReadXMLNode(aXMLNode);
    if (aXMLNode.isNull()) return;
    for (const xml::Node& param : paramElements(aXMLNode)) {
        if (!param.hasAttribute(QStringLiteral("name"))) continue;
        const QString name = param.attribute(QStringLiteral("name"));
        if (name == QLatin1String("stf-version"))
            STFVersion = param.text();
        else if (name == QLatin1String("asType"))
            STFType = param.text();
        else if (name == QLatin1String("application-number"))
            STFZipFileName = packageName(param.text());
    }
}

void TFnGetFullTextSearch::SetParamsValue(const QString& aParamValue)
{
    // FormatCallbackFnURL fills an address only when the counts match, so a value left from an
    // earlier search would keep a one-parameter address from being filled with this list.
    ParamValueList.clear();
    ParamValueList.append(aParamValue);
}

void TFnKeepAlive::ReadXMLNode(const xml::Node& aXMLNode)
{
    TFnCallback::ReadXMLNode(aXMLNode);
    if (aXMLNode.isNull()) return;
    const xml::Node param = firstParam(aXMLNode);
    if (param.isNull() || param.attribute(QStringLiteral("name")) != QLatin1String("timeout")) return;
    bool ok = false;
    // Parsed in 64 bits so that the range can be checked before the multiplication. Text that does
    // not fit 64 bits counts as no number and also gives 300.
    qint64 seconds = param.text().trimmed().toLongLong(&ok);
    if (!ok) seconds = 300;
    // Keeps the product within int: INT_MAX / 1000 is 2147483, so "3000000" ends as 2147483000 ms,
    // while "60" gives 60000. Zero and negative numbers within the range pass through.
    seconds = std::clamp<qint64>(seconds, INT_MIN / 1000, INT_MAX / 1000);
    Timeout = int(seconds * 1000);
}

void TFnTesselWebService::ReadXMLNode(const xml::Node& aXMLNode)
{
    TFnCallback::ReadXMLNode(aXMLNode);
    if (aXMLNode.isNull()) return;
    // Must follow the base read, which fills CallbackFnURL. passValues checks the scheme on this
    // copy.
    WebServiceURL = CallbackFnURL;
    const xml::Node param = firstParam(aXMLNode);
    if (!param.isNull() && param.attribute(QStringLiteral("name")) == QLatin1String("ectd-path"))
        eCTDPath = param.text();
}

void TFnUserServlet::ReadXMLNode(const xml::Node& aXMLNode)
{
    TFnCallback::ReadXMLNode(aXMLNode);
    if (aXMLNode.isNull()) return;
    UserServletURL = CallbackFnURL;
    const xml::Node param = firstParam(aXMLNode);
    if (!param.isNull() && param.attribute(QStringLiteral("name")) == QLatin1String("current-user"))
        CurrentUserName = param.text();
}

// ---- The message ----

THandshakeMsg::THandshakeMsg() = default;
THandshakeMsg::~THandshakeMsg() = default;

void THandshakeMsg::ParseHandshakeMsg(const QString& aHandshakeMsgXML, bool isLocalFile, const THandshakeTarget& Target)
{
    QString error;
    // A failed read returns before PassValues, so Target is left untouched. The log wording
    // follows the source of the message, not the kind of failure: a server message that does not
    // parse is logged as not retrieved.
    if (!ReadMessage(aHandshakeMsgXML, isLocalFile, &error)) {
        if (!error.isEmpty())
            WriteLog((isLocalFile ? QStringLiteral("Error occurred in ParseHandshakeMsg(). ")
                                  : QStringLiteral("Failed to retrieve handshake message. "))
                     + error);
        return;
    }
    PassValues(Target);
}

bool THandshakeMsg::ReadMessage(const QString& aHandshakeMsgXML, bool isLocalFile, QString* error,
                                const std::atomic<bool>* Stop)
{
    // `error` may be null; the failure is then told by the return value alone.
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QByteArray bytes;
    QString source;
    if (!isLocalFile) {
        // The fetch reports failure by exception and the file read by an empty optional; both are
        // turned into the same false-with-text result.
        try {
            bytes = HttpPostToStream(aHandshakeMsgXML, kMaxHandshakeMsgBytes, Stop);
        } catch (const EHttpError& e) {
            return fail(e.Message());
        }
    } else {
        source = paths::ResolveCaseInsensitive(paths::ToDiskPath(aHandshakeMsgXML));
        QString why;
        std::optional<QByteArray> read = ReadBoundedRegularFile(source, kMaxHandshakeMsgBytes, &why);
        if (!read) return fail(why);
        bytes = std::move(*read);
    }
    xml::Document doc;
    xml::ParseError parseError;
    if (!doc.loadFromBytes(bytes, &parseError, source)) return fail(parseError.message);
    const xml::Node root = doc.documentElement();
    if (root.isNull()) return fail(QStringLiteral("The message has no root element"));
    // Set before the callbacks are read, so it stays true when readCallbacks throws and this
    // method returns false.
    HasHandshakeMsg = true;
    try {
        readCallbacks(root);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

void THandshakeMsg::PassValues(const THandshakeTarget& Target)
{
    try {
        // Values are written one by one and not rolled back: after an exception, Target keeps
        // those already passed.
        passValues(Target);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error occurred in ParseHandshakeMsg(). ") + QString::fromUtf8(e.what()));
    }
}

void THandshakeMsg::readCallbacks(const xml::Node& root)
{
    // One object per callback; a second element of the same name replaces the first object.
    auto read = [](auto& field, const xml::Node& fn) {
        using T = typename std::remove_reference_t<decltype(field)>::element_type;
        // T is the class the field points to, so the matching ReadXMLNode override runs. The field
        // is assigned before the read, so an exception leaves a partly filled object in it.
        field = std::make_unique<T>();
        field->ReadXMLNode(fn);
    };
    // Fields are not reset first: on a second message, a callback it does not list keeps its
    // object from the first. Names match in exact case, and an unknown name is skipped.
    for (const xml::Node& fn : root.selectNodes(QStringLiteral("./callbackfunctions/fn"))) {
        const QString name = fn.attribute(QStringLiteral("name"));
        if (name == QLatin1String("get-toc"))
            read(FnGetToC, fn);
        else if (name == QLatin1String("get-stf"))
            read(FnGetSTF, fn);
        else if (name == QLatin1String("get-app-list"))
            read(FnGetAppList, fn);
        else if (name == QLatin1String("get-document"))
            read(FnGetDocument, fn);
        else if (name == QLatin1String("get-chronology-by-app"))
            read(FnGetChoronology, fn);
        else if (name == QLatin1String("getfulltextsearch"))
            read(FnGetFullTextSearch, fn);
        else if (name == QLatin1String("keep-alive"))
            read(FnKeepAlive, fn);
        else if (name == QLatin1String("get-tessel-webservice"))
            read(FnTesselWebService, fn);
        else if (name == QLatin1String("get-user-servlet"))
            read(FnUserServlet, fn);
    }
}

void THandshakeMsg::passValues(const THandshakeTarget& Target)
{
    // The order of the blocks below matters. The "ectdNum=" fallback looks at the number stored
    // just before it, the scheme test comes after the address was copied and may take it back, and
    // the user servlet is judged last, by whether the web service object is still there.
    TBackboneInfoManager* manager = Target.BackboneInfoManager;

    // The table of contents: protocol and backbone type.
    if (FnGetToC) {
        if (FnGetToC->ProtocolType == ptWWW && Target.HandshakeMsgProtocolType)
            *Target.HandshakeMsgProtocolType = ptWWW;
        // Upper-cased so that the type matches in any case; an unknown type leaves BackboneType as
        // it was.
        const QString type = FnGetToC->ToCType.toUpper();
        if (manager) {
            if (type == QLatin1String("APPLICATION"))
                manager->BackboneType = btApplication;
            else if (type == QLatin1String("SUBMISSION"))
                manager->BackboneType = btSubmission;
            else if (type == QLatin1String("NEESAPPLICATION"))
                manager->BackboneType = btNeeSApp;
            else if (type == QLatin1String("NEESSUBMISSION"))
                manager->BackboneType = btNeeSSubm;
        }
    }

    // Full-text search.
    if (FnGetFullTextSearch && FnGetFullTextSearch->ProtocolType == ptWWW && Target.SupportsFullTextSearch)
        *Target.SupportsFullTextSearch = true;

    // The review web service; the review application number and sequence come from the
    // package name ("<application>\<sequence>").
    if (FnTesselWebService && manager) {
        if (FnTesselWebService->ProtocolType == ptWWW) {
            manager->TesselWebServiceURL = FnTesselWebService->WebServiceURL;
            manager->TesselECTDPath = FnTesselWebService->eCTDPath;
        }
        if (FnGetToC && FnGetToC->ProtocolType == ptWWW) {
            const QString& name = FnGetToC->ToCZipFileName;
            // Splits at the first backslash: "nda123\0001" gives the number "nda123" and the
            // sequence "0001". Without a backslash the whole name is the number and both sequence
            // fields keep their earlier values.
            const int slash = name.indexOf(QLatin1Char('\\'));
            if (slash >= 0) {
                manager->TesselECTDNum = name.left(slash);
                manager->TesselEctdSeqNum = name.mid(slash + 1);
                manager->EctdSeqNum = manager->TesselEctdSeqNum;
            } else {
                manager->TesselECTDNum = name;
            }
            // An empty package name leaves this empty too, so the document address below still
            // gets its turn.
            manager->EctdNum = manager->TesselECTDNum;
        }
    }

    // Otherwise the application number of the document address: the value of "ectdNum=" up to
    // the next "&", or to the end of the address when it is the last parameter.
    if (manager && manager->EctdNum.trimmed().isEmpty() && FnGetDocument) {
        static const QString key = QStringLiteral("ectdNum=");
        const QString& url = FnGetDocument->CallbackFnURL;
        const int at = url.indexOf(key);
        if (at >= 0) {
            // In "x?ectdNum=123&s=1" the key is at 2, the value starts at 2 + 8 = 10 and the "&"
            // is at 13, which gives "123".
            const int start = at + key.size();
            const int amp = url.indexOf(QLatin1Char('&'), start);
            manager->EctdNum = amp >= 0 ? url.mid(start, amp - start) : url.mid(start);
        }
    }

    // A review address that is not http(s) turns the review client off.
    if (FnTesselWebService) {
        const QString& url = FnTesselWebService->WebServiceURL;
        // An empty address fails this test as well, whatever the protocol type of the callback.
        if (!url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
            && !url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
            // Dropping the object makes the user servlet block below drop its own. The address may
            // already be in the manager and has to be cleared there; the path and the numbers
            // stored with it stay.
            FnTesselWebService.reset();
            if (manager) manager->TesselWebServiceURL.clear();
        }
    }

    // The user servlet counts only together with the web service.
    if (FnUserServlet) {
        if (!FnTesselWebService) {
            FnUserServlet.reset();
        } else if (FnUserServlet->ProtocolType == ptWWW && manager) {
            manager->UserServiceServlet = FnUserServlet->UserServletURL;
            manager->CurrentUserName = FnUserServlet->CurrentUserName;
        }
    }
}

// ---- Cache configuration ----

TCacheConfig::TCacheConfig() : CachedPath(GetDefaultCacheRoot()) { }

TCacheConfig::~TCacheConfig() { ClearCachedList(); }

// ReadCachedConfig appends, so call this before reading again or the entries double.
void TCacheConfig::ClearCachedList() { CachedAppList.clear(); }

QString TCacheConfig::ExpandCachePath(const QString& Path)
{
    QString path = Path;
    if (path.startsWith(QLatin1Char('%'))) {
        const int second = path.indexOf(QLatin1Char('%'), 1);
        // Needs at least one character between the signs, so "%%" is left as text. For
        // "%HOME%\cache" the second sign is at 5, the name is "HOME", and the rest from 6 on is
        // put after the value.
        if (second > 1) {
            const QString name = path.mid(1, second - 1);
            // An unset variable leaves the leading "%", so the path fails the test for "/" below
            // and the default root is used.
            if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
                path = qEnvironmentVariable(name.toLocal8Bit().constData()) + path.mid(second + 1);
        }
    }
    path = paths::ToDiskPath(path);
    if (!path.startsWith(QLatin1Char('/'))) {
        WriteLog(QStringLiteral("The cache path \"%1\" is not an absolute path; the default cache path \"%2\" is used.")
                     .arg(Path, GetDefaultCacheRoot()));
        return GetDefaultCacheRoot();
    }
    return path;
}

void TCacheConfig::ReadCachedConfig()
{
    const QString file = paths::ToDiskPath(CacheConfigFileName);
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(file, &error)) {
        WriteLog(error.message);
        return;
    }
    const xml::Node root = doc.documentElement();
    if (root.isNull()) return;
    const xml::Node cachePath = root.firstChildElement(QStringLiteral("CachePath"));
    // The file can only supply an absolute path or the default root, since its text goes through
    // ExpandCachePath.
    if (!cachePath.isNull()) CachedPath = ExpandCachePath(cachePath.text());
    for (const xml::Node& app : root.selectNodes(QStringLiteral("./LatestToCVer/application"))) {
        TCachedApp entry;
        entry.ApplicationNum = app.firstChildElement(QStringLiteral("application-num")).text();
        entry.ToCVersion = app.firstChildElement(QStringLiteral("latest-toc-ver")).text();
        entry.STFVersiong = app.firstChildElement(QStringLiteral("latest-stf-ver")).text();
        CachedAppList.push_back(entry);
    }
}

void TCacheConfig::UpdateCachedConfig(const QString& AppNum, const QString& ToCVer, TCachedVerType aCVT)
{
    const QString file = paths::ToDiskPath(CacheConfigFileName);
    if (file.isEmpty()) {
        WriteLog(QStringLiteral("The cache configuration file name is empty."));
        return;
    }
    xml::Document doc;
    if (QFileInfo::exists(file)) {
        xml::ParseError error;
        if (!doc.load(file, &error)) {
            WriteLog(error.message);
            return;
        }
    }
    xml::Node root = doc.documentElement();
    // A new file gets its skeleton here. It names the default root, whatever CachedPath holds in
    // this object.
    if (root.isNull()) {
        root = doc.createRoot(QStringLiteral("CacheConfig"));
        root.appendElement(QStringLiteral("CachePath")).setText(GetDefaultCacheRoot());
        root.appendElement(QStringLiteral("LatestToCVer"));
    }
    xml::Node list = root.firstChildElement(QStringLiteral("LatestToCVer"));
    if (list.isNull()) list = root.appendElement(QStringLiteral("LatestToCVer"));

    // Only the chosen version element is written; the other one of the same application keeps its
    // text.
    const QString versionName = aCVT == cvtToC ? QStringLiteral("latest-toc-ver") : QStringLiteral("latest-stf-ver");
    xml::Node match;
    for (const xml::Node& app : list.childElements(QStringLiteral("application"))) {
        // White space around the number in the file is ignored, but AppNum is compared as given.
        // The first match is used, so an application already listed is updated instead of added
        // again.
        if (app.firstChildElement(QStringLiteral("application-num")).text().trimmed() == AppNum) {
            match = app;
            break;
        }
    }
    if (match.isNull()) {
        match = list.appendElement(QStringLiteral("application"));
        match.appendElement(QStringLiteral("application-num")).setText(AppNum);
    }
    xml::Node version = match.firstChildElement(versionName);
    // An application recorded so far with only its "latest-toc-ver" gets its "latest-stf-ver"
    // element here, and the other way round.
    if (version.isNull()) version = match.appendElement(versionName);
    version.setText(ToCVer);

    // The folder may not exist yet when the file is first written. A failed save is only logged;
    // the caller gets no result.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!doc.save(file, true)) WriteLog(QStringLiteral("Cannot write ") + file);
}

std::optional<QString> TCacheConfig::GetPackageFolder(const QString& PackageName) const
{
    const QString root = paths::CleanPath(CachedPath);
    const std::optional<QString> folder = paths::SafeJoin(root, PackageName);
    // The comparison with the root catches a name that adds nothing to the path, which would
    // otherwise hand out the whole cache folder as one package's folder.
    if (!folder || *folder == root) {
        WriteLog(QStringLiteral("Package name refused, it leaves the cache folder: \"%1\"").arg(PackageName));
        return std::nullopt;
    }
    return folder;
}
