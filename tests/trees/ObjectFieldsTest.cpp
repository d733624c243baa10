/*
 * Checks that a model object's fields can be listed by name, kind and value, and that the label
 * files in system/MetaData fit those fields. The first tests build records, compare what
 * ObjectFields gives with hand-written lists and read values, sub-records and list items back. The
 * later ones take the record classes listed for a label file, fill them with Populate, gather
 * class and field names with Reach and hold the sections and keys from ReadIni against them.
 * LabelFiles ties the two sides together, so a new label file needs an entry there.
 */
#include "trees/ObjectFields.h"

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelStore.h"
#include "foundation/SubmissionInfo.h"
#include "parsing/Envelopes.h"
#include "parsing/RecordFields.h"
#include "parsing/USAdmin.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using Kind = TObjectField::Kind;

// One expected field. The value is left out, since these lists pin only the name, the kind and the
// position.
struct Expected {
    const char* name;
    Kind kind;
};

// Turns a field list into one line of name/number pairs separated by blanks, where the number is
// the kind's enum value. One string comparison then covers names, kinds, order and count, and a
// failure prints both lists in full.
QString Describe(const std::vector<TObjectField>& fields)
{
    QStringList parts;
    for (const TObjectField& f : fields) parts << f.Name + QLatin1Char('/') + QString::number(int(f.kind));
    return parts.join(QLatin1Char(' '));
}

// Builds its line in the same format as Describe; a change to the format has to be made in both
// places.
void ExpectFields(const TModelObject& obj, const std::vector<Expected>& expected)
{
    const std::vector<TObjectField> fields = ObjectFields(&obj);
    QStringList want;
    for (const Expected& e : expected)
        want << QString::fromLatin1(e.name) + QLatin1Char('/') + QString::number(int(e.kind));
    EXPECT_EQ(Describe(fields), want.join(QLatin1Char(' '))) << ObjectClassName(&obj).toStdString();
}

} // namespace

