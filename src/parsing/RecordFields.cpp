/*
 * Looks up field tables and creates records by class name, so that callers can handle a record
 * without knowing its type. The tables come from the envelope and US administrative units and are
 * gathered once, on first use; TRecord::Fields finds its own through ClassName. The item classes
 * form a separate list, so a class can have a table and still not be creatable here.
 */
#include "parsing/RecordFields.h"

#include "parsing/Envelopes.h"
#include "parsing/USAdmin.h"

#include <QHash>

namespace {

struct FieldTables {
    QHash<QString, TFieldTable> byClass;

    FieldTables()
    {
        std::vector<std::pair<QString, TFieldTable>> all;
        AddEnvelopeFieldTables(all);
        AddUSAdminFieldTables(all);
        // A class name added twice keeps the later table, because insert replaces the value of an
        // existing key.
        for (auto& entry : all) byClass.insert(entry.first, std::move(entry.second));
    }
};

const FieldTables& Tables()
{
    // Built by the first caller, with initialization guarded by the language, and constant
    // afterwards. The pointers GetRecordFields hands out therefore stay valid.
    static const FieldTables tables;
    return tables;
}

template <class T> std::unique_ptr<TRecord> Make() { return std::make_unique<T>(); }

struct ItemClass {
    QString name;
    std::unique_ptr<TRecord> (*create)();
};

const std::vector<ItemClass>& ItemClasses()
{
    static const std::vector<ItemClass> classes = {
        {TGalenicForm::StaticClassName(), &Make<TGalenicForm>},
        {TEfficacy::StaticClassName(), &Make<TEfficacy>},
        {TMultipleApplication::StaticClassName(), &Make<TMultipleApplication>},
        {TZA21MultipleApplication::StaticClassName(), &Make<TZA21MultipleApplication>},
        {TUS33ApplicantContact::StaticClassName(), &Make<TUS33ApplicantContact>},
        {TTelephone::StaticClassName(), &Make<TTelephone>},
        {TUS33Application::StaticClassName(), &Make<TUS33Application>},
        {TUS33CrossRefApps::StaticClassName(), &Make<TUS33CrossRefApps>},
        {TUS33Leaf::StaticClassName(), &Make<TUS33Leaf>},
        {TUS33Xref::StaticClassName(), &Make<TUS33Xref>},
        {TAU30Data::StaticClassName(), &Make<TAU30Data>},
        {TZASubmission::StaticClassName(), &Make<TZASubmission>},
    };
    return classes;
}

} // namespace

const TFieldTable& TRecord::Fields() const
{
    // Static, so that the reference returned for a class without a table outlives the call.
    static const TFieldTable none;
    const TFieldTable* table = GetRecordFields(ClassName());
    return table ? *table : none;
}

const TFieldTable* GetRecordFields(const QString& className)
{
    const auto& byClass = Tables().byClass;
    auto it = byClass.constFind(className);
    return it == byClass.constEnd() ? nullptr : &it.value();
}

const TFieldDesc* FindRecordField(const TFieldTable& table, const QString& name)
{
    // The first match wins; in a table made by Concat, an inherited field hides an own field of
    // the same name.
    for (const TFieldDesc& field : table)
        if (field.Name == name) return &field;
    return nullptr;
}

std::unique_ptr<TRecord> CreateRecordByClassName(const QString& className)
{
    for (const ItemClass& c : ItemClasses())
        if (c.name == className) return c.create();
    return nullptr;
}

QStringList RecordItemClassNames()
{
    QStringList names;
    for (const ItemClass& c : ItemClasses()) names.append(c.name);
    return names;
}

namespace recordfields {

TFieldTable Concat(const TFieldTable& base, const TFieldTable& own)
{
    // Works on a copy, leaving the base table unchanged. With 3 base and 2 own fields, the own
    // ones land at indexes 3 and 4.
    TFieldTable all = base;
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

} // namespace recordfields
