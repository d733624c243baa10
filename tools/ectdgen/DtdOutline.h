#pragma once
// What the generator needs to know of a DTD: for each element the child elements its content
// model allows, in the order the model lists them, and its attributes with their defaults.
// Parameter entities are expanded, external ones (SYSTEM "file.mod") read from the DTD's folder.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace ectdgen {

struct DtdAttribute {
    QString name;
    QString type; // "CDATA", "ID", ... or "enumeration"
    QStringList values; // the allowed values of an enumeration
    bool required = false;
    bool fixed = false;
    QString defaultValue; // the #FIXED or default value, when given
};

class DtdOutline {
public:
    // Reads the DTD at `path`. Returns false and fills `error` when it cannot be read.
    bool load(const QString& path, QString* error = nullptr);

    bool isEmpty() const { return m_children.isEmpty(); }
    bool hasElement(const QString& name) const { return m_children.contains(name); }
    // Child elements of `element` in content-model order ("leaf" and "node-extension" included).
    QStringList children(const QString& element) const { return m_children.value(element); }
    // Position of `child` in the content model of `parent`; -1 when the model does not allow it.
    int childRank(const QString& parent, const QString& child) const;
    QList<DtdAttribute> attributes(const QString& element) const { return m_attributes.value(element); }

private:
    bool process(const QString& text, const QString& baseDir, int depth, QString* error);
    QString expand(QString text) const;
    void addElement(const QString& decl);
    void addAttlist(const QString& decl);

    QHash<QString, QString> m_parameterEntities;
    QHash<QString, QStringList> m_children;
    QHash<QString, QList<DtdAttribute>> m_attributes;
};

} // namespace ectdgen
