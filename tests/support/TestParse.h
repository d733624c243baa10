#pragma once
// A catalog, an empty document of it and a reader over that document in one object, which reads
// and answers as the reader does (ApplicationInfo, FillBackboneInfoList, ParseLeafNode...): what
// the tests of the readers and of the views work on, with no window and no global. The catalog
// reads the system folder of the program folder (CORVANE_APP_DIR).

#include "parsing/ApplicationReader.h"

#include <memory>

namespace testsupport {

struct ParseParts {
    explicit ParseParts(const TReadOptions& options)
        : ownCatalog(std::make_unique<TDmParse>()), ownDocument(ownCatalog->NewDocument(options)),
          Stop(ownDocument->StopFlag())
    { }
    std::unique_ptr<TDmParse> ownCatalog;
    std::shared_ptr<TOpenedApplication> ownDocument;
    // The stop flag of the document's open, which the reader and the builds of its views follow.
    std::atomic<bool>& Stop;
};

} // namespace testsupport

class TestParse : private testsupport::ParseParts, public TApplicationReader {
public:
    using ParseParts::Stop;

    explicit TestParse(const TReadOptions& options = {}) : ParseParts(options), TApplicationReader(*ownDocument, &Stop)
    { }

    // The document, shared, for the views that keep it.
    const std::shared_ptr<TOpenedApplication>& Shared() const { return ownDocument; }
    // The read options of the document (set before reading).
    TReadOptions& ReadOptions() { return ownDocument->Options; }
    // Reads an application folder as the open does, with the warning window left out.
    void ReadApplicationFolder(const QString& folder)
    {
        ReadOptions().ShowWarningInfo = false;
        BackboneInfoManager->BackboneType = btApplication;
        FillBackboneInfoList(folder);
    }
};
