#pragma once
// The fields of a regional envelope, administrative or header record, read one by one so that
// the metadata subtree can show each field under the label its MetaData file gives it.
//
// The walk order is the one the metadata subtree shows: the fields declared in the object's own
// class in declaration order, then the fields it inherits (base class fields after). Field names
// are the declared names; the MetaData files key their labels by them, in a section named after
// the object's class (ObjectClassName).
//
// No widgets here: the tree builders call this from the model side.

#include <QString>
#include <QStringList>
#include <vector>

class TModelObject;

struct TObjectField {
    QString Name;
    enum Kind { Value, StringList, ObjectList, Object } kind = Value;
    // Value: the field's value as text.
    QString Text;
    // StringList: the strings of the list.
    QStringList Strings;
    // ObjectList: the list's items (never null), in list order.
    std::vector<const TModelObject*> Items;
    // Object: the sub-record; null when the field holds none.
    const TModelObject* Obj = nullptr;
};

// The class name of a record ("TEU30Envelope", "TProductName"); empty for null and for an
// object of a class that is not an envelope, administrative or header record.
QString ObjectClassName(const TModelObject* obj);

// The fields of `obj` in walk order (see above); empty for null and for an unknown class.
std::vector<TObjectField> ObjectFields(const TModelObject* obj);
