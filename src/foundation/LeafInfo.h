#pragma once
// The leaf record: one document of a sequence, with the parts of it that are held apart (the
// texts leaves share, the attributes and members few leaves have).

#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/SparsePart.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TSubmissionInfo;
class TSectionInfo;
class TStudySection;
class TSTFProperty;
class TSTFFileTag;

// The attributes of a leaf element that few leaves carry.
struct TLeafRareAttributes {
    QString xlink_role;
    QString xlink_show;
    QString xlink_actuate;
    QString font_library;
    QString keywords;
    QString xmlns_xlink;
    QString xml_lang;

    bool IsEmpty() const;
};

// The texts of a leaf that recur from leaf to leaf (the same few values over a whole
// application, or over the leaves of one section): held once for all the leaves that have the
// same, and never changed in place (a change makes the leaf a set of its own).
struct TLeafSharedTexts {
    QString checksum_type;
    QString xlink_type;
    QString application_version;
    QString elementName;
    QString parentSecProperties;
    TLeafRareAttributes rare;

    bool operator==(const TLeafSharedTexts& other) const;
};

// The members of a leaf that few leaves fill: the properties and tags of a study tagging file's
// leaf, the checksum worked out when checksums are verified, the version attribute and the
// country of a country-specific section.
struct TLeafExtras {
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    QString ActualChecksum;
    QString version;
    QString SectionSpecificCountry;
    // The checksum as written when it is no digest of one case (see TLeafInfo::checksum).
    QString checksum;
    // The leaf's relative path and original location where they are not its url's own (see
    // TLeafInfo::RelativePath, TLeafInfo::OriginalURL).
    QString relativePath;
    QString OriginalURL;
};

class TLeafInfo : public TModelObject {
public:
    static constexpr std::uint8_t StatusNotWorkedOut = 254;

    QString ID;
    QString operation;
    QString xlink_href;
    QString title;
    QString modified_file;
    QString url;
    QString containerFile;
    QString SectionNodeName;
    QString SectionValue;
    TSubmissionInfo* SubmInfo = nullptr;
    QString OwnerFileName;
    TStudySection* StudySection = nullptr;
    // The section the leaf is listed in; null for a leaf outside any section (a study's leaf, a
    // form of the US admin block).
    TSectionInfo* Section = nullptr;
    // The small members together at the end, without holes between them: an open holds one
    // record per document.
    std::int16_t ImageIndex = 0;
    TChecksumVerifyStatus ChecksumVerifyStatus = cvsUnverified;
    TChecksumVerifyItem ChecksumVerifyItem = cviLeafFile;
    std::uint8_t Status = StatusNotWorkedOut;
    bool referSameFile = false;

private:
    // How the texts of RelativePath, OriginalURL and checksum are held; here, beside the small
    // members, so that the record packs.
    enum ChecksumForm : std::uint8_t { ChecksumAsText, ChecksumLowerDigest, ChecksumUpperDigest };
    bool m_relativePathOfUrl : 1 = false; // RelativePath is the url's own
    bool m_originalIsUrl : 1 = false; // OriginalURL is the url
    std::uint8_t m_checksumForm : 2 = ChecksumAsText; // else m_digest holds the checksum
    std::array<std::uint8_t, 16> m_digest{};

public:
    // The document's relative path ("0003\m1\us\cover.pdf"): as set, worked out from the url
    // when it is the url's own (RelativePathOfLocation), so that most leaves hold no copy of it.
    // Empty until set. A url changed afterwards changes a relative path that was its own.
    QString RelativePath() const;
    void SetRelativePath(const QString& path);
    // Sets GetRelativePathFromURL(url, EctdNum): how the reading names a leaf's document.
    void SetRelativePathOfUrl(const QString& EctdNum);
    // The checksum as written: 32 hexadecimal digits of one case (an MD5 digest) are held as
    // their 16 bytes and given back as written, any other text is held as it is.
    QString checksum() const;
    void SetChecksum(const QString& text);
    // The same for a text written in UTF-8.
    void SetChecksumFromUtf8(QByteArrayView utf8);
    // Whether both hold the same checksum text.
    bool SameChecksumAs(const TLeafInfo& other) const;
    // The location as first worked out: as set, held as the url itself when it was the url.
    const QString& OriginalURL() const { return m_originalIsUrl ? url : Extras().OriginalURL; }
    void SetOriginalURL(const QString& location);
    // url, original location and relative path those of `other`.
    void SetLocationOf(const TLeafInfo& other);
    // Whether url, original location and relative path are the same texts as those of `other`.
    bool SameLocationAs(const TLeafInfo& other) const;

    // Texts that recur from leaf to leaf, held once for the leaves that have the same (see
    // TLeafSharedTexts): empty when absent.
    const QString& checksum_type() const { return shared().checksum_type; }
    const QString& xlink_type() const { return shared().xlink_type; }
    const QString& application_version() const { return shared().application_version; }
    const QString& elementName() const { return shared().elementName; }
    // The leaf element's attributes that are not listed apart, as " [name: value]" each.
    const QString& parentSecProperties() const { return shared().parentSecProperties; }
    void SetChecksumType(const QString& text);
    void SetXlinkType(const QString& text);
    void SetApplicationVersion(const QString& text);
    void SetParentSecProperties(const QString& text);
    // All of them at once: shared with `like` when it has the same, else with a leaf made on this
    // thread just before that has the same.
    void SetSharedTexts(TLeafSharedTexts texts, const TLeafInfo* like = nullptr);
    const TLeafSharedTexts& SharedTexts() const { return shared(); }
    // Whether both hold the very same texts (not only equal ones).
    bool SharesTextsWith(const TLeafInfo& other) const { return m_shared == other.m_shared; }

    // Attributes that few leaf elements carry, held apart from the leaf: empty when absent.
    const QString& xlink_role() const { return shared().rare.xlink_role; }
    const QString& xlink_show() const { return shared().rare.xlink_show; }
    const QString& xlink_actuate() const { return shared().rare.xlink_actuate; }
    const QString& font_library() const { return shared().rare.font_library; }
    const QString& keywords() const { return shared().rare.keywords; }
    const QString& xmlns_xlink() const { return shared().rare.xmlns_xlink; }
    const QString& xml_lang() const { return shared().rare.xml_lang; }
    // The document is a PDF: its address ends in ".pdf" (any case), a closing "}" after it
    // ignored.
    bool IsPdf() const;

    // The members few leaves fill: reading costs nothing while none is set; EditExtras makes
    // them, so it is for writing only.
    const TLeafExtras& Extras() const { return m_extras.Get(); }
    TLeafExtras& EditExtras() { return m_extras.Edit(); }
    bool HasExtras() const { return m_extras.Exists(); }

private:
    void setDigest(const std::array<std::uint8_t, 16>& digest, bool upper);
    const TLeafSharedTexts& shared() const;
    template <class F> void editShared(F&& edit);
    std::shared_ptr<const TLeafSharedTexts> m_shared; // null while none is set
    TSparsePart<TLeafExtras> m_extras;
};
// One record per document: kept within the allocator's 320-byte class.
static_assert(sizeof(TLeafInfo) <= 320, "TLeafInfo grew past the 320-byte allocation class");
