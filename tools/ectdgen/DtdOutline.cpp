/*
 * Scans DTD text front to back and fills three tables: parameter entities, child names per element
 * and attributes per element. load clears the tables and hands the file's text to process, which
 * calls itself for an entity reference standing between declarations. Element and attribute-list
 * declarations pass through expand before addElement or addAttlist reads them. Order matters: a
 * reference sees just the entities declared before it.
 */
#include "DtdOutline.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace ectdgen {

namespace {

// Runs before the scan so that declarations, quotes and ">" inside comments are not taken for real
// ones.
QString StripComments(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(QLatin1String("<!--"), pos);
        if (start < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, start - pos);
        // The search starts past the four characters of the opener, so the dashes of "<!-->" do
        // not also close it.
        const qsizetype end = text.indexOf(QLatin1String("-->"), start + 4);
        // An unterminated comment drops the rest of the text.
        if (end < 0) break;
        pos = end + 3;
    }
    return out;
}

// End of the declaration starting at `start` ("<!..."), quotes respected; -1 when unterminated.
qsizetype DeclarationEnd(const QString& text, qsizetype start)
{
    // Null means outside quotes. In <!ENTITY a "x>y"> the first ">" is inside the quotes, so the
    // last one ends the declaration.
    QChar quote;
    for (qsizetype i = start + 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

// Splits a declaration body into names, quoted strings, parenthesised groups and #keywords.
QStringList Tokens(const QString& text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"' || c == u'\'') {
            // The token keeps its quotes, which Unquote removes later; without a closing quote it
            // runs to the end of the text.
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out.append(text.mid(i, stop - i + 1));
            i = stop + 1;
        } else if (c == u'(') {
            // Counting depth keeps nested groups in one token: "(a,(b|c))*" stays whole.
            int depth = 0;
            qsizetype j = i;
            for (; j < n; ++j) {
                if (text.at(j) == u'(')
                    ++depth;
                else if (text.at(j) == u')' && --depth == 0)
                    break;
            }
            // a trailing occurrence indicator belongs to the group
            qsizetype stop = qMin(j + 1, n);
            if (stop < n && (text.at(stop) == u'?' || text.at(stop) == u'*' || text.at(stop) == u'+')) ++stop;
            out.append(text.mid(i, stop - i));
            i = stop;
        } else {
            // A bare word also ends at a parenthesis or quote, so "a(b)" gives "a" and "(b)".
            qsizetype j = i;
            while (j < n && !text.at(j).isSpace() && text.at(j) != u'(' && text.at(j) != u'"' && text.at(j) != u'\'')
                ++j;
            out.append(text.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

QString Unquote(const QString& s)
{
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'')) return s.mid(1, s.size() - 2);
    return s;
}

} // namespace

bool DtdOutline::load(const QString& path, QString* error)
{
    // Cleared before the file is opened, so a failed open leaves the outline empty instead of
    // keeping the previous DTD.
    m_parameterEntities.clear();
    m_children.clear();
    m_attributes.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read DTD %1").arg(path);
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    return process(text, QFileInfo(path).absolutePath(), 0, error);
}

// An unknown parent and a child missing from a known parent's list both give -1.
int DtdOutline::childRank(const QString& parent, const QString& child) const
{
    const auto it = m_children.constFind(parent);
    if (it == m_children.constEnd()) return -1;
    return int(it->indexOf(child));
}

bool DtdOutline::process(const QString& raw, const QString& baseDir, int depth, QString* error)
{
    // The file itself is depth 0 and each nested reference adds one. The limit ends the recursion
    // of an entity that refers to itself.
    if (depth > 8) {
        if (error) *error = QStringLiteral("parameter entities nest too deeply");
        return false;
    }
    const QString text = StripComments(raw);
    static const QRegularExpression peRef(QStringLiteral("^%([A-Za-z_][\\w.-]*);"));
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == u'<' && text.mid(pos, 2) == QLatin1String("<!")) {
            const qsizetype end = DeclarationEnd(text, pos);
            // An unterminated declaration ends the scan of this text without an error; what was
            // gathered so far stays.
            if (end < 0) break;
            const QString decl = text.mid(pos + 2, end - pos - 2).trimmed();
            // Moved on before the branches below, since one of them continues the loop early.
            pos = end + 1;
            if (decl.startsWith(QLatin1String("ENTITY"))) {
                const QStringList t = Tokens(decl.mid(6));
                // <!ENTITY % x "y"> gives the tokens %, x and "y". A general entity has its name
                // in first place and is skipped.
                if (t.size() >= 3 && t[0] == QLatin1String("%")) {
                    const QString name = t[1];
                    if (m_parameterEntities.contains(name)) continue; // the first declaration wins
                    if (t[2] == QLatin1String("SYSTEM") && t.size() >= 4) {
                        QFile mod(baseDir + QLatin1Char('/') + Unquote(t[3]));
                        // A file that cannot be opened is stored as empty text, so references to
                        // it add nothing and loading goes on.
                        m_parameterEntities.insert(
                            name, mod.open(QIODevice::ReadOnly) ? QString::fromUtf8(mod.readAll()) : QString());
                    } else if (t[2] == QLatin1String("PUBLIC") && t.size() >= 5) {
                        // PUBLIC has a public identifier before the file name, hence index 4
                        // instead of 3.
                        QFile mod(baseDir + QLatin1Char('/') + Unquote(t[4]));
                        m_parameterEntities.insert(
                            name, mod.open(QIODevice::ReadOnly) ? QString::fromUtf8(mod.readAll()) : QString());
                    } else {
                        // Stored unexpanded; references inside the value are resolved when the
                        // entity is used.
                        m_parameterEntities.insert(name, Unquote(t[2]));
                    }
                }
            } else if (decl.startsWith(QLatin1String("ELEMENT"))) {
                addElement(expand(decl.mid(7)));
            } else if (decl.startsWith(QLatin1String("ATTLIST"))) {
                addAttlist(expand(decl.mid(7)));
            }
        } else if (c == u'<' && text.mid(pos, 2) == QLatin1String("<?")) {
            const qsizetype end = text.indexOf(QLatin1String("?>"), pos);
            pos = end < 0 ? text.size() : end + 2;
        } else if (c == u'%') {
            const auto m = peRef.match(QStringView(text).mid(pos));
            if (!m.hasMatch()) {
                ++pos;
                continue;
            }
            pos += m.capturedLength();
            const QString value = m_parameterEntities.value(m.captured(1));
            // The nested text fills the same tables at this point of the scan, so its entities are
            // known to the declarations that follow.
            if (!process(value, baseDir, depth + 1, error)) return false;
        } else {
            ++pos;
        }
    }
    return true;
}

