/*
 * Identifies a submission folder from the start of its sequences' backbones and the regional files
 * they name. IdentifySubmissionFolder settles the format, then for an eCTD folder walks the index
 * files of GetSequenceIndexFiles in order. US regional files are evaluated inside that walk, while
 * a file with another root element ends it and goes to readRegionalRoot. Both passes fill the same
 * TProviderApp, and a value that is not found leaves what an earlier step stored. The folder's own
 * name becomes the ID only when both passes leave it empty.
 */
#include "parsing/ProviderApp.h"

#include "common/FileKinds.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "parsing/ReadingHelpers.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// IdentifySubmissionFolder cuts this name and the slash before it off by a fixed length, so a
// change here needs a new count there.
const QString kIndexXml = QStringLiteral("index.xml");

// A directory that happens to bear the name does not count, because isFile is asked and not just
// exists.
bool fileExists(const QString& path) { return QFileInfo(paths::ResolveCaseInsensitive(path)).isFile(); }

// A path that selects nothing leaves the field unchanged.
void takeText(QString& field, const xml::Node& context, const QString& xpath)
{
    if (const xml::Node n = context.selectSingleNode(xpath)) field = n.text();
}

// "true", "1" and other non-zero numbers read as true; anything else, a missing value
// included, as false.
bool readsAsTrue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    // The C locale keeps the result independent of the user's number format. " TRUE " and "2" give
    // true; "0.0" gives false because it is zero, and "yes" because it is no number.
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && v != 0.0;
}

// The presence of the first node decides, not its content: an empty submission-description there
// is taken as it is, and the older place under applicant-info is tried only when the node is
// missing.
void readUSDescription(TProviderApp& app, const xml::Node& root)
{
    const xml::Node n = root.selectSingleNode(
        QStringLiteral("/fda-regional:fda-regional/admin/application-information/submission-description"));
    if (n)
        app.Description = n.text();
    else
        takeText(app.Description, root,
                 QStringLiteral("/fda-regional:fda-regional/admin/applicant-info/submission-description"));
}

bool containsFiles(const xml::Node& application)
{
    return readsAsTrue(application.attribute(QStringLiteral("application-containing-files")));
}

// The region pass: what the root element of the regional file tells.
void readRegionalRoot(TProviderApp& app, const xml::Node& root, const TAU30Features* auFeatures)
{
    // The name is compared together with its prefix, exactly as the file writes it. A root that
    // matches no branch, the US one included, changes nothing, so the values that the sequence
    // pass stored for a US folder survive this call.
    const QString name = root.name();
    // The second path is tried only when the first selects no node; when both select none, the ID
    // stays as it was.
    auto idWithFallback = [&](const char* first, const char* second) {
        if (const xml::Node n = root.selectSingleNode(QString::fromLatin1(first)))
            app.ID = n.text();
        else
            takeText(app.ID, root, QString::fromLatin1(second));
    };
    if (name == QLatin1String("eu:eu-backbone")) {
        app.Region = QStringLiteral("EU");
        idWithFallback("/eu:eu-backbone/eu-envelope/envelope[1]/application/number",
                       "/eu:eu-backbone/eu-envelope/envelope[1]/submission/tracking/number");
        takeText(app.Description, root,
                 QStringLiteral("/eu:eu-backbone/eu-envelope/envelope[1]/submission-description"));
    } else if (name == QLatin1String("hcsc:ectd") || name == QLatin1String("hcsc_ectd")) {
        app.Region = QStringLiteral("CA");
        // The two paths start at different root elements, so each of the two accepted file forms
        // can answer only its own path.
        idWithFallback("/hcsc:ectd/introduction/ectd-submission-info/submission-identifier",
                       "/hcsc_ectd/ectd-regulatory-transaction-information/dossier-identifier");
        takeText(app.Description, root,
                 QStringLiteral("/hcsc_ectd/ectd-regulatory-transaction-information/sequence-description"));
    } else if (name == QLatin1String("universal")) {
        app.Region = QStringLiteral("JP");
        if (const xml::Node n = root.selectSingleNode(QStringLiteral("/universal/document-identifier/doc-id"))) {
            const QString docId = n.text();
            // Drops the last five characters of the identifier: one of 12 characters keeps its
            // first 7. With five or fewer nothing would remain, so the ID is set empty and the
            // caller falls back to the folder's name.
            app.ID = docId.size() > 5 ? docId.left(docId.size() - 5) : QString();
        }
    } else if (name == QLatin1String("ch:ch-backbone")) {
        app.Region = QStringLiteral("CH");
        takeText(app.ID, root, QStringLiteral("/ch:ch-backbone/ch-envelope/envelope/application-number[1]"));
        takeText(app.Description, root, QStringLiteral("/ch:ch-backbone/ch-envelope/envelope/submission-description"));
    } else if (name == QLatin1String("th_ectd")) {
        app.Region = QStringLiteral("TH");
        takeText(app.Description, root, QStringLiteral("/th_ectd/envelope/seq-description"));
    } else if (name == QLatin1String("tga_ectd")) {
        app.Region = QStringLiteral("AU");
        takeText(app.ID, root, QStringLiteral("/tga_ectd/au-envelope/esub-id"));
        // The file holds a code here, not a readable text. Without auFeatures the bare code
        // becomes the description.
        if (const xml::Node n =
                root.selectSingleNode(QStringLiteral("/tga_ectd/au-envelope/sequence-description/@code")))
            app.Description = auFeatures ? auFeatures->GetSeqDescDisplay(n.text()) : n.text();
    } else if (name == QLatin1String("mcc:za-backbone")) {
        app.Region = QStringLiteral("ZA");
        takeText(app.ID, root, QStringLiteral("/mcc:za-backbone/za-envelope/application-number[1]"));
        takeText(app.Description, root,
                 QStringLiteral("/mcc:za-backbone/za-envelope/submission/efficacy[1]/@description"));
    } else if (name == QLatin1String("gc:gc-backbone")) {
        app.Region = QStringLiteral("GC");
        takeText(app.ID, root, QStringLiteral("/gc:gc-backbone/gc-envelope/envelope[1]/application/number[1]"));
        takeText(app.Description, root,
                 QStringLiteral("/gc:gc-backbone/gc-envelope/envelope[1]/submission-description"));
    } else if (name == QLatin1String("doh:doh")) {
        app.Region = QStringLiteral("TW");
        takeText(app.ID, root, QStringLiteral("/doh:doh/admin/product-description/application-number"));
        takeText(app.Description, root, QStringLiteral("/doh:doh/admin/product-description/prod-name[1]"));
    }
}

} // namespace

