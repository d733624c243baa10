#include "parsing/CurrentView.h"

#include "foundation/EventPump.h"
#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"
#include "parsing/ParseModule.h"
#include "parsing/SequenceMerge.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool loadIfPresent(xml::Document& doc, const QString& path)
{
    const QString resolved = paths::ResolveCaseInsensitive(path);
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return false;
    xml::ParseError error;
    if (!doc.load(resolved, &error)) {
        WriteLog(QStringLiteral("Current view: %1 cannot be read: %2").arg(resolved, error.message));
        return false;
    }
    return true;
}

} // namespace

TMergedView BuildMergedView(TDmParse& parse)
{
    TMergedView view;
    std::vector<TSubmissionInfo*> sequences = parse.ApplicationInfo->GetSubmissionList();
    // Oldest first: the list is kept newest first by sequence number.
    std::stable_sort(sequences.begin(), sequences.end(), [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        return a->SequenceNumber.compare(b->SequenceNumber, Qt::CaseInsensitive) < 0;
    });
    if (sequences.empty()) return view;

    TSequenceMerger merger(parse, *parse.ApplicationInfo);
    const bool japanese = parse.ApplicationInfo->Region == QLatin1String("jp");
    auto mergeRegional = [&](xml::Document* newer) {
        if (japanese) merger.MergeJPRegionalXml(view.Regional, newer);
        else merger.MergeRegionalXml(view.Regional, newer);
    };

    std::size_t first = 0;
    while (first < sequences.size() && !loadIfPresent(view.Backbone, sequences[first]->BackboneInfo
                                                                          ? sequences[first]->BackboneInfo->BackboneUrl
                                                                          : QString()))
        ++first;
    if (first == sequences.size()) return view;
    loadIfPresent(view.Regional, sequences[first]->RegionXmlFileName);

    if (first + 1 == sequences.size()) {
        merger.MergeBackboneXml(view.Backbone, nullptr);
        mergeRegional(nullptr);
        return view;
    }
    for (std::size_t i = first + 1; i < sequences.size(); ++i) {
        PumpEvents();
        const TSubmissionInfo* s = sequences[i];
        xml::Document backbone;
        if (!s->BackboneInfo || !loadIfPresent(backbone, s->BackboneInfo->BackboneUrl)) continue;
        merger.MergeBackboneXml(view.Backbone, &backbone);
        xml::Document regional;
        if (loadIfPresent(regional, s->RegionXmlFileName)) mergeRegional(&regional);
    }
    return view;
}
