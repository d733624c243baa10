// ectdgen: writes generated eCTD applications (samples, test fixtures, benchmark data).

#include "EctdGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace ectdgen;

// Takes the kind and folder from the command line, builds an application description for that kind
// and hands it to WriteApplication. Exit code 0 means written, 1 that writing failed, 2 that the
// kind, the number of arguments or the --large numbers were not accepted.
int main(int argc, char* argv[])
{
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ectdgen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a generated eCTD application into <folder>.\n"
                       "Kinds:\n"
                       "  sample-us   the bundled US 3.3 sample (four sequences)\n"
                       "  sample-eu   the bundled EU 2.0 sample (one sequence)\n"
                       "  small       two sequences of --region/--version\n"
                       "  large       --sequences sequences with --leaves leaves of --region/--version"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("kind"), QStringLiteral("sample-us, sample-eu, small or large"));
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("application folder to write"));
    // Only the kinds small and large read region and version. The two defaults belong together:
    // with --region eu alone, the version passed on stays 3.3, so give both when leaving the US.
    const QCommandLineOption region({QStringLiteral("r"), QStringLiteral("region")}, QStringLiteral("Region code."),
                                    QStringLiteral("code"), QStringLiteral("us"));
    const QCommandLineOption version({QStringLiteral("m"), QStringLiteral("version")},
                                     QStringLiteral("Module-1 version."), QStringLiteral("version"),
                                     QStringLiteral("3.3"));
    // Option values stay text until the large branch converts them, so a bad number goes unnoticed
    // with the other kinds. The defaults come to 200 leaves per sequence on average (60000 / 300).
    const QCommandLineOption sequences(QStringLiteral("sequences"), QStringLiteral("Number of sequences (large)."),
                                       QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption leaves(QStringLiteral("leaves"), QStringLiteral("Number of leaves in all (large)."),
                                    QStringLiteral("n"), QStringLiteral("60000"));
    const QCommandLineOption dtdDir(QStringLiteral("dtd-dir"), QStringLiteral("Folder holding ich-ectd-3-2.dtd."),
                                    QStringLiteral("folder"), DefaultDtdDir());
    // This option has no value name, which makes it a plain switch: it is read with isSet(), not
    // value().
    const QCommandLineOption force({QStringLiteral("f"), QStringLiteral("force")},
                                   QStringLiteral("Replace sequence folders that exist already."));
    // Each of the fault options takes a single sequence. When one is repeated, value() returns the
    // last one given.
    const QCommandLineOption brokenIndex(QStringLiteral("broken-index"),
                                         QStringLiteral("Fault: cut off index.xml of <seq>."), QStringLiteral("seq"));
    const QCommandLineOption missingRegional(QStringLiteral("missing-regional"),
                                             QStringLiteral("Fault: leave out the regional XML of <seq>."),
                                             QStringLiteral("seq"));
    const QCommandLineOption httpDtd(QStringLiteral("http-dtd"),
                                     QStringLiteral("Fault: DTD of <seq> named by an http address."),
                                     QStringLiteral("seq"));
    const QCommandLineOption wrongChecksum(QStringLiteral("wrong-checksum"),
                                           QStringLiteral("Fault: first document leaf of <seq> states a wrong MD5."),
                                           QStringLiteral("seq"));
    const QCommandLineOption duplicate(QStringLiteral("duplicate"),
                                       QStringLiteral("Fault: one more folder repeating sequence <seq>."),
                                       QStringLiteral("seq"));
    parser.addOptions({region, version, sequences, leaves, dtdDir, force, brokenIndex, missingRegional, httpDtd,
                       wrongChecksum, duplicate});
    // Does not return for --help or an unknown option: process() prints its message and ends the
    // program itself, so the code below sees options that parsed.
    parser.process(qapp);

    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = parser.positionalArguments();
    // Exactly two arguments are needed. The help goes to standard error here, which keeps standard
    // output for the report of a finished run.
    if (args.size() != 2) {
        err << parser.helpText();
        return 2;
    }
    const QString kind = args[0];
    ApplicationDescription app;
    if (kind == QLatin1String("sample-us")) {
        app = SampleUsApplication();
    } else if (kind == QLatin1String("sample-eu")) {
        app = SampleEuSequence();
    } else if (kind == QLatin1String("small")) {
        app = SmallApplication(parser.value(region), parser.value(version));
    } else if (kind == QLatin1String("large")) {
        // toInt() returns 0 for text that is no number, and the flags tell that apart from a typed
        // 0. The test m < n keeps at least one leaf per sequence on average: 10 sequences with 10
        // leaves pass, 10 with 9 are refused.
        bool ok1 = false, ok2 = false;
        const int n = parser.value(sequences).toInt(&ok1);
        const int m = parser.value(leaves).toInt(&ok2);
        if (!ok1 || !ok2 || n < 1 || m < n) {
            err << "ectdgen: --sequences must be at least 1 and --leaves at least --sequences\n";
            return 2;
        }
        app = LargeApplication(n, m, parser.value(region), parser.value(version));
    } else {
        err << "ectdgen: unknown kind \"" << kind << "\"\n";
        return 2;
    }

    // From here on the kinds are treated alike, so the fault options and --force work on the
    // samples as well as on generated applications.
    WriteOptions options;
    options.dtdDir = parser.value(dtdDir);
    options.replaceExisting = parser.isSet(force);
    options.faults.brokenIndexSequence = parser.value(brokenIndex);
    options.faults.missingRegionalSequence = parser.value(missingRegional);
    options.faults.httpDtdSequence = parser.value(httpDtd);
    options.faults.wrongChecksumSequence = parser.value(wrongChecksum);
    options.faults.duplicateOfSequence = parser.value(duplicate);

    // Started after the description is built, so the time reported is that of WriteApplication
    // alone.
    QElapsedTimer timer;
    timer.start();
    const WriteResult result = WriteApplication(app, args[1], options);
    // Nothing is reported on standard output after a failure, so a script can rely on the "wrote"
    // line together with exit code 0.
    if (!result.ok) {
        err << "ectdgen: " << result.error << '\n';
        return 1;
    }
    out << "wrote " << result.sequenceFolders.size() << " sequences, " << result.leaves.size() << " leaves, "
        << result.fileCount << " files, " << result.byteCount << " bytes in " << timer.elapsed() << " ms\n";
    // These lines name what a fault option really touched, as WriteApplication reports it back, so
    // that a test can look for that leaf or folder.
    if (!result.wrongChecksumLeaf.isEmpty()) out << "wrong checksum: " << result.wrongChecksumLeaf << '\n';
    if (!result.duplicateFolder.isEmpty()) out << "duplicate sequence folder: " << result.duplicateFolder << '\n';
    return 0;
}
