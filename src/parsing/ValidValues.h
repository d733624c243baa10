#pragma once
// The values that study tagging files may use for study categories, properties and file tags,
// read from the valid-values files of the program's system folder for the study search.
//
// Three files are known: "STF-Valid-Values.xml" (default and fallback), "STF-Valid-Values-1.0a.xml"
// (study tagging files older than DTD 2.2) and "STF-Valid-Values-3.3.xml" (US module 1 3.3
// applications, another layout). The readers are methods of TApplicationReader (ParseValidValueObject,
// ParseValidValueObject33, ParseValidValueObjectExt) and are defined in ValidValues.cpp.

#include <QString>

#include <memory>
#include <vector>

class TValidValueCategory;
class TValidValueProperty;
class TValidValueFileTag;

// One "valid-value" element. Exactly one back reference is set; none of them owns.
class TValidValueItem {
public:
    QString Realm;
    QString Value;
    TValidValueCategory* ValidValueCategory = nullptr;
    TValidValueProperty* ValidValueProperty = nullptr;
    TValidValueFileTag* ValidValueFileTag = nullptr;
};

// One category with its values; owns its items.
class TValidValueCategory {
public:
    QString name;
    std::vector<std::unique_ptr<TValidValueItem>> ValidValueItemList;
};

// The property values; owns its items.
class TValidValueProperty {
public:
    std::vector<std::unique_ptr<TValidValueItem>> ValidValueItemList;
};

// The file-tag values; owns its items.
class TValidValueFileTag {
public:
    std::vector<std::unique_ptr<TValidValueItem>> ValidValueItemList;
};

// The whole content of one valid-values file. Owns its categories, its property object and its
// file-tag object; the last two stay null when the file has no such element.
class TValidValueObject {
public:
    std::vector<std::unique_ptr<TValidValueCategory>> ValidValueCategoryList;
    std::unique_ptr<TValidValueProperty> ValidValueProperty;
    std::unique_ptr<TValidValueFileTag> ValidValueFileTag;

    // The category of that name (exact); null when none.
    TValidValueCategory* FindCategory(const QString& categoryName) const;
};
