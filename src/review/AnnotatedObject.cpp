/*
 * Turns the key of an annotated item into its XML record and back, and compares two such keys.
 * ToXML and FromXML share one set of element names, so a name changed in one must change in the
 * other. EqualTo reads objectType first and lets it decide which other fields count.
 * ReviewSectionKey derives the text for a section from its tag name and property values.
 */
#include "review/AnnotatedObject.h"

#include "foundation/SectionInfo.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TAnnotatedObject::FromXML(const QString& StrXML)
{
    // A field whose element is absent keeps its present value, because nothing is cleared first;
    // unknown element names are passed over.
    ReadRecordXML(StrXML, QStringLiteral("annotatedObject"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("objectType"))
            objectType = ChildText(c);
        else if (n == QLatin1String("ectdNum"))
            ectdNum = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("ectdSeqNum"))
            ectdSeqNum = ChildText(c);
        else if (n == QLatin1String("sectionName"))
            sectionName = ChildText(c);
        else if (n == QLatin1String("leafId"))
            leafId = ChildText(c);
        else if (n == QLatin1String("relativePath"))
            relativePath = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("pageNum"))
            pageNum = ChildText(c);
        else if (n == QLatin1String("eCTDPath"))
            eCTDPath = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("region"))
            ApplicationRegion = ChildText(c);
    });
}

QString TAnnotatedObject::ToXML() const
{
    return QStringLiteral("<annotatedObject>") + PlainElement(QStringLiteral("objectType"), objectType)
        + CDATAElement(QStringLiteral("ectdNum"), ectdNum) + PlainElement(QStringLiteral("ectdSeqNum"), ectdSeqNum)
        + CDATAElementAsIs(QStringLiteral("sectionName"), sectionName) + PlainElement(QStringLiteral("leafId"), leafId)
        + CDATAElement(QStringLiteral("relativePath"), relativePath)
        + PlainElementWhenSet(QStringLiteral("pageNum"), pageNum) + CDATAElement(QStringLiteral("eCTDPath"), eCTDPath)
        + PlainElement(QStringLiteral("region"), ApplicationRegion) + QStringLiteral("</annotatedObject>");
}

bool TAnnotatedObject::EqualTo(const TAnnotatedObject* OtherAnnotatedObject) const
{
    if (!OtherAnnotatedObject) {
        WriteLog(QStringLiteral("OtherAnnotatedObject is null."));
        return false;
    }
    const TAnnotatedObject& o = *OtherAnnotatedObject;
    if (objectType != o.objectType) return false;
    const bool common = ectdNum == o.ectdNum && ectdSeqNum == o.ectdSeqNum && ApplicationRegion == o.ApplicationRegion;
    const QString& t = objectType;
    // Two "Leaf" keys that differ in leafId are different items, while two "Section" keys that
    // differ only there are equal.
    if (t == QLatin1String("Leaf") || t == QLatin1String("NeeSLeaf") || t == QLatin1String("STFLeaf")
        || t == QLatin1String("STFSection") || t == QLatin1String("STFComposite"))
        return common && sectionName == o.sectionName && leafId == o.leafId && relativePath == o.relativePath;
    if (t == QLatin1String("Section") || t == QLatin1String("NeeSSection"))
        return common && sectionName == o.sectionName && relativePath == o.relativePath;
    if (t == QLatin1String("Document")) return common && relativePath == o.relativePath;
    if (t == QLatin1String("Module")) return common && sectionName == o.sectionName;
    if (t == QLatin1String("Submission")) return common;
    // An objectType not listed above, the empty one included, never compares equal.
    return false;
}

QString ReviewSectionKey(const TSectionInfo* Section)
{
    if (!Section) return {};
    QString key = Section->TagName;
    // Tag "a" with values "x" and "y" gives "a_x_y". A null entry adds nothing, but an empty value
    // still adds its underscore.
    for (const TPropertyValueObject* v : Section->PropertyValueObjectList)
        if (v) key += QLatin1Char('_') + v->Value;
    return key;
}
