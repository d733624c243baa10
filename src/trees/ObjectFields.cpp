/*
 * Turns a record into a flat list of named fields by way of the field table found under its class
 * name. ObjectFields looks up the table, InheritedCount finds how many leading entries come from a
 * base class, and ReadField reads each entry through the accessor that fits its kind. Product
 * names are handled before the table lookup and get their two fields by hand. Items and
 * sub-objects are returned as plain pointers to objects held elsewhere, so a field list must not
 * be used after its record is gone.
 */
#include "trees/ObjectFields.h"

#include "foundation/ModelStore.h"
#include "foundation/SubmissionInfo.h"
#include "parsing/Envelopes.h"
#include "parsing/RecordFields.h"
#include "parsing/USAdmin.h"

namespace {

// Record base classes that declare fields of their own. The field table of a class derived from
// one of them starts with the base class's fields; the walk shows those last.
struct BaseClass {
    bool (*matches)(const TRecord&);
    const char* name;
};

template <class T> bool isA(const TRecord& r) { return dynamic_cast<const T*>(&r) != nullptr; }

const BaseClass kBaseClasses[] = {
    {&isA<TTHEnvelope>, "TTHEnvelope"},
    {&isA<TAU30CodeBlock>, "TAU30CodeBlock"},
};

// Number of leading entries of `table` that the record inherits.
std::size_t InheritedCount(const TRecord& record, const TFieldTable& table)
{
    for (const BaseClass& base : kBaseClasses) {
        if (!base.matches(record)) continue;
        const TFieldTable* baseTable = GetRecordFields(QString::fromLatin1(base.name));
        // The base table counts only when it is a prefix of this one, matched name by name; any
        // mismatch gives 0, and the fields then stay in plain table order.
        if (!baseTable || baseTable->size() > table.size()) return 0;
        for (std::size_t i = 0; i < baseTable->size(); ++i)
            if ((*baseTable)[i].Name != table[i].Name) return 0;
        return baseTable->size();
    }
    return 0;
}

TObjectField ReadField(const TFieldDesc& desc, const TRecord& constRecord)
{
    // The accessors of the field tables take a mutable record; they are only read here.
    TRecord& record = const_cast<TRecord&>(constRecord);
    // A missing accessor or a null result leaves the default value, so the field is still listed,
    // just empty.
    TObjectField field;
    field.Name = desc.Name;
    switch (desc.Kind) {
    case TFieldKind::fkString:
        field.kind = TObjectField::Value;
        if (const QString* text = desc.Text ? desc.Text(record) : nullptr) field.Text = *text;
        break;
    case TFieldKind::fkStringList:
        field.kind = TObjectField::StringList;
        if (const QStringList* texts = desc.Texts ? desc.Texts(record) : nullptr) field.Strings = *texts;
        break;
    case TFieldKind::fkObjectList: {
        field.kind = TObjectField::ObjectList;
        // Items that are not records (Taiwanese product names) are read from the list itself.
        if (const auto* tw = dynamic_cast<const TTWSubmission*>(&constRecord);
            tw && desc.Name == QLatin1String("ProductNameList")) {
            for (const auto& item : tw->ProductNameList)
                if (item) field.Items.push_back(item.get());
            break;
        }
        const int count = desc.Count ? desc.Count(record) : 0;
        // Null items are dropped, so Items can be shorter than count and its positions need not
        // match the record's indexes.
        for (int i = 0; i < count; ++i)
            if (const TRecord* item = desc.Item ? desc.Item(record, i) : nullptr) field.Items.push_back(item);
        break;
    }
    case TFieldKind::fkObject:
        field.kind = TObjectField::Object;
        field.Obj = desc.Object ? desc.Object(record) : nullptr;
        break;
    }
    return field;
}

TObjectField TextField(const QString& name, const QString& text)
{
    TObjectField field;
    field.Name = name;
    field.kind = TObjectField::Value;
    field.Text = text;
    return field;
}

} // namespace

QString ObjectClassName(const TModelObject* obj)
{
    if (!obj) return QString();
    if (const auto* record = dynamic_cast<const TRecord*>(obj)) return record->ClassName();
    if (dynamic_cast<const TProductName*>(obj)) return QStringLiteral("TProductName");
    return QString();
}

std::vector<TObjectField> ObjectFields(const TModelObject* obj)
{
    std::vector<TObjectField> fields;
    if (!obj) return fields;

    if (const auto* product = dynamic_cast<const TProductName*>(obj)) {
        fields.push_back(TextField(QStringLiteral("ProdName"), product->ProdName));
        fields.push_back(TextField(QStringLiteral("ProdType"), product->ProdType));
        return fields;
    }

    const auto* record = dynamic_cast<const TRecord*>(obj);
    if (!record) return fields;
    const TFieldTable* table = GetRecordFields(record->ClassName());
    if (!table) return fields;

    // With 3 inherited entries in a table of 5, the loops read entries 3, 4, 0, 1, 2. When the
    // record's table is the base table itself, every entry counts as inherited: the first loop
    // does nothing and the second keeps table order.
    const std::size_t inherited = InheritedCount(*record, *table);
    fields.reserve(table->size());
    for (std::size_t i = inherited; i < table->size(); ++i) fields.push_back(ReadField((*table)[i], *record));
    for (std::size_t i = 0; i < inherited; ++i) fields.push_back(ReadField((*table)[i], *record));
    return fields;
}
