#pragma once
// Base of the regional envelope and administrative records, and the field tables through which
// the XPath envelope maps fill any record by field name.
//
// A record is a plain holder: public fields, texts start empty, lists and owned sub-records are
// created by the constructor. Records are header-only (inline constructors, destructors and
// virtual functions), so any library may create and free them; the field tables and the item
// factory live in this library.
//
// Each record class lists its fields in declared order, inherited fields first, with one of four
// kinds: text, text list, object list (with the class name of its items), single sub-record.

#include "foundation/ModelStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TRecord;
struct TFieldDesc;
using TFieldTable = std::vector<TFieldDesc>;

class TRecord : public TModelObject {
public:
    TRecord() = default;
    ~TRecord() override = default;
    TRecord(const TRecord&) = delete;
    TRecord& operator=(const TRecord&) = delete;

    // The published class name ("TCHEnvelope"); map sections and list items are named by it.
    virtual QString ClassName() const = 0;
    // The fields of this object's class, in declared order (empty for an unknown class).
    const TFieldTable& Fields() const;
};

// Common base of the envelope records that a sequence's envelope lists hold.
class TEnvelopeBase : public TRecord { };

// Declares the class-name functions of a record class.
#define CORVANE_RECORD(Name)                                                                                           \
public:                                                                                                                \
    static QString StaticClassName() { return QStringLiteral(#Name); }                                                 \
    QString ClassName() const override { return StaticClassName(); }

enum class TFieldKind { fkString, fkStringList, fkObjectList, fkObject };

struct TFieldDesc {
    QString Name;
    TFieldKind Kind = TFieldKind::fkString;
    // Object list: class of its items ("" when the list has no fixed item class).
    // Sub-record: its class.
    QString ItemClass;

    // fkString
    std::function<QString*(TRecord&)> Text;
    // fkStringList
    std::function<QStringList*(TRecord&)> Texts;
    // fkObject: the current sub-record (may be null); replace it (null frees it); a fresh one.
    std::function<TRecord*(TRecord&)> Object;
    std::function<void(TRecord&, std::unique_ptr<TRecord>)> SetObject;
    std::function<std::unique_ptr<TRecord>()> NewObject;
    // fkObjectList: number of items; item i (null when the items are not records); append an
    // item of the list's item class (takes it and returns true; leaves it and returns false
    // when its class is not the list's item class).
    std::function<int(TRecord&)> Count;
    std::function<TRecord*(TRecord&, int)> Item;
    std::function<bool(TRecord&, std::unique_ptr<TRecord>&)> Append;
};

// Field tables by class name; null for a class without one.
const TFieldTable* GetRecordFields(const QString& className);
// The field of `table` named exactly `name`; null when none.
const TFieldDesc* FindRecordField(const TFieldTable& table, const QString& name);

// A new object of one of the classes that a map's object list may name (compared exactly);
// null for any other name.
std::unique_ptr<TRecord> CreateRecordByClassName(const QString& className);
// The class names CreateRecordByClassName knows, in a fixed order.
QStringList RecordItemClassNames();

// ---- building field tables ----

namespace recordfields {

template <class C> TFieldDesc TextField(const QString& name, QString C::*member)
{
    TFieldDesc d;
    d.Name = name;
    d.Kind = TFieldKind::fkString;
    d.Text = [member](TRecord& r) { return &(static_cast<C&>(r).*member); };
    return d;
}

template <class C> TFieldDesc TextListField(const QString& name, QStringList C::*member)
{
    TFieldDesc d;
    d.Name = name;
    d.Kind = TFieldKind::fkStringList;
    d.Texts = [member](TRecord& r) { return &(static_cast<C&>(r).*member); };
    return d;
}

template <class C, class S> TFieldDesc ObjectField(const QString& name, std::unique_ptr<S> C::*member)
{
    static_assert(std::is_base_of_v<TRecord, S>);
    TFieldDesc d;
    d.Name = name;
    d.Kind = TFieldKind::fkObject;
    d.ItemClass = S::StaticClassName();
    d.Object = [member](TRecord& r) -> TRecord* { return (static_cast<C&>(r).*member).get(); };
    d.SetObject = [member](TRecord& r, std::unique_ptr<TRecord> value) {
        auto& slot = static_cast<C&>(r).*member;
        S* typed = dynamic_cast<S*>(value.get());
        if (typed) value.release();
        slot.reset(typed);
    };
    d.NewObject = []() -> std::unique_ptr<TRecord> { return std::make_unique<S>(); };
    return d;
}

// An object list. `itemClass` names the items when they are not records themselves.
template <class C, class I>
TFieldDesc ObjectListField(const QString& name, std::vector<std::unique_ptr<I>> C::*member,
                           const QString& itemClass = QString())
{
    TFieldDesc d;
    d.Name = name;
    d.Kind = TFieldKind::fkObjectList;
    d.Count = [member](TRecord& r) { return int((static_cast<C&>(r).*member).size()); };
    if constexpr (std::is_base_of_v<TRecord, I>) {
        if constexpr (!std::is_same_v<TRecord, I>) d.ItemClass = I::StaticClassName();
        d.Item = [member](TRecord& r, int i) -> TRecord* {
            auto& list = static_cast<C&>(r).*member;
            return i >= 0 && i < int(list.size()) ? list[size_t(i)].get() : nullptr;
        };
        const QString accepted = d.ItemClass;
        d.Append = [member, accepted](TRecord& r, std::unique_ptr<TRecord>& item) {
            if (!item || accepted.isEmpty() || item->ClassName() != accepted) return false;
            I* typed = dynamic_cast<I*>(item.get());
            if (!typed) return false;
            item.release();
            (static_cast<C&>(r).*member).emplace_back(typed);
            return true;
        };
    } else {
        d.ItemClass = itemClass;
        d.Item = [](TRecord&, int) -> TRecord* { return nullptr; };
        d.Append = [](TRecord&, std::unique_ptr<TRecord>&) { return false; };
    }
    return d;
}

// `base` followed by `own`: a derived class's table.
TFieldTable Concat(const TFieldTable& base, const TFieldTable& own);

} // namespace recordfields