TEST(ObjectFields, OwnFieldsInDeclarationOrderThenInheritedOnes)
{
    // The object is made by a function, so that a table row can name any class derived from
    // TModelObject and build it only when its turn comes.
    struct Case {
        std::function<std::unique_ptr<TModelObject>()> make;
        const char* className;
        std::vector<Expected> fields;
    };
    // The rows follow the order ObjectFields answers in, so moving, adding or renaming a field of
    // one of these classes has to be repeated here. Captions and other plain texts count as
    // Kind::Value, lists of text as StringList, lists of records as ObjectList.
    const std::vector<Case> cases = {
        {[] { return std::make_unique<TEU30Envelope>(); },
         "TEU30Envelope",
         {{"Country", Kind::Value},
          {"Identifier", Kind::Value},
          {"Submission", Kind::Object},
          {"SubmissionUnitType", Kind::Value},
          {"SeqNumber", Kind::Value},
          {"Applicant", Kind::Value},
          {"AgencyCode", Kind::Value},
          {"ProcedureType", Kind::Value},
          {"InventedNames", Kind::StringList},
          {"Inns", Kind::StringList},
          {"RelatedSeqNumbers", Kind::StringList},
          {"SubmissionDesc", Kind::Value},
          {"ApplicationNumbers", Kind::StringList}}},
        // Declared fields first, then the four inherited from TTHEnvelope.
        {[] { return std::make_unique<TTH10Envelope>(); },
         "TTH10Envelope",
         {{"RegActivityLead", Kind::Value},
          {"ProductNames", Kind::StringList},
          {"Licensee", Kind::Value},
          {"LicenseeName", Kind::Value},
          {"LicenseeType", Kind::Value},
          {"Inns", Kind::StringList},
          {"SeqDescription", Kind::Value},
          {"Email", Kind::Value},
          {"ESubmissionID", Kind::Value},
          {"SequenceType", Kind::Value},
          {"SequenceNumber", Kind::Value},
          {"RelatedSequence", Kind::Value}}},
        {[] { return std::make_unique<TTH092Envelope>(); },
         "TTH092Envelope",
         {{"RegActivityLead", Kind::Value},
          {"ProductNames", Kind::StringList},
          {"Licensee", Kind::Value},
          {"Inns", Kind::StringList},
          {"SeqDescription", Kind::Value},
          {"ESubmissionID", Kind::Value},
          {"SequenceType", Kind::Value},
          {"SequenceNumber", Kind::Value},
          {"RelatedSequence", Kind::Value}}},
        // Everything inherited from the code block.
        {[] { return std::make_unique<TAU30RegActivityLead>(); },
         "TAU30RegActivityLead",
         {{"CodeVersion", Kind::Value}, {"Code", Kind::Value}, {"Datas", Kind::ObjectList}}},
        {[] { return std::make_unique<TCHEnvelope>(); },
         "TCHEnvelope",
         {{"Country", Kind::Value},
          {"ApplicationNumbers", Kind::StringList},
          {"SubmissionDesc", Kind::Value},
          {"InventedNames", Kind::StringList},
          {"DmfNumber", Kind::Value},
          {"PmfNumber", Kind::Value},
          {"Inns", Kind::StringList},
          {"Applicant", Kind::Value},
          {"DmfHolder", Kind::Value},
          {"PmfHolder", Kind::Value},
          {"Agency", Kind::Value},
          {"SubmissionType", Kind::StringList},
          {"Paragraph13Ltp", Kind::Value},
          {"Paragraph13Tpa", Kind::Value},
          {"ECTDSequence", Kind::Value},
          {"RelatedECTDSequences", Kind::StringList},
          {"GalenicForms", Kind::ObjectList}}},
        {[] { return std::make_unique<TTWSubmission>(); },
         "TTWSubmission",
         {{"CompanyName", Kind::Value},
          {"SubmDate", Kind::Value},
          {"ApplicationNum", Kind::Value},
          {"ProductNameList", Kind::ObjectList},
          {"ApplicationType", Kind::Value},
          {"SubmType", Kind::Value},
          {"SupplementType", Kind::Value},
          {"OtherType", Kind::Value},
          {"SequenceNum", Kind::Value},
          {"RelatedSeqNumList", Kind::StringList}}},
        {[] { return std::make_unique<TProductName>(); },
         "TProductName",
         {{"ProdName", Kind::Value}, {"ProdType", Kind::Value}}},
        {[] { return std::make_unique<TUS33Admin>(); },
         "TUS33Admin",
         {{"ApplicantInfo", Kind::Object}, {"ApplicationSet", Kind::ObjectList}}},
        {[] { return std::make_unique<TUS20Admin>(); },
         "TUS20Admin",
         {{"ApplicantInfo", Kind::Object},
          {"ProductDescription", Kind::Object},
          {"ApplicationInformation", Kind::Object}}},
        {[] { return std::make_unique<TJPHeader>(); },
         "TJPHeader",
         {{"DocTitle", Kind::Value},
          {"DocID", Kind::Value},
          {"SubmissionNumber", Kind::Value},
          {"BrandNameList", Kind::ObjectList},
          {"CommonNameList", Kind::ObjectList},
          {"Applicant", Kind::Value},
          {"SubmissionDate", Kind::Value},
          {"SubmissionType", Kind::Value},
          {"SubmTypeSequences", Kind::Value},
          {"AdminCaption", Kind::Value},
          {"SubmissionNumberCaption", Kind::Value},
          {"BrandNameCaption", Kind::Value},
          {"ApplicantCaption", Kind::Value},
          {"SubmissionDateCaption", Kind::Value},
          {"SubmissionTypeCaption", Kind::Value},
          {"CommonNameCaption", Kind::Value}}},
    };
    for (const Case& c : cases) {
        // The objects are freshly made and empty, which shows that the names and kinds come out
        // even where there is no value yet.
        const auto obj = c.make();
        EXPECT_EQ(ObjectClassName(obj.get()), QString::fromLatin1(c.className));
        ExpectFields(*obj, c.fields);
    }
}

