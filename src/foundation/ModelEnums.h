#pragma once
// The small enumerations of the application model: backbone and view kinds, the kinds of tree
// node and document, the state of a checksum check, how the table of contents is shown.

#include <cstdint>

enum TLifecycleModel { lmCascade, lmDoNotCascade };

enum TBackboneType { btApplication, btSubmission, btNeeSApp, btNeeSSubm, btNone };
enum TViewType { vtCurrent, vtCommon };
enum TInProcessType { iptNormal, iptInProcess };
enum TSortType { stSequence, stDate };
enum TChecksumVerifyStatus : std::uint8_t {
    cvsUnverified,
    cvsEmptyUrl,
    cvsFileNotFound,
    cvsVerifiedSucc,
    cvsVerifiedFailed
};
enum TChecksumVerifyItem : std::uint8_t { cviLeafFile, cviBackboneFile };

enum TNodeType {
    ntApplication,
    ntCurrent,
    ntSubmission,
    ntSection,
    ntLeaf,
    ntPhysicsFolder,
    ntPhysicsFile,
    ntTempLoading,
    ntSTFRoot,
    ntSTFCompositeSection,
    ntSTFSection,
    ntSTFLeaf,
    ntStudySection,
    ntStudyLeaf,
    ntCategory,
    ntCategoryDetail,
    ntAnnotation,
    ntAnnotationSearch,
    ntPhysicalNeES,
    ntReferedFile,
    ntNeeSSubmission,
    ntReferedSection,
    ntNodeExtension,
    ntMetaData,
    ntMetadataRoot
};
enum TDocType { dtPDF, dtDOC, dtXML, dtImage, dtText, dtHTML, dtXPT, dtOTHER };
enum TTOCViewType { vtCurrentView, vtCumulativeView, vtHierarchicView, vtSequenceView };
enum TWhoIsOnTop { wiOutline, wiCategory };
enum TLevelType { ltFolder, ltFile };