QStringList GetSequenceIndexFiles(const QString& Folder)
{
    const QString folder = paths::WithTrailingSlash(Folder);
    QStringList files;
    // Hidden folders are listed too. The sorted order matters to IdentifySubmissionFolder, which
    // takes the ID from the first sequence that supplies one.
    for (const QString& name : paths::SortedEntryNames(folder, QDir::Dirs | QDir::Hidden | QDir::System)) {
        if (!IsSequenceNum(name)) continue;
        const QString index = folder + name + QLatin1Char('/') + kIndexXml;
        if (fileExists(index)) files.append(index);
    }
    return files;
}

bool HasIndexXml(const QString& Folder) { return fileExists(paths::WithTrailingSlash(Folder) + kIndexXml); }

// Looser than GetSequenceIndexFiles: the sub-folder may have any name, not just a sequence number,
// and the search ends at the first hit.
bool IsApplicationFolder(const QString& Folder)
{
    const QString folder = paths::WithTrailingSlash(Folder);
    if (!QFileInfo(folder).isDir()) return false;
    for (const QString& name : paths::SortedEntryNames(folder, QDir::Dirs | QDir::Hidden | QDir::System))
        if (HasIndexXml(folder + name)) return true;
    return false;
}

QString GetLastFolderName(const QString& Path)
{
    // Skipping empty parts makes a trailing slash harmless: "/data/app12/" gives "data" and
    // "app12", so the result is "app12". A path of slashes alone gives an empty text.
    const QStringList parts = paths::ToDiskPath(Path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last().trimmed();
}

std::unique_ptr<TProviderApp> IdentifySubmissionFolder(const QString& Folder, const TAU30Features* auFeatures)
{
    auto app = std::make_unique<TProviderApp>();
    const QString folder = paths::WithTrailingSlash(Folder);
    app->Format = IsNeeSFolder(folder) ? QStringLiteral("NeeS") : QStringLiteral("eCTD");
    app->PathOrURL = folder;
    app->LastModifyDateTime = QFileInfo(folder).lastModified();

    // A NeeS folder skips both passes, so it gets its ID from the folder's name and keeps an empty
    // region and description.
    if (app->Format == QLatin1String("eCTD")) {
        // The sequence pass: for regions other than the US it stops at the first sequence whose
        // regional file can be read; US 3.3 files are all read for their other applications.
        QString reference;
        QString regional;
        // Bounds reading to the application folder: index files must be admitted by it, and the
        // references inside them are resolved through it before a regional file is opened.
        paths::ReadBounds application;
        application.AddFolder(folder);
        for (const QString& indexFile : GetSequenceIndexFiles(folder)) {
            // A sequence folder or index.xml that is a link out of the application is none of it.
            if (QString why; !application.Admits(indexFile, &why)) {
                WriteLog(QStringLiteral("The index file is not read, %1: %2").arg(why, indexFile));
                continue;
            }
            // Only its first leaf is read: the beginning of the file, up to that leaf.
            xml::Document backbone;
            const auto firstLeafRead = [](const xml::Node& root) {
                const xml::Node first = root.firstChildElement();
                return first && first.firstChildElement();
            };
            if (!backbone.loadHead(indexFile, firstLeafRead)) continue;
            const xml::Node moduleOne = backbone.documentElement().firstChildElement();
            if (const xml::Node firstLeaf = moduleOne.firstChildElement())
                if (firstLeaf.hasAttribute(QStringLiteral("xlink:href")))
                    reference = firstLeaf.attribute(QStringLiteral("xlink:href"));

            if (reference.trimmed().isEmpty()) {
                // Cleared so that the region pass cannot pick up the regional file of an earlier
                // sequence should this be the last one.
                regional.clear();
                continue;
            }
            QString why;
            // The reference is relative to the folder of the index file that holds it, not to the
            // application folder.
            const std::optional<QString> file = application.Resolve(GetHrefFolder(indexFile), reference, &why);
            if (!file) {
                WriteLog(QStringLiteral("The regional file named by ") + indexFile
                         + QStringLiteral(" lies outside the application folder and is not read: ")
                         + paths::JoinReference(GetHrefFolder(indexFile), reference) + QStringLiteral(" (") + why
                         + QLatin1Char(')'));
                regional.clear();
                continue;
            }
            // Stored before the file is tested, because the region pass works on whatever was
            // reached last and repeats the tests itself.
            regional = *file;
            if (!fileExists(regional)) continue;
            xml::Document regionalDoc;
            if (!regionalDoc.load(regional)) continue;
            const xml::Node root = regionalDoc.documentElement();
            // Leaving the loop here keeps this file in regional, which is how it reaches
            // readRegionalRoot below.
            if (root.name() != QLatin1String("fda-regional:fda-regional")) break;

            app->Region = QStringLiteral("US");
            if (!root.hasAttribute(QStringLiteral("dtd-version"))) continue;
            if (root.attribute(QStringLiteral("dtd-version")) != QLatin1String("3.3")) {
                // An ID is present here only if an earlier 3.3 sequence gave one; that ID and its
                // description are kept.
                if (!app->ID.isEmpty()) break;
                takeText(app->ID, root,
                         QStringLiteral("/fda-regional:fda-regional/admin/product-description/application-number"));
                readUSDescription(*app, root);
                break;
            }

            const QList<xml::Node> applications =
                root.selectNodes(QStringLiteral("./admin/application-set/application"));
            if (applications.isEmpty()) continue;
            const QString applicationNumber = QStringLiteral("./application-information/application-number");
            if (applications.size() == 1) {
                // The first sequence that yields an ID also supplies the description. Later ones
                // are still visited, since they may list further applications.
                if (app->ID.isEmpty()) {
                    takeText(app->ID, applications.first(), applicationNumber);
                    readUSDescription(*app, root);
                }
                continue;
            }
            if (app->ID.isEmpty()) {
                // Among several applications, the first one marked as containing files stands for
                // this folder.
                for (const xml::Node& a : applications) {
                    if (!containsFiles(a)) continue;
                    takeText(app->ID, a, applicationNumber);
                    readUSDescription(*app, root);
                    break;
                }
            }
            for (const xml::Node& a : applications) {
                // The applications not marked as containing files are recorded as other sequences.
                // This happens for each such sequence, whether or not the ID was already known.
                if (containsFiles(a)) continue;
                auto other = std::make_unique<TSecondarySequence>();
                other->ApplicationNum = a.selectText(applicationNumber);
                other->SequenceNum = a.selectText(QStringLiteral("./submission-information/sequence-number"));
                // Removes "/index.xml", which is 10 characters: "/data/app12/0003/index.xml"
                // becomes "/data/app12/0003", without a trailing slash.
                other->SequencePath = indexFile.left(indexFile.size() - 10);
                app->MyOtherSequencesList.push_back(std::move(other));
            }
        }

        // The region pass over the regional file reached last.
        if (!regional.isEmpty()) {
            // The file is parsed afresh, since the document of the sequence pass ended with its
            // loop turn.
            xml::Document regionalDoc;
            if (fileExists(regional) && regionalDoc.load(regional))
                readRegionalRoot(*app, regionalDoc.documentElement(), auFeatures);
        }
    }

    // Reached for both formats, and also when a node was found but its text was empty.
    if (app->ID.isEmpty()) app->ID = GetLastFolderName(folder);
    return app;
}