TEST(ObjectFields, ReadsTheValuesListsAndSubRecordsOfTheObject)
{
    TEU30Envelope eu;
    eu.Identifier = QStringLiteral("0b5c");
    eu.Inns = {QStringLiteral("paracetamol"), QStringLiteral("codeine")};
    // Works without creating a sub-record first: a new TEU30Envelope already has its Submission.
    eu.Submission->SubType = QStringLiteral("var-type2");

    const auto fields = ObjectFields(&eu);
    // Looks a field up by name and returns a reference into the fields list above. On a miss it
    // reports a failure and hands out a static empty field, because a reference to a local one
    // would dangle once the lambda returns.
    auto field = [&](const char* name) -> const TObjectField& {
        for (const TObjectField& f : fields)
            if (f.Name == QLatin1String(name)) return f;
        static const TObjectField none;
        ADD_FAILURE() << "no field " << name;
        return none;
    };
    EXPECT_EQ(field("Identifier").Text, QStringLiteral("0b5c"));
    EXPECT_EQ(field("Inns").Strings, (QStringList{QStringLiteral("paracetamol"), QStringLiteral("codeine")}));
    EXPECT_TRUE(field("InventedNames").Strings.isEmpty());
    // The field has to point at the envelope's own sub-record, not at a copy. An assertion,
    // because the next lines go on through this pointer.
    ASSERT_EQ(field("Submission").Obj, eu.Submission.get());
    EXPECT_EQ(ObjectClassName(field("Submission").Obj), QStringLiteral("TEU30Submission"));
    // front() is the first field of the submission, which is therefore expected to be SubType, the
    // one set above.
    EXPECT_EQ(ObjectFields(field("Submission").Obj).front().Text, QStringLiteral("var-type2"));

    // A sub-record that is missing reads as null.
    eu.Submission.reset();
    for (const TObjectField& f : ObjectFields(&eu)) {
        if (f.Name == QLatin1String("Submission")) {
            EXPECT_EQ(f.Obj, nullptr);
        }
    }
}

TEST(ObjectFields, ObjectListsGiveTheirItemsInOrder)
{
    TTWSubmission tw;
    // Two items with different names, so that looking at the second one below proves the order and
    // not merely the number.
    for (const char* name : {"Brandol", "brandolamine"}) {
        auto product = std::make_unique<TProductName>();
        product->ProdName = QString::fromLatin1(name);
        product->ProdType = QStringLiteral("proprietary");
        tw.ProductNameList.push_back(std::move(product));
    }
    TCHEnvelope ch;
    ch.GalenicForms.push_back(std::make_unique<TGalenicForm>());
    ch.GalenicForms.push_back(std::make_unique<TGalenicForm>());
    // Only the second form gets a name; a swapped order would yield an empty text in the check at
    // the end.
    ch.GalenicForms[1]->Name = QStringLiteral("Filmtablette");

    const TObjectField* products = nullptr;
    // Kept in a variable because products points into this vector and is used after the loop.
    const auto twFields = ObjectFields(&tw);
    for (const TObjectField& f : twFields)
        if (f.Name == QLatin1String("ProductNameList")) products = &f;
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->Items.size(), 2u);
    EXPECT_EQ(ObjectClassName(products->Items[1]), QStringLiteral("TProductName"));
    // ProdName is the first field of TProductName, so front() reads the name given to the second
    // product.
    EXPECT_EQ(ObjectFields(products->Items[1]).front().Text, QStringLiteral("brandolamine"));

    const auto chFields = ObjectFields(&ch);
    // Relies on GalenicForms being the last field of TCHEnvelope. The name is asserted first, so a
    // field added behind it shows up as a clear failure.
    const TObjectField& forms = chFields.back();
    ASSERT_EQ(forms.Name, QStringLiteral("GalenicForms"));
    ASSERT_EQ(forms.Items.size(), 2u);
    EXPECT_EQ(forms.Items[0], ch.GalenicForms[0].get());
    EXPECT_EQ(ObjectClassName(forms.Items[1]), QStringLiteral("TGalenicForm"));
    EXPECT_EQ(ObjectFields(forms.Items[1]).front().Text, QStringLiteral("Filmtablette"));
}

