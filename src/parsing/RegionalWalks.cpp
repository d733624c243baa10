// Hand-walked regional readers: US administrative data before module 1 version 3.3, the
// Canadian envelope and the Japanese regional index.

#include "parsing/RegionalWalks.h"

#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/ApplicationReader.h"
#include "parsing/SequenceReadScope.h"
#include "parsing/USAdmin.h"
#include "parsing/ReadingHelpers.h"

#include <algorithm>
#include <memory>

namespace {

// The child nodes of an element as the readers see them: every kind but comments (the sequence
// reader removes comments before any reader runs; a caller that did not gets the same result).
QList<xml::Node> childNodes(const xml::Node& node)
{
    QList<xml::Node> out;
    for (const xml::Node& c : node.children())
        if (!c.isComment()) out.append(c);
    return out;
}

// A sub-record that a reader fills, made when it is missing.
template <class T> T* ensure(std::unique_ptr<T>& holder)
{
    // An existing record is kept, so a repeated element goes on filling the same one. The holder
    // keeps ownership and the caller gets a plain pointer.
    if (!holder) holder = std::make_unique<T>();
    return holder.get();
}

// TUSAdmin comes from the store, while its US20Admin part is owned by the TUSAdmin itself.
// ReadUS33Admin fills the other part of the same object, so neither reader may replace a USAdmin
// that is already there.
TUS20Admin* us20AdminOf(TModelStore& store, TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo->USAdmin) SubmInfo->USAdmin = store.New<TUSAdmin>();
    return ensure(SubmInfo->USAdmin->US20Admin);
}

// ReadJPHeader and ReadJPAdminBlock both come through here and therefore work on one header, which
// is how values pass from the second to the first.
TJPHeader* jpHeaderOf(TModelStore& store, TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo->JPHeader) SubmInfo->JPHeader = store.New<TJPHeader>();
    return SubmInfo->JPHeader;
}

// The name of the element just before `node` among its siblings; "" when it is the first.
QString previousElementName(const xml::Node& node)
{
    // Text and comments between two elements are stepped over, so layout in the file does not
    // change the answer.
    for (xml::Node p = node.previousSibling(); p; p = p.previousSibling())
        if (p.isElement()) return p.name();
    return {};
}

// The file name part of a reference written with either separator.
QString fileNamePart(const QString& reference)
{
    // The later of the two separators counts: "docs\m1/cover.pdf" gives "cover.pdf". With no
    // separator both searches return -1, the cut falls at 0 and the whole reference comes back; a
    // reference ending in a separator gives "".
    const int cut = std::max(reference.lastIndexOf(QLatin1Char('/')), reference.lastIndexOf(QLatin1Char('\\')));
    return reference.mid(cut + 1);
}

// Texts of the properties named `name` of every doc-content of a block, in document order.
QStringList propertyTexts(const xml::Node& block, const QString& name)
{
    // A property with empty text still takes a place in the list. Names are compared exactly.
    QStringList out;
    for (const xml::Node& docContent : block.childElements(QStringLiteral("doc-content")))
        for (const xml::Node& property : docContent.childElements(QStringLiteral("property")))
            if (property.attribute(QStringLiteral("name")) == name) out.append(property.text());
    return out;
}

// The text of the (last) property named `name` of a doc-content; "" when there is none.
QString propertyText(const xml::Node& docContent, const QString& name)
{
    QString text;
    for (const xml::Node& property : docContent.childElements(QStringLiteral("property")))
        if (property.attribute(QStringLiteral("name")) == name) text = property.text();
    return text;
}

