/*
 * Holds a leaf's texts in a small form that still gives them back as they were set: a checksum as
 * bytes, and a path or location as a flag saying that url yields it, with plain text in the extras
 * where that does not work; recurring texts are held as one shared set. The setters choose the
 * form and clear what an earlier one left; the getters rebuild or look up the text. Since paths
 * and locations are compared with url when set, url has to be in place first.
 */
#include "foundation/LeafInfo.h"

#include "common/Http.h"

#include <memory>
#include <utility>

bool TLeafRareAttributes::IsEmpty() const
{
    return xlink_role.isEmpty() && xlink_show.isEmpty() && xlink_actuate.isEmpty() && font_library.isEmpty()
        && keywords.isEmpty() && xmlns_xlink.isEmpty() && xml_lang.isEmpty();
}

bool TLeafSharedTexts::operator==(const TLeafSharedTexts& other) const
{
    const auto same = [](const QString& a, const QString& b) {
        // Mostly texts handed out shared: compared by address before by content.
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    };
    return same(checksum_type, other.checksum_type) && same(xlink_type, other.xlink_type)
        && same(application_version, other.application_version) && same(elementName, other.elementName)
        && same(parentSecProperties, other.parentSecProperties) && same(rare.xlink_role, other.rare.xlink_role)
        && same(rare.xlink_show, other.rare.xlink_show) && same(rare.xlink_actuate, other.rare.xlink_actuate)
        && same(rare.font_library, other.rare.font_library) && same(rare.keywords, other.rare.keywords)
        && same(rare.xmlns_xlink, other.rare.xmlns_xlink) && same(rare.xml_lang, other.rare.xml_lang);
}

namespace {

const TLeafSharedTexts& noSharedTexts()
{
    static const TLeafSharedTexts none;
    return none;
}

// The texts last set on this thread, handed to the next leaf that has the same: the leaves of
// one section follow each other.
thread_local std::shared_ptr<const TLeafSharedTexts> t_lastSharedTexts;

} // namespace

const TLeafSharedTexts& TLeafInfo::shared() const { return m_shared ? *m_shared : noSharedTexts(); }

template <class F> void TLeafInfo::editShared(F&& edit)
{
    // Edits a copy, because other leaves may hold the same set; the result is then matched again,
    // so it may end up shared once more.
    TLeafSharedTexts texts = shared();
    edit(texts);
    SetSharedTexts(std::move(texts));
}

void TLeafInfo::SetSharedTexts(TLeafSharedTexts texts, const TLeafInfo* like)
{
    // Nearly every leaf has the texts of the leaf before it, or of the record it is like.
    if (like && like->m_shared && *like->m_shared == texts) {
        m_shared = like->m_shared;
        return;
    }
    // Only the last set is remembered: for leaves with sets A, B, A and no matching `like`, the
    // third gets a second copy of A, so equal texts need not mean SharesTextsWith.
    if (t_lastSharedTexts && *t_lastSharedTexts == texts) {
        m_shared = t_lastSharedTexts;
        return;
    }
    // All-empty texts are held as null, so a set that exists has at least one text, and
    // t_lastSharedTexts survives a leaf without them.
    if (texts == noSharedTexts()) {
        m_shared.reset();
        return;
    }
    t_lastSharedTexts = std::make_shared<const TLeafSharedTexts>(std::move(texts));
    m_shared = t_lastSharedTexts;
}

void TLeafInfo::SetChecksumType(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.checksum_type = text; });
}

void TLeafInfo::SetXlinkType(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.xlink_type = text; });
}

void TLeafInfo::SetApplicationVersion(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.application_version = text; });
}

void TLeafInfo::SetParentSecProperties(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.parentSecProperties = text; });
}

bool TLeafInfo::IsPdf() const
{
    const QStringView name = url.endsWith(QLatin1Char('}')) ? QStringView(url).chopped(1) : QStringView(url);
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Whether the 32 characters at `in` are the hexadecimal digits of an MD5 digest, of one case
// only (a text that mixes them is kept as written): its bytes into `digest`, whether upper case
// into `upper`.
template <typename Char> bool readDigest(const Char* in, std::array<std::uint8_t, 16>& digest, bool& upper)
{
    // Digits 0 to 9 set neither flag, so a digest written with them alone reads as lower case;
    // "aF" sets both and is refused at the end.
    bool lowerSeen = false;
    bool upperSeen = false;
    for (qsizetype i = 0; i < 32; i += 2) {
        const auto first = char16_t(in[i]);
        const auto second = char16_t(in[i + 1]);
        const int high = hexValue(first);
        const int low = hexValue(second);
        // The bytes read so far stay in `digest`, so its content means nothing after an answer of
        // false.
        if (high < 0 || low < 0) return false;
        for (const char16_t c : {first, second}) {
            lowerSeen = lowerSeen || (c >= u'a' && c <= u'f');
            upperSeen = upperSeen || (c >= u'A' && c <= u'F');
        }
        // The first character gives the high four bits: "3f" becomes 3 << 4 | 15, which is 63.
        digest[std::size_t(i / 2)] = std::uint8_t(high << 4 | low);
    }
    upper = upperSeen;
    return !(lowerSeen && upperSeen);
}

} // namespace

