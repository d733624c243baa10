// The metadata rows of a record take their captions from the label file as it stands when the
// rows are made: a label file changed between two sequences' metadata gives the second its new
// captions (the captions read for the first are not kept past the change).

#include "foundation/ModelStore.h"
#include "parsing/Envelopes.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace metadata_captions_test {

namespace {

bool writeFile(const QString& path, const QByteArray& text, const QDateTime& modified)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return false;
    f.close();
    if (!f.open(QIODevice::Append)) return false;
    return f.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The texts of the rows AddObjectFieldNodes makes for `record`.
QStringList captionRows(const TModelObject& record, const QString& labels)
{
    TVirtualStringTree tree;
    TVirtualNode* parent = tree.AddChild(nullptr);
    AddObjectFieldNodes(&record, &tree, labels, parent);
    QStringList rows;
    tree.Walk(parent, [&](TVirtualNode* n) {
        if (n != parent && n->Data.MetaDataInfo) rows << n->Data.MetaDataInfo->DisplayText;
    });
    return rows;
}

} // namespace

TEST(MetadataCaptions, ALabelFileChangedBetweenTwoRecordsGivesTheSecondItsNewCaptions)
{
    QTemporaryDir dir;
    const QString labels = dir.filePath(QStringLiteral("labels.ini"));
    TEU30Envelope envelope;
    envelope.Identifier = QStringLiteral("0b5c");
    envelope.Inns = {QStringLiteral("paracetamol")};

    struct Step {
        const char* name;
        QByteArray file;
        int secondsAfterFirst; // the file's modification time
        QStringList rows;
    };
    const Step steps[] = {
        {"first captions",
         "[TEU30Envelope]\nIdentifier=Identifier\nInns=INNs\n",
         0,
         {"Identifier: 0b5c", "INNs", "INN: paracetamol"}},
        {"a caption changed, the same size",
         "[TEU30Envelope]\nIdentifier=Ident-new!\nInns=INNs\n",
         5,
         {"Ident-new!: 0b5c", "INNs", "INN: paracetamol"}},
        {"a caption removed", "[TEU30Envelope]\nInns=Substances\n", 10, {"Substances", "Substance: paracetamol"}},
        {"the file gone", {}, -1, {}},
    };
    const QDateTime first = QDateTime::currentDateTime().addSecs(-60);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.secondsAfterFirst < 0)
            ASSERT_TRUE(QFile::remove(labels));
        else
            ASSERT_TRUE(writeFile(labels, s.file, first.addSecs(s.secondsAfterFirst)));
        // Twice: the second record made from the same file shows the same.
        EXPECT_EQ(captionRows(envelope, labels), s.rows);
        EXPECT_EQ(captionRows(envelope, labels), s.rows);
    }
}

} // namespace metadata_captions_test