// Sets only what leaf and section records have in common. The caller must add LeafInfo or
// SectionInfo to match the type, and put the record on the sequence's list.
PItemNodeInfo newWalkRecord(TModelStore& store, TNodeType type, PItemNodeInfo parent)
{
    auto* record = store.New<TItemNodeInfo>();
    record->NodeType = type;
    record->docType = dtOTHER;
    record->ParentItemNodeInfo = parent;
    return record;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// US before module 1 version 3.3

void ReadUS20Admin(TApplicationReader& Parse, const xml::Node& AdminNode, TSubmissionInfo* SubmInfo)
{
    Q_UNUSED(Parse);
    if (!AdminNode || !SubmInfo) return;
    // Made before any block is read, so the sequence has its admin record even when the node has
    // no children.
    TUS20Admin* admin = us20AdminOf(Parse.ReadingStore(), SubmInfo);

    // Values are written twice, to the flat fields of the sequence and to the typed record, and
    // the two must be kept equal. A repeated single value is overwritten by the later one; product
    // names and related sequence numbers add up.
    for (const xml::Node& block : childNodes(AdminNode)) {
        const QString blockName = block.name();
        if (blockName == QLatin1String("applicant-info")) {
            TUSApplicantInfo* applicant = ensure(admin->ApplicantInfo);
            for (const xml::Node& child : childNodes(block)) {
                const QString name = child.name();
                if (name == QLatin1String("company-name")) {
                    SubmInfo->CompanyName = child.text();
                    applicant->CompanyName = SubmInfo->CompanyName;
                } else if (name == QLatin1String("date-of-submission")) {
                    // Emptied first, so a date element of another shape gives an empty date
                    // instead of keeping an earlier one.
                    SubmInfo->SubmissionDate.clear();
                    QString format;
                    const QList<xml::Node> dateNodes = childNodes(child);
                    // The date must be the sole child node. Text nodes count too, so any text
                    // beside it leaves both date and format empty.
                    if (dateNodes.size() == 1 && dateNodes.first().name() == QLatin1String("date")) {
                        SubmInfo->SubmissionDate = dateNodes.first().text();
                        format = dateNodes.first().attribute(QStringLiteral("format"));
                    }
                    TUSSubmissionDate* date = ensure(applicant->SubmissionDate);
                    date->DateValue = SubmInfo->SubmissionDate;
                    date->DateFormat = format;
                }
            }
        } else if (blockName == QLatin1String("product-description")) {
            TUSProductDescription* product = ensure(admin->ProductDescription);
            for (const xml::Node& child : childNodes(block)) {
                const QString name = child.name();
                if (name == QLatin1String("application-number")) {
                    SubmInfo->ApplicationNumber = child.text();
                    product->ApplicationNumber = SubmInfo->ApplicationNumber;
                } else if (name == QLatin1String("prod-name")) {
                    // The product is stored as two objects: this one for the sequence's list, and
                    // a TUSProd owned by the admin record. A later change to one does not reach
                    // the other.
                    auto* productName = Parse.ReadingStore().New<TProductName>();
                    productName->ProdName = child.text();
                    productName->ProdType = child.attribute(QStringLiteral("type"));
                    SubmInfo->ProductNameList.push_back(productName);
                    auto prod = std::make_unique<TUSProd>();
                    prod->ProdType = productName->ProdType;
                    prod->ProdName = productName->ProdName;
                    product->ProdNames.push_back(std::move(prod));
                }
            }
        } else if (blockName == QLatin1String("application-information")) {
            TUSApplicationInformation* information = ensure(admin->ApplicationInformation);
            for (const xml::Node& child : childNodes(block)) {
                // Stored again for every child, so an element without children changes nothing.
                SubmInfo->ApplicationType = block.attribute(QStringLiteral("application-type"));
                information->ApplicationType = SubmInfo->ApplicationType;
                // Children with other names have already caused the application type to be stored,
                // and give nothing more.
                if (child.name() != QLatin1String("submission")) continue;
                // A second submission element fills this same record: its type replaces the first
                // one's, while its related sequence numbers are added.
                TUSSubmission* submission = ensure(information->Submission);
                SubmInfo->SubmissionType = child.attribute(QStringLiteral("submission-type"));
                submission->SubmissionType = SubmInfo->SubmissionType;
                for (const xml::Node& item : childNodes(child)) {
                    const QString name = item.name();
                    if (name == QLatin1String("sequence-number")) {
                        SubmInfo->SequenceNumber = item.text();
                        submission->SequenceNumber = SubmInfo->SequenceNumber;
                    } else if (name == QLatin1String("related-sequence-number")) {
                        SubmInfo->RelatedSeqNumberList.append(item.text());
                        submission->RelatedSequenceNumbers.append(item.text());
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Canada

void ReadCAEnvelope(TApplicationReader& Parse, const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    Q_UNUSED(Parse);
    if (!EnvelopeNode || !SubmInfo) return;

    // The version is read from the parent of the envelope. "schema-version" is asked first and
    // hides "dtd-version" when both are present; with neither, "1.0" stands.
    QString version = QStringLiteral("1.0");
    if (const xml::Node schema = EnvelopeNode.selectSingleNode(QStringLiteral("../@schema-version")))
        version = schema.text();
    else if (const xml::Node dtd = EnvelopeNode.selectSingleNode(QStringLiteral("../@dtd-version")))
        version = dtd.text();
    // Replaces whatever version the sequence held, before the layout is chosen by it.
    SubmInfo->M1DTDVersion = version;

    // The comparison is by text. Exactly "2.2" uses the paths below and anything sorting before
    // it, such as "1.0", uses the older layout. A version sorting after "2.2" enters neither
    // branch, and only the copy into CAAdmin at the end is made.
    if (version == QLatin1String("2.2")) {
        // Pairs a path with the field it fills, so another single value needs just a row. The 2.2
        // names land in fields shared with the older layout: "dossier-identifier" goes to
        // SubmissionIdentifier and "regulatory-activity-type" to SubmissionType.
        const std::pair<const char*, QString TSubmissionInfo::*> values[] = {
            {"./applicant", &TSubmissionInfo::Applicant},
            {"./product-name", &TSubmissionInfo::ProductNameString},
            {"./dossier-identifier", &TSubmissionInfo::SubmissionIdentifier},
            {"./dossier-type", &TSubmissionInfo::dossierType},
            {"./regulatory-activity-type", &TSubmissionInfo::SubmissionType},
            {"./regulatory-activity-lead", &TSubmissionInfo::regulatoryActivityLead},
            {"./sequence-number", &TSubmissionInfo::SequenceNumber},
            {"./sequence-description", &TSubmissionInfo::SequenceDescription},
        };
        // A missing element leaves its field alone, but one that is present and empty overwrites
        // the field with its empty text.
        for (const auto& [xpath, field] : values)
            if (const xml::Node found = EnvelopeNode.selectSingleNode(QLatin1String(xpath)))
                SubmInfo->*field = found.text();
        for (const xml::Node& related : EnvelopeNode.selectNodes(QStringLiteral("./related-sequence-number")))
            SubmInfo->RelatedSeqNumberList.append(related.text());
    } else if (version.compare(QLatin1String("2.2")) < 0) {
        // In this layout the submission type is an attribute of "ectd-submission-info", and the
        // identifier, date and sequence numbers are its children, one level below the applicant
        // and product name.
        for (const xml::Node& child : EnvelopeNode.childElements()) {
            const QString name = child.name();
            if (name == QLatin1String("applicant")) {
                SubmInfo->Applicant = child.text();
            } else if (name == QLatin1String("product-name")) {
                SubmInfo->ProductNameString = child.text();
            } else if (name == QLatin1String("ectd-submission-info")) {
                SubmInfo->SubmissionType = child.attribute(QStringLiteral("submission-type"));
                for (const xml::Node& item : child.childElements()) {
                    const QString itemName = item.name();
                    if (itemName == QLatin1String("submission-identifier"))
                        SubmInfo->SubmissionIdentifier = item.text();
                    else if (itemName == QLatin1String("submission-date"))
                        SubmInfo->SubmissionDate = item.text();
                    else if (itemName == QLatin1String("sequence-number"))
                        SubmInfo->SequenceNumber = item.text();
                    else if (itemName == QLatin1String("related-sequence-number"))
                        SubmInfo->RelatedSeqNumberList.append(item.text());
                }
            }
        }
    }

    // The record is filled from the sequence and not from the XML, so this must come after both
    // branches. A value the envelope did not give is carried over as the sequence already had it.
    if (!SubmInfo->CAAdmin) SubmInfo->CAAdmin = Parse.ReadingStore().New<TCAAdmin>();
    TCAAdmin* admin = SubmInfo->CAAdmin;
    admin->Applicant = SubmInfo->Applicant;
    admin->ProductName = SubmInfo->ProductNameString;
    admin->DossierIdentifier = SubmInfo->SubmissionIdentifier;
    admin->DossierType = SubmInfo->dossierType;
    admin->SubmissionType = SubmInfo->SubmissionType;
    admin->RegulatoryActivityLead = SubmInfo->regulatoryActivityLead;
    admin->SequenceNumber = SubmInfo->SequenceNumber;
    admin->SequenceDescription = SubmInfo->SequenceDescription;
    admin->RelatedSequenceNumber = SubmInfo->RelatedSeqNumberList;
    admin->SubmissionDate = SubmInfo->SubmissionDate;
}

// ---------------------------------------------------------------------------------------------
// Japan

void ReadJPHeader(TApplicationReader& Parse, const xml::Node& RootNode, TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return;
    TJPHeader* header = jpHeaderOf(Parse.ReadingStore(), SubmInfo);

    // The default identifier. A single opened sequence names its folder with a trailing
    // delimiter, which is no part of the identifier.
    QString seqFolder = SubmInfo->BackboneInfo ? SubmInfo->BackboneInfo->seqFolderName : QString();
    while (seqFolder.endsWith(QLatin1Char('\\')) || seqFolder.endsWith(QLatin1Char('/'))) seqFolder.chop(1);
    // With folder "app1" and sequence folder "0001/" the identifier becomes "app1-0001". The
    // hyphen is added even when a part is missing, so the default is never empty.
    const QString appFolder = Parse.ApplicationInfo ? Parse.ApplicationInfo->AppFolderName : QString();
    header->DocID = appFolder + QLatin1Char('-') + seqFolder;

    // Tested only now, so that a missing root still leaves a header with the default identifier.
    if (!RootNode) return;
    for (const xml::Node& child : RootNode.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("document-identifier")) {
            for (const xml::Node& item : child.childElements()) {
                const QString itemName = item.name();
                if (itemName.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0)
                    header->DocTitle = item.text();
                else if (itemName.compare(QLatin1String("doc-id"), Qt::CaseInsensitive) == 0)
                    header->DocID = item.text();
                // Runs after each item, so a title that precedes the doc-id first yields the last
                // four characters of the identifier held so far, and the doc-id then corrects it.
                // "app1-0001" gives "0001"; an identifier shorter than four characters is taken
                // whole.
                if (!header->DocID.isEmpty()) SubmInfo->SequenceNumber = header->DocID.right(4);
            }
        } else if (name == QLatin1String("document")) {
            for (const xml::Node& block : child.childElements(QStringLiteral("content-block")))
                if (block.attribute(QStringLiteral("param")) == QLatin1String("admin"))
                    ReadJPAdminBlock(Parse, block, SubmInfo);
            // Copied after the admin blocks have filled the header. Empty header values are left
            // out, so they do not wipe what the sequence has.
            if (!header->SubmissionNumber.isEmpty()) SubmInfo->ApplicationNumber = header->SubmissionNumber;
            // The title comes from "document-identifier", so it gets here only if that element
            // stands before a "document" element.
            if (!header->DocTitle.isEmpty()) SubmInfo->SubmissionIdentifier = header->DocTitle;
            if (!header->Applicant.isEmpty()) SubmInfo->Applicant = header->Applicant;
            if (!header->SubmissionDate.isEmpty()) SubmInfo->SubmissionDate = header->SubmissionDate;
            if (!header->SubmissionType.isEmpty()) SubmInfo->SubmissionType = header->SubmissionType;
        }
    }
}

// Writes to the header alone; ReadJPHeader copies the values on into the sequence afterwards.
// Brand and common names are appended, so running it twice on one block lists them twice.
void ReadJPAdminBlock(TApplicationReader& Parse, const xml::Node& AdminBlock, TSubmissionInfo* SubmInfo)
{
    Q_UNUSED(Parse);
    if (!AdminBlock || !SubmInfo) return;
    TJPHeader* header = jpHeaderOf(Parse.ReadingStore(), SubmInfo);

    header->AdminCaption = AdminBlock.selectText(QStringLiteral("./block-title"));

    // The submission number: the block's own first doc-content (param "01").
    if (const xml::Node first = AdminBlock.firstChildElement(QStringLiteral("doc-content"))) {
        // Only the caption depends on the param. The number is taken from the first property of
        // this doc-content whatever its param is.
        if (first.attribute(QStringLiteral("param")) == QLatin1String("01"))
            header->SubmissionNumberCaption = first.firstChildElement(QStringLiteral("title")).text();
        header->SubmissionNumber = first.firstChildElement(QStringLiteral("property")).text();
    }

    const QString sequenceNumber = QStringLiteral("sequencenumber");
    for (const xml::Node& block : AdminBlock.childElements(QStringLiteral("content-block"))) {
        if (!block.hasAttribute(QStringLiteral("param"))) continue;
        // Serves two ends: a block without any property is skipped whatever its param, and for
        // "04" and "05" this first property is the value itself.
        const xml::Node firstProperty = block.selectSingleNode(QStringLiteral("./doc-content/property"));
        if (!firstProperty) continue;
        const QString param = block.attribute(QStringLiteral("param"));
        if (param == QLatin1String("02")) {
            // Gives one entry per doc-content, also when one of the two properties is missing;
            // that text is then empty. Number and name stay paired because they are looked up
            // within the same doc-content.
            for (const xml::Node& docContent : block.childElements(QStringLiteral("doc-content"))) {
                auto brand = std::make_unique<TJPBrandName>();
                brand->SequenceNumber = propertyText(docContent, sequenceNumber);
                brand->BrandName = propertyText(docContent, QStringLiteral("brand-name"));
                header->BrandNameList.push_back(std::move(brand));
            }
        } else if (param == QLatin1String("03")) {
            for (const xml::Node& docContent : block.childElements(QStringLiteral("doc-content"))) {
                auto common = std::make_unique<TJPCommonName>();
                common->SequenceNumber = propertyText(docContent, sequenceNumber);
                common->GenericName = propertyText(docContent, QStringLiteral("generic-name"));
                header->CommonNameList.push_back(std::move(common));
            }
        } else if (param == QLatin1String("04")) {
            header->Applicant = firstProperty.text();
        } else if (param == QLatin1String("05")) {
            header->SubmissionDate = firstProperty.text();
        } else if (param == QLatin1String("06")) {
            // Both texts are joined in document order: numbers "1" and "2" give "1| 2". The parts
            // of the two texts correspond by position as long as every doc-content in the block
            // has both properties, since a missing one leaves no gap.
            header->SubmTypeSequences = propertyTexts(block, sequenceNumber).join(QStringLiteral("| "));
            header->SubmissionType = propertyTexts(block, QStringLiteral("submission-type")).join(QStringLiteral("| "));
        }
    }
}

// Returns a section even for a null node, then with nothing but SubmInfo set. It does not link the
// section to a parent or list; AddJPContentBlockChildrenToItemList does that. It is also called
// for children other than content blocks.
TSectionInfo* ParseJPContentBlock(TApplicationReader& Parse, const xml::Node& Node, TSubmissionInfo* SubmInfo)
{
    Q_UNUSED(Parse);
    auto* section = Parse.ReadingStore().New<TSectionInfo>();
    section->SubmInfo = SubmInfo;
    if (!Node) return section;
    // The tag name is the param value and not the element name, which says nothing about the
    // block's place.
    section->TagName = Node.attribute(QStringLiteral("param"));
    const QList<xml::Node> titles = Node.childElements(QStringLiteral("block-title"));
    if (!titles.isEmpty()) {
        // With several titles the last one names the section, also when it stands after nested
        // blocks.
        section->FriendlyName = titles.last().text();
        section->CompositeName = section->FriendlyName;
    }
    // Any child node at all makes the section non-empty, so a block that holds just its title does
    // not count as empty.
    section->EmptySection = !Node.firstChild();
    return section;
}

// Returns a leaf even for a null node. The url it sets is provisional: ResolveJPDocContentUrl must
// run afterwards to work it out from the reference.
TLeafInfo* ParseJPDocContent(TApplicationReader& Parse, xml::Node Node, TSubmissionInfo* SubmInfo)
{
    auto* leaf = Parse.ReadingStore().New<TLeafInfo>();
    leaf->SubmInfo = SubmInfo;
    if (!Node) return leaf;

    const QString documentFile = Node.documentFileName();
    const QString containerAttribute = QStringLiteral("container_file");
    // An element that names its container keeps it. Otherwise the document's own file name is used
    // and also written to the element as an attribute, so this read can change the XML document.
    if (Node.hasAttribute(containerAttribute)) {
        leaf->containerFile = Node.attribute(containerAttribute);
    } else {
        leaf->containerFile = documentFile;
        Node.setAttribute(containerAttribute, documentFile);
    }
    leaf->OwnerFileName = documentFile;
    // Needs containerFile, so it follows the choice above.
    ResolveLeafOwner(Parse, leaf, leaf->containerFile, SubmInfo);

    leaf->xlink_href = Node.attribute(QStringLiteral("xlink:href"));
    for (const xml::Node& property : Node.childElements(QStringLiteral("property"))) {
        // Property names are lower-cased here, so "Checksum" is accepted; propertyText, used for
        // the admin block, compares them exactly.
        const QString name = property.attribute(QStringLiteral("name")).toLower();
        if (name == QLatin1String("operation"))
            leaf->operation = property.text();
        else if (name == QLatin1String("checksum"))
            leaf->SetChecksum(property.text());
        else if (name == QLatin1String("checksum-type"))
            leaf->SetChecksumType(property.text());
        else if (name == QLatin1String("modified"))
            leaf->modified_file = property.text();
    }
    leaf->title = Node.firstChildElement(QStringLiteral("title")).text();
    // A title of blanks alone counts as missing: with the reference "../docs/cover.pdf" the leaf
    // is then called "cover.pdf". If the reference is empty too, the title ends up empty.
    if (leaf->title.trimmed().isEmpty()) leaf->title = fileNamePart(leaf->xlink_href);
    // Lasts only when the reference is blank, because ResolveJPDocContentUrl otherwise replaces
    // it.
    leaf->url = Node.attribute(QStringLiteral("abs_url"));

    // The leaf is placed by the element just before it, and this name is the key for the title
    // lookup below. For a first child it is "".
    leaf->SectionNodeName = previousElementName(Node);
    // The sequence's own region comes first. Without a sequence, a backbone that is not an
    // application's takes the region of the last sequence, or "" if there is none, and an
    // application's takes the application region.
    QString region;
    if (SubmInfo)
        region = SubmInfo->Region;
    else if (Parse.BackboneInfoManager->BackboneType != btApplication)
        region = LastSequenceForReader(Parse) ? LastSequenceForReader(Parse)->Region : QString();
    else
        region = ApplicationRegionForReader(Parse);
    leaf->SectionValue = Parse.GetTitleFromTitleList(leaf->SectionNodeName, region, false);
    leaf->Status = TLeafInfo::StatusNotWorkedOut;
    return leaf;
}

// Completes a leaf from ParseJPDocContent, whose xlink_href and containerFile it reads. A blank
// reference returns early and leaves the url as it was.
void ResolveJPDocContentUrl(TApplicationReader& Parse, TLeafInfo* Leaf, const xml::Node& Node)
{
    if (!Leaf || Leaf->xlink_href.trimmed().isEmpty()) return;
    // The reference is relative to the folder of the container file, not necessarily that of the
    // document being walked; the document's file name is the fallback when the leaf has no
    // container.
    const QString base = GetHrefFolder(Leaf->containerFile.isEmpty() ? Node.documentFileName() : Leaf->containerFile);
    Leaf->url = GetAbsolutePathEx(base, Leaf->xlink_href);
    // The original URL is a copy of the resolved one, so the line above must run first.
    Leaf->SetOriginalURL(Leaf->url);
    Leaf->SetRelativePathOfUrl(Parse.BackboneInfoManager->EctdNum);
}

// Walks the children depth first and builds two views at once: the flat ItemNodeInfoList of the
// sequence, in document order, and the tree in the ChildECTDsList of the sections. Node itself
// gets no record. A null SubmInfo leaves out the flat list, and a null SectionInfo makes the
// direct children top sections without a parent.
void AddJPContentBlockChildrenToItemList(TApplicationReader& Parse, const xml::Node& Node,
                                         PItemNodeInfo ParentItemNodeInfo, TSectionInfo* SectionInfo,
                                         TSubmissionInfo* SubmInfo)
{
    if (!Node) return;
    for (const xml::Node& child : Node.childElements()) {
        ServeWindow(Parse.Serving());
        const QString name = child.name();
        if (name == QLatin1String("doc-content")) {
            TLeafInfo* leaf = ParseJPDocContent(Parse, child, SubmInfo);
            ResolveJPDocContentUrl(Parse, leaf, child);
            PItemNodeInfo record = newWalkRecord(Parse.ReadingStore(), ntLeaf, ParentItemNodeInfo);
            record->LeafInfo = leaf;
            if (SubmInfo) SubmInfo->ItemNodeInfoList.push_back(record);
            leaf->Section = SectionInfo;
            if (SectionInfo) SectionInfo->ChildECTDsList.push_back({ntLeaf, leaf});
            // The walk does not go down into a doc-content; its title and properties have been
            // read into the leaf and must not become sections.
            continue;
        }
        // A block title after a nested block adds nothing; the one that opens its block stands
        // as a section of its own, as all other children do.
        if (name == QLatin1String("block-title") && previousElementName(child) == QLatin1String("content-block"))
            continue;
        TSectionInfo* section = ParseJPContentBlock(Parse, child, SubmInfo);
        section->parentSectionInfo = SectionInfo;
        PItemNodeInfo record = newWalkRecord(Parse.ReadingStore(), ntSection, ParentItemNodeInfo);
        record->SectionInfo = section;
        // Added before the descent, so a section stands ahead of its contents in the flat list. A
        // block with a title and one doc-content gives three records in this order: the block, the
        // title, the leaf.
        if (SubmInfo) SubmInfo->ItemNodeInfoList.push_back(record);
        if (SectionInfo) {
            // Marks the direct parent only; sections further up are not told.
            if (section->EmptySection) SectionInfo->HasEmptySection = true;
            SectionInfo->ChildECTDsList.push_back({ntSection, section});
        }
        // The new record and section become the parents one level down, which keeps both views
        // nested alike. For a section without child elements the call returns with nothing added.
        AddJPContentBlockChildrenToItemList(Parse, child, record, section, SubmInfo);
    }
}