QString TLeafInfo::checksum() const
{
    if (m_checksumForm == ChecksumAsText) return Extras().checksum;
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    const char* digits = m_checksumForm == ChecksumLowerDigest ? lower : upper;
    QString text(32, Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < m_digest.size(); ++i) {
        out[2 * i] = QLatin1Char(digits[m_digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[m_digest[i] & 0xf]);
    }
    return text;
}

void TLeafInfo::SetChecksum(const QString& text)
{
    std::array<std::uint8_t, 16> digest{};
    bool upper = false;
    // The length is checked first, as readDigest reads 32 characters without looking for an end.
    if (text.size() == 32 && readDigest(reinterpret_cast<const char16_t*>(text.utf16()), digest, upper)) {
        setDigest(digest, upper);
        return;
    }
    m_checksumForm = ChecksumAsText;
    m_digest = {};
    // An empty text makes no extras, yet when they exist it must overwrite the text held there
    // before.
    if (!text.isEmpty() || HasExtras()) EditExtras().checksum = text;
}

void TLeafInfo::SetChecksumFromUtf8(QByteArrayView utf8)
{
    std::array<std::uint8_t, 16> digest{};
    bool upper = false;
    // Hexadecimal digits are one byte each in UTF-8, so a digest is read without making a QString;
    // other text takes the way through SetChecksum.
    if (utf8.size() == 32 && readDigest(reinterpret_cast<const unsigned char*>(utf8.data()), digest, upper)) {
        setDigest(digest, upper);
        return;
    }
    SetChecksum(QString::fromUtf8(utf8));
}

void TLeafInfo::setDigest(const std::array<std::uint8_t, 16>& digest, bool upper)
{
    m_digest = digest;
    m_checksumForm = upper ? ChecksumUpperDigest : ChecksumLowerDigest;
    // Drops a text set earlier, so that the checksum is held in one form only.
    if (HasExtras()) EditExtras().checksum = QString();
}

bool TLeafInfo::SameChecksumAs(const TLeafInfo& other) const
{
    // A text that can be held as a digest always is, and its case fixes the form, so unequal forms
    // mean unequal texts; the same digest in upper and lower case counts as different.
    if (m_checksumForm != other.m_checksumForm) return false;
    if (m_checksumForm != ChecksumAsText) return m_digest == other.m_digest;
    const QString& a = Extras().checksum;
    const QString& b = other.Extras().checksum;
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

QString TLeafInfo::RelativePath() const
{
    if (!m_relativePathOfUrl) return Extras().relativePath;
    QString path;
    RelativePathOfLocation(url, &path);
    return path;
}

void TLeafInfo::SetRelativePath(const QString& path)
{
    QString own;
    // The flag is set only when url yields exactly this path, so RelativePath gives back what was
    // set; an empty path is never flagged.
    m_relativePathOfUrl = !path.isEmpty() && RelativePathOfLocation(url, &own) && own == path;
    if (m_relativePathOfUrl) {
        if (HasExtras()) EditExtras().relativePath = QString();
    } else if (!path.isEmpty() || HasExtras()) {
        EditExtras().relativePath = path;
    }
}

void TLeafInfo::SetRelativePathOfUrl(const QString& EctdNum)
{
    // Most urls name their relative path themselves: nothing is kept of it then.
    if (RelativePathOfLocation(url, nullptr)) {
        m_relativePathOfUrl = true;
        if (HasExtras()) EditExtras().relativePath = QString();
        return;
    }
    SetRelativePath(GetRelativePathFromURL(url, EctdNum));
}

void TLeafInfo::SetOriginalURL(const QString& location)
{
    // OriginalURL then answers url itself, so a later change of url shows there too.
    m_originalIsUrl = !location.isEmpty() && location == url;
    if (m_originalIsUrl) {
        if (HasExtras()) EditExtras().OriginalURL = QString();
    } else if (!location.isEmpty() || HasExtras()) {
        EditExtras().OriginalURL = location;
    }
}

void TLeafInfo::SetLocationOf(const TLeafInfo& other)
{
    url = other.url;
    m_relativePathOfUrl = other.m_relativePathOfUrl;
    m_originalIsUrl = other.m_originalIsUrl;
    // Entered also when only this leaf has extras: the empty texts of `other` must then replace
    // its old ones.
    if (HasExtras() || other.HasExtras()) {
        TLeafExtras& extras = EditExtras();
        extras.relativePath = other.Extras().relativePath;
        extras.OriginalURL = other.Extras().OriginalURL;
    }
}

bool TLeafInfo::SameLocationAs(const TLeafInfo& other) const
{
    const auto same = [](const QString& a, const QString& b) {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    };
    // url comes first since it is cheap to compare, while RelativePath may have to build its text.
    if (!same(url, other.url)) return false;
    // Both the url's own: the same with the same url.
    if (!(m_relativePathOfUrl && other.m_relativePathOfUrl) && RelativePath() != other.RelativePath()) return false;
    return same(OriginalURL(), other.OriginalURL());
}
