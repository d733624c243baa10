// Reading the valid-values files of the study search.
//
// General layout (any root name): "category" elements (attribute "name"), at most one
// effective "property" and "file-tag" element (a later one replaces an earlier one), each
// holding "valid-value" elements with the attributes "realm" and "value".
// US 3.3 layout: only "category" elements; the one named "property" holds the property values,
// the one named "leaf-tag" the file-tag values, every other one is a category; its
// "valid-value" elements carry "info-type" (the realm) and "name" (the value).

#include "parsing/ValidValues.h"

#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/ApplicationReader.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

const QString kGeneralFile = QStringLiteral("STF-Valid-Values.xml");
const QString k10aFile = QStringLiteral("STF-Valid-Values-1.0a.xml");
const QString k33File = QStringLiteral("STF-Valid-Values-3.3.xml");

// Attribute names of the two layouts.
struct ItemAttributes {
    QLatin1String realm;
    QLatin1String value;
};
constexpr ItemAttributes kGeneralAttributes{QLatin1String("realm"), QLatin1String("value")};
constexpr ItemAttributes k33Attributes{QLatin1String("info-type"), QLatin1String("name")};

// One item per "valid-value" child, in file order; attributes as written, absent ones empty.
// `bind` sets the item's back reference.
template <class Owner, class Bind>
void readItems(const xml::Node& element, const ItemAttributes& names, Owner& owner, Bind bind)
{
    for (const xml::Node& child : element.childElements(QStringLiteral("valid-value"))) {
        auto item = std::make_unique<TValidValueItem>();
        item->Realm = child.attribute(names.realm);
        item->Value = child.attribute(names.value);
        bind(*item);
        owner.ValidValueItemList.push_back(std::move(item));
    }
}

void addCategory(TValidValueObject& object, const QString& name, const xml::Node& element, const ItemAttributes& names)
{
    auto category = std::make_unique<TValidValueCategory>();
    category->name = name;
    TValidValueCategory* raw = category.get();
    readItems(element, names, *category, [raw](TValidValueItem& item) { item.ValidValueCategory = raw; });
    object.ValidValueCategoryList.push_back(std::move(category));
}

void setProperty(TValidValueObject& object, const xml::Node& element, const ItemAttributes& names)
{
    auto property = std::make_unique<TValidValueProperty>();
    TValidValueProperty* raw = property.get();
    readItems(element, names, *property, [raw](TValidValueItem& item) { item.ValidValueProperty = raw; });
    object.ValidValueProperty = std::move(property);
}

void setFileTag(TValidValueObject& object, const xml::Node& element, const ItemAttributes& names)
{
    auto fileTag = std::make_unique<TValidValueFileTag>();
    TValidValueFileTag* raw = fileTag.get();
    readItems(element, names, *fileTag, [raw](TValidValueItem& item) { item.ValidValueFileTag = raw; });
    object.ValidValueFileTag = std::move(fileTag);
}

// Loads a valid-values file; throws with the loader's message when it cannot.
void loadOrThrow(xml::Document& doc, const QString& fileName)
{
    xml::ParseError error;
    if (!doc.load(fileName, &error)) {
        const QString message = error.line > 0
            ? QStringLiteral("%1 (%2, line %3)").arg(error.message, fileName).arg(error.line)
            : QStringLiteral("%1 (%2)").arg(error.message, fileName);
        throw std::runtime_error(message.toStdString());
    }
    if (!doc.documentElement()) throw std::runtime_error(("No root element in " + fileName).toStdString());
}

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

TValidValueCategory* TValidValueObject::FindCategory(const QString& categoryName) const
{
    for (const auto& c : ValidValueCategoryList)
        if (c->name == categoryName) return c.get();
    return nullptr;
}

std::unique_ptr<TValidValueObject> TApplicationReader::ParseValidValueObjectExt(const QString& VVFileName)
{
    xml::Document doc;
    loadOrThrow(doc, VVFileName);
    const xml::Node root = doc.documentElement();
    if (!root.firstChild()) return nullptr;

    auto object = std::make_unique<TValidValueObject>();
    for (const xml::Node& child : root.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("category"))
            addCategory(*object, child.attribute(QStringLiteral("name")), child, kGeneralAttributes);
        else if (name == QLatin1String("property"))
            setProperty(*object, child, kGeneralAttributes);
        else if (name == QLatin1String("file-tag"))
            setFileTag(*object, child, kGeneralAttributes);
    }
    return object;
}

std::unique_ptr<TValidValueObject> TApplicationReader::ParseValidValueObject()
{
    const QString sys = GetSystemDir();
    const QString general = sys + kGeneralFile;
    QString chosen = general;
    // Study tagging files older than 2.2 (an empty version included) have their own values.
    if (m_document.STFFileVersion < QLatin1String("2.2")
        && QFileInfo::exists(paths::ResolveCaseInsensitive(sys + k10aFile)))
        chosen = sys + k10aFile;
    try {
        return ParseValidValueObjectExt(chosen);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("ParseValidValueObject raise exception: ") + messageOf(e));
    }
    return ParseValidValueObjectExt(general);
}

std::unique_ptr<TValidValueObject> TApplicationReader::ParseValidValueObject33()
{
    const QString sys = GetSystemDir();
    try {
        xml::Document doc;
        loadOrThrow(doc, sys + k33File);
        const xml::Node root = doc.documentElement();
        if (!root.firstChild()) return nullptr;

        auto object = std::make_unique<TValidValueObject>();
        for (const xml::Node& category : root.childElements(QStringLiteral("category"))) {
            const QString name = category.attribute(QStringLiteral("name"));
            if (name == QLatin1String("property"))
                setProperty(*object, category, k33Attributes);
            else if (name == QLatin1String("leaf-tag"))
                setFileTag(*object, category, k33Attributes);
            else
                addCategory(*object, name, category, k33Attributes);
        }
        return object;
    } catch (const std::exception& e) {
        QString prefix = LangText("log.pvovalue.raise.exception");
        // Without the language text the line would be a bare message.
        if (prefix.isEmpty()) prefix = QStringLiteral("ParseValidValueObject33 raise exception: ");
        WriteLog(prefix + messageOf(e));
    }
    return ParseValidValueObjectExt(sys + kGeneralFile);
}