TEST(ObjectFields, ObjectsThatAreNoRecordsHaveNoFields)
{
    TMetaDataInfo meta;
    TLeafInfo leaf;
    TSubmissionInfo submission;
    // The element type is spelled out because null and pointers to three different classes have no
    // common type to deduce. Null counts as an object without fields, just like the three that are
    // no records.
    for (const TModelObject* obj : std::initializer_list<const TModelObject*>{nullptr, &meta, &leaf, &submission}) {
        EXPECT_TRUE(ObjectClassName(obj).isEmpty());
        EXPECT_TRUE(ObjectFields(obj).empty());
    }
}

// ---------------------------------------------------------------- the shipped label files

namespace {

// The keys are kept as a list in file order rather than as a map, so a repeated key stays in view
// instead of replacing the first one.
struct IniSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;
};

// Sections and keys as the label files are read: ";" and "#" start comment lines, blanks around
// names and values are trimmed. A key repeated within its section is reported.
std::vector<IniSection> ReadIni(const QString& path, QStringList& problems)
{
    std::vector<IniSection> sections;
    QFile file(path);
    // An unreadable file yields no sections and one problem. Callers have to look at the problems
    // list, as an empty result alone does not tell this from an empty file.
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("cannot read ") + path;
        return sections;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Trimming also removes the carriage return that splitting at the line feed leaves behind
        // in files with Windows line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Takes the text between the brackets: in "[ABC]" the closing one is at position 4, so
            // three characters from position 1 are cut out.
            sections.push_back({line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // The position is -1 without an equals sign and 0 when the name before it is empty; both
        // are reported. So is a key ahead of the first section, since there is no section to put
        // it in.
        if (sections.empty() || eq <= 0) {
            problems << QStringLiteral("stray line: ") + line;
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // Runs before the new key is added, so a key does not match itself. The comparison is
        // case-sensitive, and a repeated key is still added afterwards.
        for (const auto& existing : sections.back().keys)
            if (existing.first == key)
                problems << QStringLiteral("repeated key ") + sections.back().name + QLatin1Char('.') + key;
        // Only the first equals sign divides the line: "A=b=c" gives the key "A" and the label
        // "b=c".
        sections.back().keys.emplace_back(key, line.mid(eq + 1).trimmed());
    }
    return sections;
}

// Gives every sub-record and one item of every object list, so that a walk reaches every class.
void Populate(TRecord& record)
{
    // This list is filled directly and ahead of the table lookup, so it gets its item even if no
    // table is found for the class.
    if (auto* tw = dynamic_cast<TTWSubmission*>(&record))
        tw->ProductNameList.push_back(std::make_unique<TProductName>());
    const TFieldTable* table = GetRecordFields(record.ClassName());
    if (!table) return;
    for (const TFieldDesc& field : *table) {
        if (field.Kind == TFieldKind::fkObject) {
            // A sub-record that the constructor made is kept, and only a missing one is created.
            // It is then read back from the record, so the descent works on what the record really
            // holds. A class that contained itself would make this recurse without end.
            if (!field.Object(record)) field.SetObject(record, field.NewObject());
            if (TRecord* sub = field.Object(record)) Populate(*sub);
        } else if (field.Kind == TFieldKind::fkObjectList) {
            std::unique_ptr<TRecord> item = CreateRecordByClassName(field.ItemClass);
            // Item classes the XPath maps never name (their lists are filled by hand-walked readers).
            if (field.ItemClass == QLatin1String("TUSProd")) item = std::make_unique<TUSProd>();
            if (field.ItemClass == QLatin1String("TJPBrandName")) item = std::make_unique<TJPBrandName>();
            if (field.ItemClass == QLatin1String("TJPCommonName")) item = std::make_unique<TJPCommonName>();
            // Without an item the list stays as it is and its item class is not reached, so a
            // label section for that class would later be reported as unknown.
            if (!item) continue;
            // The plain pointer is taken first because the call to Append may move the item out of
            // the unique_ptr, leaving nothing to descend into.
            TRecord* raw = item.get();
            if (field.Append(record, item)) Populate(*raw);
        }
    }
}

// Class name -> field names of every object the walk reaches from `obj`.
void Reach(const TModelObject* obj, std::map<QString, QSet<QString>>& classes)
{
    if (!obj) return;
    // Objects of the same class share one entry, which collects the names of all of them. The
    // reference stays good while the recursion adds classes, because inserting into a std::map
    // does not move its elements; a hash or a vector would not promise that.
    QSet<QString>& names = classes[ObjectClassName(obj)];
    for (const TObjectField& field : ObjectFields(obj)) {
        names.insert(field.Name);
        // The null check at the top covers a sub-record that is missing, so the pointer can be
        // passed on as it is.
        if (field.kind == Kind::Object) Reach(field.Obj, classes);
        for (const TModelObject* item : field.Items) Reach(item, classes);
    }
}

struct LabelFile {
    const char* fileName;
    std::vector<std::function<std::unique_ptr<TRecord>()>> walked; // the objects the file labels
};

// A named function for each class, so that the table below can list makers by address. The result
// is handed out as a TRecord, which is what Populate takes.
template <class T> std::unique_ptr<TRecord> Make() { return std::make_unique<T>(); }

const std::vector<LabelFile>& LabelFiles()
{
    // A class may serve several files, as TEU30Envelope does for 3.0 and 3.0.1 and TAU30Envelope
    // for three versions. MD_us.ini lists two classes, so its sections may come from the walk of
    // either, but both need a section of their own.
    static const std::vector<LabelFile> files = {
        {"MD_us.ini", {&Make<TUS20Admin>, &Make<TUS33Admin>}},
        {"MD_ca.ini", {&Make<TCAAdmin>}},
        {"MD_tw.ini", {&Make<TTWSubmission>}},
        {"MD_jp.ini", {&Make<TJPHeader>}},
        {"MD_eu.ini", {&Make<TEu20Envelope>}},
        {"MD_eu_3.0.ini", {&Make<TEU30Envelope>}},
        {"MD_eu_3.0.1.ini", {&Make<TEU30Envelope>}},
        {"MD_ch.ini", {&Make<TCHEnvelope>}},
        {"MD_gc.ini", {&Make<TGC10Envelope>}},
        {"MD_gc_1.1.ini", {&Make<TGC15Envelope>}},
        {"MD_za.ini", {&Make<TZA10Envelope>}},
        {"MD_za_2.1.ini", {&Make<TZA21Envelope>}},
        {"MD_au_0.9.ini", {&Make<TAU30Envelope>}},
        {"MD_au_3.0.ini", {&Make<TAU30Envelope>}},
        {"MD_au_3.1.ini", {&Make<TAU30Envelope>}},
        {"MD_th_0.91.ini", {&Make<TTH092Envelope>}},
        {"MD_th_0.92.ini", {&Make<TTH092Envelope>}},
        {"MD_th_1.0.ini", {&Make<TTH10Envelope>}},
    };
    return files;
}

// Ends with a slash, so a file name can be appended directly.
QString MetaDataDir() { return testsupport::SourceDir() + QStringLiteral("/system/MetaData/"); }

} // namespace

TEST(MetaDataLabelFiles, EveryShippedFileIsOneTheTreeReads)
{
    // The table and the folder are compared in both directions: a file without an entry would go
    // unchecked by the tests below, and an entry without a file would have nothing to read. If the
    // folder were not found, the listing would be empty and every entry would be reported as
    // missing.
    QStringList known;
    for (const LabelFile& f : LabelFiles()) known << QString::fromLatin1(f.fileName);
    const QStringList shipped = QDir(MetaDataDir()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString& name : shipped) EXPECT_TRUE(known.contains(name)) << name.toStdString();
    for (const QString& name : known) EXPECT_TRUE(shipped.contains(name)) << "missing " << name.toStdString();
}

TEST(MetaDataLabelFiles, SectionsAndKeysNameClassesAndFieldsOfTheWalk)
{
    for (const LabelFile& file : LabelFiles()) {
        SCOPED_TRACE(file.fileName);
        // Keeps the records alive to the end of the round, since their class names are asked for
        // again after the sections have been read.
        std::vector<std::unique_ptr<TRecord>> roots;
        std::map<QString, QSet<QString>> reachable;
        // All classes of a file go into the same reachable map before a section is checked, so the
        // order of sections in the file does not matter.
        for (const auto& make : file.walked) {
            roots.push_back(make());
            Populate(*roots.back());
            Reach(roots.back().get(), reachable);
        }

        // Problems are gathered and reported together at the end, so one run lists all that is
        // wrong with a file.
        QStringList problems;
        const auto sections = ReadIni(MetaDataDir() + QString::fromLatin1(file.fileName), problems);
        QSet<QString> sectionNames;
        for (const IniSection& section : sections) {
            if (sectionNames.contains(section.name)) problems << QStringLiteral("repeated section ") + section.name;
            sectionNames.insert(section.name);
            const auto cls = reachable.find(section.name);
            if (cls == reachable.end()) {
                problems << QStringLiteral("no such class in this walk: ") + section.name;
                // There are no field names to compare with for an unknown class, so its keys are
                // skipped instead of each adding another problem.
                continue;
            }
            for (const auto& [key, label] : section.keys) {
                if (!cls->second.contains(key))
                    problems << QStringLiteral("no field ") + section.name + QLatin1Char('.') + key;
                if (label.isEmpty()) problems << QStringLiteral("empty label ") + section.name + QLatin1Char('.') + key;
                // The walk never shows the country; the envelope node does.
                if (key == QLatin1String("Country")) problems << QStringLiteral("country labelled in ") + section.name;
            }
        }
        // Only the classes listed for the file must have a section. Classes that are merely
        // reached through them may go without one.
        for (const auto& root : roots)
            if (!sectionNames.contains(root->ClassName()))
                problems << QStringLiteral("no section for ") + root->ClassName();
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    }
}

TEST(MetaDataLabelFiles, LabelsWithRegionalTranslationsStayWhereTheyTranslate)
{
    // "Reg Activity Lead" values are translated with the Thai lists, and a "Code" shows its value
    // only below the Australian activity lead or sequence description: elsewhere those labels
    // would hide the value.
    for (const LabelFile& file : LabelFiles()) {
        const QString name = QString::fromLatin1(file.fileName);
        QStringList problems;
        // The repeated names and the match with the classes are left to the test above; here the
        // problems list receives only what ReadIni itself reports.
        for (const IniSection& section : ReadIni(MetaDataDir() + name, problems)) {
            for (const auto& [key, label] : section.keys) {
                // Goes by the file name: a field with this label passes in MD_au_3.0.ini or
                // MD_th_1.0.ini and fails in MD_eu.ini.
                if (label == QLatin1String("Reg Activity Lead") && !name.startsWith(QLatin1String("MD_au_"))
                    && !name.startsWith(QLatin1String("MD_th_")))
                    ADD_FAILURE() << file.fileName << " " << section.name.toStdString() << "." << key.toStdString();
                // Goes by the section, not by the file. The label has to be exactly "Code", so a
                // longer one that contains the word is not affected.
                if (label == QLatin1String("Code") && section.name != QLatin1String("TAU30RegActivityLead")
                    && section.name != QLatin1String("TAU30SequenceDescription"))
                    ADD_FAILURE() << file.fileName << " " << section.name.toStdString() << "." << key.toStdString();
            }
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    }
}
