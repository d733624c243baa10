#pragma once
// The rows of the list windows and exports (regulatory activities, table of contents, studies,
// promotional material, PDF links), the bookmarks' record, and the settings' node-name entry.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TSubmissionInfo;
class PdfView;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;
struct TItemNodeInfo;
using PItemNodeInfo = TItemNodeInfo*;

class TReguActListItem;
using TReguActList = std::vector<std::unique_ptr<TReguActListItem>>;

class TReguActListItem {
public:
    QString actTitle;
    QStringList actSequenceList;
    TSubmissionInfo* actSubmInfo = nullptr;

    // Appends Item to AReguActList and answers true, unless a listed item has the same actTitle
    // (exact) or holds Item's sequence number in its actSequenceList: then the item is freed
    // here and the answer is false.
    static bool AddToReguList(std::unique_ptr<TReguActListItem> Item, TReguActList& AReguActList);
};

class TExcelToc {
public:
    QString SectionNumber;
    QString SectionName;
    QString StudyTitle;
    QString Sequence;
    QString Status;
    QString FileName;
    QString FilePath;
    QString MD5;
};

class TPDFLink {
public:
    QString SourceFile;
    int PDFPageIndex = -1;
    QString LinkType;
    QString LinkData;
    int DestPageIndex = -1;
    QString DestName;
    // The PDF view's destination object; not owned.
    void* LinkDest = nullptr;
    PdfView* sender = nullptr;
};

class TUISetting {
public:
    QString NodeName;
    QString FileName;
};

class TStudyListItem {
public:
    QString StudyID;
    QString StudyTitle;
    QString StudyType;
    PItemNodeInfo itemNodeInfo = nullptr;
    PVirtualNode studyNode = nullptr;
};

class TOfflineNodeInfo {
public:
    QString SectionName;
    QString SequenceNumber;
    QString DocumentTitle;
    QString LocalFileName;
    QString FileSize;
    int DocImageIndex = 0;
    QString LifecycleStatus;
    QString Location;
    QString OriginalURL;
};

struct TPromotionalMaterialRecord {
    QString PMSectionTagName;
    QString PMSectionTitle;
    QString PMAudienceType;
    QString PMDocType;
    QString PMType;
    QString MaterialID;
    QString IssueDate;
};