QString DtdOutline::expand(QString text) const
{
    static const QRegularExpression peRef(QStringLiteral("%([A-Za-z_][\\w.-]*);"));
    // Each round resolves one level: if a holds "%b;" and b holds "x", "%a;" takes two rounds. The
    // bound stops an entity that contains itself.
    for (int round = 0; round < 8 && text.contains(u'%'); ++round) {
        QString out;
        qsizetype last = 0;
        auto it = peRef.globalMatch(text);
        bool any = false;
        while (it.hasNext()) {
            const auto m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            // The added spaces keep the value from merging with neighbouring names. An undeclared
            // entity leaves just the spaces.
            out += QLatin1Char(' ') + m_parameterEntities.value(m.captured(1)) + QLatin1Char(' ');
            last = m.capturedEnd();
            any = true;
        }
        if (!any) break;
        out += QStringView(text).mid(last);
        text = out;
    }
    return text;
}

void DtdOutline::addElement(const QString& decl)
{
    static const QRegularExpression nameRe(QStringLiteral("[A-Za-z_][\\w.:-]*"));
    const QString body = decl.trimmed();
    // The name may touch its model, as in "a(b)". Without a name or a model nothing is recorded.
    const qsizetype sp = body.indexOf(QRegularExpression(QStringLiteral("[\\s(]")));
    if (sp <= 0) return;
    const QString name = body.left(sp);
    const QString model = body.mid(sp);
    QStringList kids;
    auto it = nameRe.globalMatch(model);
    while (it.hasNext()) {
        const QString child = it.next().captured(0);
        if (child == QLatin1String("EMPTY") || child == QLatin1String("ANY")) continue;
        // "#PCDATA" is matched without its "#"
        const qsizetype at = model.indexOf(child);
        if (child == QLatin1String("PCDATA") && at > 0 && model.at(at - 1) == u'#') continue;
        // Repeats keep their first position, which childRank returns: "(a, (b | c)*, a)" gives a,
        // b, c.
        if (!kids.contains(child)) kids.append(child);
    }
    // An element without children still gets an entry, so hasElement knows it. A later declaration
    // of the same element replaces this one.
    m_children.insert(name, kids);
}

void DtdOutline::addAttlist(const QString& decl)
{
    const QStringList t = Tokens(decl);
    if (t.isEmpty()) return;
    const QString element = t[0];
    // A reference into the table, so several attribute lists for one element add up.
    QList<DtdAttribute>& list = m_attributes[element];
    qsizetype i = 1;
    while (i + 1 < t.size()) {
        DtdAttribute a;
        a.name = t[i++];
        QString type = t[i++];
        // The group of names after NOTATION becomes the type, so it is read as an enumeration.
        if (type == QLatin1String("NOTATION") && i < t.size()) type = t[i++];
        if (type.startsWith(u'(')) {
            a.type = QStringLiteral("enumeration");
            QString inner = type;
            inner.remove(u'(').remove(u')');
            for (const QString& v : inner.split(u'|', Qt::SkipEmptyParts)) a.values.append(v.trimmed());
        } else {
            a.type = type;
        }
        if (i < t.size()) {
            const QString d = t[i++];
            // The keywords are tested before the fallback, which would otherwise store "#IMPLIED"
            // as a default value.
            if (d == QLatin1String("#REQUIRED")) {
                a.required = true;
            } else if (d == QLatin1String("#IMPLIED")) {
            } else if (d == QLatin1String("#FIXED")) {
                a.fixed = true;
                if (i < t.size()) a.defaultValue = Unquote(t[i++]);
            } else {
                a.defaultValue = Unquote(d);
            }
        }
        bool known = false;
        for (const DtdAttribute& b : list) known = known || b.name == a.name;
        if (!known) list.append(a); // the first declaration of an attribute is binding
    }
}

} // namespace ectdgen
