#pragma once
// The record of the open application: its sequences, its submission types and the compressed
// merged documents.

#include "common/Tasks.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/Xml.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TSubmissionInfo;

class TSubmissionType {
public:
    QString Code;
    QString Display;
};

// The open application. Owns its submission types and the two compressed merged documents;
// the sequences belong to the store.
class TApplicationInfo : public TModelObject {
public:
    TApplicationInfo();
    ~TApplicationInfo() override;

    bool IsMixedDtd = false;
    QString MaxSeqNum;
    QString Region;
    QString RegionDtdVersion;
    QString Caption;
    QString FolderName;
    QString DrugNames;
    QString AppFolderName;
    QString PhysicalFolderName;
    QString AUECTDNumber;
    QString AUSubmissionNumber;
    bool ContainSTF = false;
    bool ContainsUS33Sequence = false;

    // Appends the sequence unless one with the same SequenceNumber (exact) is listed; answers
    // whether it was appended.
    bool AddToSubmissionList(TSubmissionInfo* SubmInfo);
    void ClearSubmissionList();
    void DeleteSubmissionByIndex(int Index);
    // nullptr for an index outside the list.
    TSubmissionInfo* GetSubmissionByIndex(int Index) const;
    int GetSubmissionCount() const;
    int GetIndexBySubmission(const TSubmissionInfo* SubmInfo) const;
    const std::vector<TSubmissionInfo*>& GetSubmissionList() const { return SubmissionList; }
    TSubmissionInfo* GetSubmissionBySequenceNum(const QString& SequenceNum) const;
    // Changes (to a value no other application object has had in this run) whenever a sequence
    // joins or leaves the list, so that indexes built over the sequences can tell they are stale.
    // Sorting does not change it.
    std::uint64_t GetSubmissionListVersion() const { return SubmissionListVersion; }

    // stSequence: sequence number descending, text ignoring case. stDate: trimmed submission
    // date descending, text ignoring case; equal dates by sequence number descending.
    void SortSubmissions(TSortType SortType);

    // Reads "SubmissionType/<region>/<version or "mixed">/sequence-type.xml" of the system
    // folder. A missing file leaves the list empty; an unreadable one throws
    // std::runtime_error after emptying the list.
    void LoadAllSubmissionTypes();
    const TOwnedTextObjectList<TSubmissionType>& GetAllSubmissionTypes() const { return AllSubmissionTypes; }

    // Keep the XML of a merged root element compressed; a null node changes nothing. The text is
    // taken at once; compressing it runs on a worker thread, and the getters wait for it.
    void SaveMergedXMLToStream(const xml::Node& IndexRootNode);
    void SaveMergedRegionalXMLToStream(const xml::Node& RegionRootNode);
    // The same with the text made by `IndexText` on the worker thread as well: it must own what
    // it reads, and it is let go as soon as the text is made.
    void SaveMergedXMLToStream(std::function<QByteArray()> IndexText);
    void SaveMergedRegionalXMLToStream(std::function<QByteArray()> RegionText);
    // The stored XML as UTF-8 text; empty when nothing was stored.
    QByteArray GetUnzippedBackboneStream() const;
    QByteArray GetUnzippedRegionalStream() const;
    // The stored bytes themselves: the UTF-8 length (32-bit little-endian), then the zlib stream.
    QByteArray GetCompressedBackboneStream() const;
    QByteArray GetCompressedRegionalStream() const;
    // False while a compression (and whatever its text maker frees) still runs: the object's
    // destructor would wait for it.
    bool StoredStreamsReady() const;

private:
    // A compressed text, or its compression still running.
    struct TCompressedText {
        QByteArray Bytes;
        std::unique_ptr<TTaskAhead<QByteArray>> Pending;
    };
    void storeCompressed(TCompressedText& target, QByteArray utf8);
    void storeCompressed(TCompressedText& target, std::function<QByteArray()> utf8);
    QByteArray compressedBytes(TCompressedText& text) const;

    std::vector<TSubmissionInfo*> SubmissionList;
    mutable std::mutex StreamLock;
    mutable TCompressedText BackBoneStream;
    mutable TCompressedText RegionalStream;
    TOwnedTextObjectList<TSubmissionType> AllSubmissionTypes;
    std::uint64_t SubmissionListVersion = 0;
    void SubmissionListChanged();
};
