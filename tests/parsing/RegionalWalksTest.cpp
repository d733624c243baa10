// The hand-walked regional readers: US administrative data before module 1 version 3.3, the
// Canadian envelope in both layouts, the Japanese regional index (header, administrative block,
// content blocks and doc-contents) and the EU envelopes before version 3.0.

#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/RegionalWalks.h"
#include "parsing/USAdmin.h"
#include "parsing/XPathMapper.h"
#include "ParserFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// The parser fixture with the application folder named as the readers expect it.
class RegionalWalkTest : public ParserFixture {
protected:
    void SetUp() override
    {
        ParserFixture::SetUp();
        p->ApplicationInfo->AppFolderName = "app";
        p->ApplicationInfo->PhysicalFolderName = "app";
    }
};

// ---------------------------------------------------------------------------------------------
// US before version 3.3

const QByteArray kUS201 = R"(<?xml version="1.0" encoding="UTF-8"?>
<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" xmlns:xlink="http://www.w3c.org/1999/xlink" dtd-version="2.01">
  <admin>
    <applicant-info>
      <company-name>Acme Pharma Inc.</company-name>
      <date-of-submission><date format="yyyymmdd">20050214</date></date-of-submission>
    </applicant-info>
    <product-description>
      <application-number>021234</application-number>
      <prod-name type="proprietary">Wonderdrug</prod-name>
      <prod-name type="established">wondermycin</prod-name>
    </product-description>
    <application-information application-type="nda">
      <submission submission-type="labeling-supplement">
        <sequence-number>0004</sequence-number>
        <related-sequence-number>0001</related-sequence-number>
        <related-sequence-number>0002</related-sequence-number>
        <related-sequence-number>0003</related-sequence-number>
      </submission>
    </application-information>
  </admin>
  <m1-regional/>
</fda-regional:fda-regional>)";

TEST_F(RegionalWalkTest, US201AdminFillsSequenceAndRecord)
{
    TSubmissionInfo* s = newSequence("0009", "us", "m1/us/us-regional.xml");
    s->RelatedSeqNumberList << "0000";
    ASSERT_EQ(s->USAdmin, nullptr);
    const xml::Node root = load(s->RegionXmlFileName, kUS201);

    ReadUS20Admin(*p, root.firstChildElement(), s);

    EXPECT_EQ(s->CompanyName, "Acme Pharma Inc.");
    EXPECT_EQ(s->SubmissionDate, "20050214");
    EXPECT_EQ(s->ApplicationNumber, "021234");
    ASSERT_EQ(s->ProductNameList.size(), 2u);
    EXPECT_EQ(s->ProductNameList[0]->ProdName, "Wonderdrug");
    EXPECT_EQ(s->ProductNameList[0]->ProdType, "proprietary");
    EXPECT_EQ(s->ProductNameList[1]->ProdName, "wondermycin");
    EXPECT_EQ(s->ProductNameList[1]->ProdType, "established");
    EXPECT_EQ(s->ApplicationType, "nda");
    EXPECT_EQ(s->SubmissionType, "labeling-supplement");
    EXPECT_EQ(s->SequenceNumber, "0004") << "the envelope's number replaces the folder's";
    EXPECT_EQ(s->RelatedSeqNumberList, QStringList({"0000", "0001", "0002", "0003"}))
        << "appended after the numbers the sequence held";

    ASSERT_NE(s->USAdmin, nullptr);
    const TUS20Admin* a = s->USAdmin->US20Admin.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ApplicantInfo->CompanyName, "Acme Pharma Inc.");
    EXPECT_EQ(a->ApplicantInfo->SubmissionDate->DateValue, "20050214");
    EXPECT_EQ(a->ApplicantInfo->SubmissionDate->DateFormat, "yyyymmdd");
    EXPECT_EQ(a->ProductDescription->ApplicationNumber, "021234");
    ASSERT_EQ(a->ProductDescription->ProdNames.size(), 2u);
    EXPECT_EQ(a->ProductDescription->ProdNames[0]->ProdType, "proprietary");
    EXPECT_EQ(a->ProductDescription->ProdNames[0]->ProdName, "Wonderdrug");
    EXPECT_EQ(a->ProductDescription->ProdNames[1]->ProdType, "established");
    EXPECT_EQ(a->ProductDescription->ProdNames[1]->ProdName, "wondermycin");
    EXPECT_EQ(a->ApplicationInformation->ApplicationType, "nda");
    EXPECT_EQ(a->ApplicationInformation->Submission->SubmissionType, "labeling-supplement");
    EXPECT_EQ(a->ApplicationInformation->Submission->SequenceNumber, "0004");
    EXPECT_EQ(a->ApplicationInformation->Submission->RelatedSequenceNumbers, QStringList({"0001", "0002", "0003"}))
        << "the record holds what this element lists";
    EXPECT_TRUE(s->USAdmin->US33Admin->ApplicationSet.empty());

    // An existing record is filled, not replaced.
    TUSAdmin* existing = s->USAdmin;
    ReadUS20Admin(*p, root.firstChildElement(), s);
    EXPECT_EQ(s->USAdmin, existing);
    EXPECT_EQ(s->ProductNameList.size(), 4u) << "a second reading adds the products again";
}

TEST_F(RegionalWalkTest, US201DateOfSubmission)
{
    struct Case {
        const char* name;
        const char* dateOfSubmission;
        const char* date;
        const char* format;
    };
    const Case cases[] = {
        {"one date", R"(<date format="yyyymmdd">20110401</date>)", "20110401", "yyyymmdd"},
        {"date without format", "<date>20110401</date>", "20110401", ""},
        {"two child elements", R"(<date format="yyyymmdd">20110401</date><date>20110402</date>)", "", ""},
        {"one child of another name", R"(<day format="yyyymmdd">20110401</day>)", "", ""},
        {"only text", "20110401", "", ""},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubmissionInfo* s = newSequence("0001", "us", "m1/us/us-regional.xml", false);
        s->SubmissionDate = "19990101";
        const QByteArray text =
            QByteArray("<fda-regional:fda-regional xmlns:fda-regional=\"urn:fda\" dtd-version=\"2.01\">"
                       "<admin><applicant-info><company-name>C</company-name><date-of-submission>")
            + c.dateOfSubmission
            + "</date-of-submission></applicant-info>"
              "<application-information application-type=\"anda\"><submission>"
              "<sequence-number>0001</sequence-number></submission></application-information>"
              "</admin></fda-regional:fda-regional>";
        const xml::Node root = load(app("0001/m1/us/us-regional.xml"), text);
        ReadUS20Admin(*p, root.firstChildElement(), s);
        EXPECT_EQ(s->SubmissionDate, c.date) << "an earlier date is emptied first";
        EXPECT_EQ(s->USAdmin->US20Admin->ApplicantInfo->SubmissionDate->DateValue, c.date);
        EXPECT_EQ(s->USAdmin->US20Admin->ApplicantInfo->SubmissionDate->DateFormat, c.format);
        // The reading goes on after the date.
        EXPECT_EQ(s->ApplicationType, "anda");
        EXPECT_EQ(s->SubmissionType, "") << "a submission without the attribute";
    }
}

TEST_F(RegionalWalkTest, US201RepeatedAndOtherElements)
{
    TSubmissionInfo* s = newSequence("0002", "us", "m1/us/us-regional.xml");
    const xml::Node root = load(s->RegionXmlFileName, R"(<fda-regional:fda-regional xmlns:fda-regional="urn:fda">
  <admin>
    <applicant-info><company-name>First</company-name></applicant-info>
    <applicant-info><company-name>Second</company-name><unknown>x</unknown></applicant-info>
    <product-description><prod-name type="a">One</prod-name><application-number>111</application-number></product-description>
    <product-description><application-number>222</application-number><prod-name>Two</prod-name></product-description>
    <application-information application-type="bla"><submission submission-type="original">
      <sequence-number>0002</sequence-number><related-sequence-number>0000</related-sequence-number></submission>
    </application-information>
    <other-element application-type="x"><submission submission-type="y"/></other-element>
    <application-information application-type="dmf"><note/></application-information>
    <application-information application-type="ignored-without-children"/>
  </admin>
</fda-regional:fda-regional>)");

    ReadUS20Admin(*p, root.firstChildElement(), s);

    EXPECT_EQ(s->CompanyName, "Second");
    EXPECT_EQ(s->ApplicationNumber, "222");
    ASSERT_EQ(s->ProductNameList.size(), 2u) << "lists collect from every occurrence";
    EXPECT_EQ(s->ProductNameList[0]->ProdName, "One");
    EXPECT_EQ(s->ProductNameList[1]->ProdName, "Two");
    EXPECT_EQ(s->ProductNameList[1]->ProdType, "") << "a missing attribute reads as empty";
    EXPECT_EQ(s->ApplicationType, "dmf") << "the last element with a child; one without children changes nothing";
    EXPECT_EQ(s->SubmissionType, "original") << "a submission outside application-information is not read";
    EXPECT_EQ(s->SequenceNumber, "0002");
    EXPECT_EQ(s->RelatedSeqNumberList, QStringList({"0000"}));
    EXPECT_EQ(s->SubmissionDate, "") << "no date-of-submission, nothing changed";
    EXPECT_EQ(s->USAdmin->US20Admin->ApplicationInformation->ApplicationType, "dmf");
    EXPECT_EQ(s->USAdmin->US20Admin->ProductDescription->ProdNames.size(), 2u);

    // Null arguments change nothing.
    ReadUS20Admin(*p, xml::Node(), s);
    ReadUS20Admin(*p, root.firstChildElement(), nullptr);
    EXPECT_EQ(s->CompanyName, "Second");
}

// ---------------------------------------------------------------------------------------------
// Canada

struct CAValues {
    const char* applicant;
    const char* productName;
    const char* identifier;
    const char* dossierType;
    const char* submissionType;
    const char* lead;
    const char* sequenceNumber;
    const char* description;
    QStringList related;
    const char* date;
};

TEST_F(RegionalWalkTest, CanadianEnvelopeByVersion)
{
    const QByteArray flat = R"(<ca-envelope>
    <applicant>Maple Labs</applicant>
    <product-name>Northstar</product-name>
    <dossier-identifier>e123456</dossier-identifier>
    <dossier-type>pharmaceutical</dossier-type>
    <regulatory-activity-type>NDS</regulatory-activity-type>
    <regulatory-activity-lead>pharmaceutical-drugs</regulatory-activity-lead>
    <sequence-number>0003</sequence-number>
    <sequence-description>Initial</sequence-description>
    <related-sequence-number>0000</related-sequence-number>
    <related-sequence-number>0001</related-sequence-number>
    <ectd-submission-info submission-type="ignored"><submission-date>2012-01-01</submission-date></ectd-submission-info>
  </ca-envelope>
  <m1-administrative-and-product-information/>)";
    const QByteArray older = R"(<ca-envelope>
    <applicant>Old Maple</applicant>
    <product-name>Oldstar</product-name>
    <dossier-type>ignored</dossier-type>
    <ectd-submission-info submission-type="sNDS">
      <submission-identifier>123456</submission-identifier>
      <submission-date>2010-05-06</submission-date>
      <sequence-number>0002</sequence-number>
      <related-sequence-number>0000</related-sequence-number>
      <related-sequence-number>0001</related-sequence-number>
    </ectd-submission-info>
  </ca-envelope>
  <m1-administrative-information-and-prescribing-information/>)";

    const CAValues flatValues{"Maple Labs",           "Northstar", "e123456", "pharmaceutical", "NDS",
                              "pharmaceutical-drugs", "0003",      "Initial", {"0000", "0001"}, ""};
    const CAValues olderValues{"Old Maple", "Oldstar", "123456",         "",          "sNDS", "",
                               "0002",      "",        {"0000", "0001"}, "2010-05-06"};
    const CAValues nothingRead{"", "", "", "", "", "", "0005", "", {}, ""};
    const CAValues flatInOlderLayout{"Maple Labs", "Northstar", "", "", "ignored", "", "0005", "", {}, "2012-01-01"};

    struct Case {
        const char* name;
        const char* rootOpen;
        const char* rootClose;
        const QByteArray& body;
        const char* version;
        const CAValues& expected;
    };
    const Case cases[] = {
        {"hcsc:ectd schema 2.2", R"(<hcsc:ectd xmlns:hcsc="urn:hc" schema-version="2.2">)", "</hcsc:ectd>", flat, "2.2",
         flatValues},
        {"both versions: the schema version wins",
         R"(<hcsc:ectd xmlns:hcsc="urn:hc" dtd-version="1.0" schema-version="2.2">)", "</hcsc:ectd>", flat, "2.2",
         flatValues},
        {"hcsc_ectd dtd 1.0", R"(<hcsc_ectd dtd-version="1.0">)", "</hcsc_ectd>", older, "1.0", olderValues},
        {"hcsc:ectd dtd 1.0", R"(<hcsc:ectd xmlns:hcsc="urn:hc" dtd-version="1.0">)", "</hcsc:ectd>", older, "1.0",
         olderValues},
        {"no version reads as 1.0", "<hcsc_ectd>", "</hcsc_ectd>", older, "1.0", olderValues},
        {"flat elements in the older layout", R"(<hcsc_ectd dtd-version="1.0">)", "</hcsc_ectd>", flat, "1.0",
         flatInOlderLayout},
        {"version 2.3 reads nothing", R"(<hcsc:ectd xmlns:hcsc="urn:hc" schema-version="2.3">)", "</hcsc:ectd>", flat,
         "2.3", nothingRead},
        {"version 10 is ordinally below 2.2", R"(<hcsc_ectd dtd-version="10">)", "</hcsc_ectd>", older, "10",
         olderValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubmissionInfo* s = newSequence("0005", "ca", "m1/ca/ca-regional.xml", false);
        s->M1DTDVersion = "something else";
        const xml::Node root = load(app("0005/m1/ca/ca-regional.xml"), QByteArray(c.rootOpen) + c.body + c.rootClose);

        ReadCAEnvelope(*p, root.firstChildElement(), s);

        const CAValues& e = c.expected;
        EXPECT_EQ(s->M1DTDVersion, c.version);
        EXPECT_EQ(s->Applicant, e.applicant);
        EXPECT_EQ(s->ProductNameString, e.productName);
        EXPECT_EQ(s->SubmissionIdentifier, e.identifier);
        EXPECT_EQ(s->dossierType, e.dossierType);
        EXPECT_EQ(s->SubmissionType, e.submissionType);
        EXPECT_EQ(s->regulatoryActivityLead, e.lead);
        EXPECT_EQ(s->SequenceNumber, e.sequenceNumber);
        EXPECT_EQ(s->SequenceDescription, e.description);
        EXPECT_EQ(s->RelatedSeqNumberList, e.related);
        EXPECT_EQ(s->SubmissionDate, e.date);

        ASSERT_NE(s->CAAdmin, nullptr) << "made for the sequence in every case";
        const TCAAdmin* a = s->CAAdmin;
        EXPECT_EQ(a->Applicant, e.applicant);
        EXPECT_EQ(a->ProductName, e.productName);
        EXPECT_EQ(a->DossierIdentifier, e.identifier);
        EXPECT_EQ(a->DossierType, e.dossierType);
        EXPECT_EQ(a->SubmissionType, e.submissionType);
        EXPECT_EQ(a->RegulatoryActivityLead, e.lead);
        EXPECT_EQ(a->SequenceNumber, e.sequenceNumber);
        EXPECT_EQ(a->SequenceDescription, e.description);
        EXPECT_EQ(a->RelatedSequenceNumber, e.related);
        EXPECT_EQ(a->SubmissionDate, e.date);
    }
}

TEST_F(RegionalWalkTest, CanadianMissingValuesKeepWhatTheSequenceHeld)
{
    // 2.2 without "sequence-description": the earlier description stays, in the record too.
    for (const char* earlier : {"", "Earlier description"}) {
        SCOPED_TRACE(earlier);
        TSubmissionInfo* s = newSequence("0001", "ca", "m1/ca/ca-regional.xml", false);
        s->SequenceDescription = earlier;
        s->RelatedSeqNumberList << "0000";
        const xml::Node root =
            load(app("0001/m1/ca/ca-regional.xml"), R"(<hcsc:ectd xmlns:hcsc="urn:hc" schema-version="2.2">
<ca-envelope><applicant>A</applicant><related-sequence-number>0001</related-sequence-number></ca-envelope></hcsc:ectd>)");
        ReadCAEnvelope(*p, root.firstChildElement(), s);
        EXPECT_EQ(s->SequenceDescription, earlier);
        EXPECT_EQ(s->CAAdmin->SequenceDescription, earlier);
        EXPECT_EQ(s->SequenceNumber, "0001") << "no sequence-number: the folder's number stays";
        EXPECT_EQ(s->CAAdmin->RelatedSequenceNumber, QStringList({"0000", "0001"}))
            << "a copy of the whole list, numbers held before included";
        s->RelatedSeqNumberList.clear();
        EXPECT_EQ(s->CAAdmin->RelatedSequenceNumber.size(), 2) << "a copy, not the same list";
    }

    // 1.0 without "submission-type" on ectd-submission-info: empty, even over an earlier value.
    TSubmissionInfo* s = newSequence("0002", "ca", "m1/ca/ca-regional.xml", false);
    s->SubmissionType = "earlier";
    const xml::Node root = load(app("0002/m1/ca/ca-regional.xml"), R"(<hcsc_ectd dtd-version="1.0">
<ca-envelope><ectd-submission-info><sequence-number>0002</sequence-number></ectd-submission-info></ca-envelope></hcsc_ectd>)");
    ReadCAEnvelope(*p, root.firstChildElement(), s);
    EXPECT_EQ(s->SubmissionType, "");
    EXPECT_EQ(s->CAAdmin->SubmissionType, "");

    // An existing record is filled, not replaced.
    TCAAdmin* existing = s->CAAdmin;
    ReadCAEnvelope(*p, root.firstChildElement(), s);
    EXPECT_EQ(s->CAAdmin, existing);
}

// ---------------------------------------------------------------------------------------------
// Japan

const QByteArray kJPIndex = R"(<?xml version="1.0" encoding="UTF-8"?>
<universal xmlns:xlink="http://www.w3c.org/1999/xlink">
  <document-identifier>
    <title>Application for Wonderdrug</title>
    <doc-id>JP-2021-000123-0007</doc-id>
  </document-identifier>
  <document>
    <content-block param="admin">
      <block-title>Administrative information</block-title>
      <doc-content param="01">
        <property name="submission-number">2021-000123</property>
        <title>Submission number</title>
      </doc-content>
      <content-block param="02">
        <block-title>Brand names</block-title>
        <doc-content><property name="sequencenumber">0000</property><property name="brand-name">Wonder Tablets</property></doc-content>
        <doc-content><property name="brand-name">Wonder Syrup</property><property name="sequencenumber">0007</property></doc-content>
      </content-block>
      <content-block param="03">
        <doc-content><property name="sequencenumber">0000</property><property name="generic-name">wondermycin</property></doc-content>
      </content-block>
      <content-block param="04"><doc-content><property name="applicant">Sakura Pharma</property></doc-content></content-block>
      <content-block param="05"><doc-content><property name="date">2021-06-30</property></doc-content></content-block>
      <content-block param="05"><block-title>No property: passed over</block-title><doc-content/></content-block>
      <content-block param="06">
        <doc-content>
          <property name="sequencenumber">0000</property><property name="submission-type">new-drug</property>
        </doc-content>
        <doc-content>
          <property name="submission-type">partial-change</property><property name="sequencenumber">0007</property>
        </doc-content>
      </content-block>
      <content-block><doc-content><property name="brand-name">No param: passed over</property></doc-content></content-block>
      <content-block param="07"><doc-content><property name="brand-name">Unknown code</property></doc-content></content-block>
    </content-block>
    <content-block param="m1">
      <block-title>Module 1</block-title>
    </content-block>
  </document>
</universal>)";

TEST_F(RegionalWalkTest, JapaneseHeaderAndAdministrativeBlock)
{
    TSubmissionInfo* s = newSequence("0003", "jp", "m1/jp/jp-regional-index.xml");
    s->ApplicationNumber = "earlier";
    ASSERT_EQ(s->JPHeader, nullptr);
    const xml::Node root = load(s->RegionXmlFileName, kJPIndex);

    ReadJPHeader(*p, root, s);

    ASSERT_NE(s->JPHeader, nullptr);
    const TJPHeader* h = s->JPHeader;
    EXPECT_EQ(h->DocTitle, "Application for Wonderdrug");
    EXPECT_EQ(h->DocID, "JP-2021-000123-0007");
    EXPECT_EQ(s->SequenceNumber, "0007") << "the identifier's last four characters replace the folder's number";
    EXPECT_EQ(h->AdminCaption, "Administrative information");
    EXPECT_EQ(h->SubmissionNumberCaption, "Submission number");
    EXPECT_EQ(h->SubmissionNumber, "2021-000123");
    ASSERT_EQ(h->BrandNameList.size(), 2u) << "blocks without param or of unknown codes add nothing";
    EXPECT_EQ(h->BrandNameList[0]->SequenceNumber, "0000");
    EXPECT_EQ(h->BrandNameList[0]->BrandName, "Wonder Tablets");
    EXPECT_EQ(h->BrandNameList[1]->SequenceNumber, "0007");
    EXPECT_EQ(h->BrandNameList[1]->BrandName, "Wonder Syrup");
    ASSERT_EQ(h->CommonNameList.size(), 1u);
    EXPECT_EQ(h->CommonNameList[0]->SequenceNumber, "0000");
    EXPECT_EQ(h->CommonNameList[0]->GenericName, "wondermycin");
    EXPECT_EQ(h->Applicant, "Sakura Pharma");
    EXPECT_EQ(h->SubmissionDate, "2021-06-30") << "a later block without properties is passed over";
    EXPECT_EQ(h->SubmTypeSequences, "0000| 0007");
    EXPECT_EQ(h->SubmissionType, "new-drug| partial-change");

    EXPECT_EQ(s->ApplicationNumber, "2021-000123");
    EXPECT_EQ(s->SubmissionIdentifier, "Application for Wonderdrug");
    EXPECT_EQ(s->Applicant, "Sakura Pharma");
    EXPECT_EQ(s->SubmissionDate, "2021-06-30");
    EXPECT_EQ(s->SubmissionType, "new-drug| partial-change");
}

TEST_F(RegionalWalkTest, JapaneseDefaultDocumentIdentifier)
{
    struct Case {
        const char* name;
        const char* seqFolder;
        QByteArray identifier;
        const char* docId;
        const char* sequenceNumber;
        const char* title;
    };
    const Case cases[] = {
        {"no document-identifier", "0003", "", "app-0003", "0003", ""},
        {"empty document-identifier", "0003", "<document-identifier/>", "app-0003", "0003", ""},
        {"title only", "0003", "<document-identifier><TITLE>T</TITLE></document-identifier>", "app-0003", "0003", "T"},
        {"doc-id in other case", "0003", "<document-identifier><DOC-ID>X-0042</DOC-ID></document-identifier>", "X-0042",
         "0042", ""},
        {"single sequence folder with its delimiter", "0003\\", "", "app-0003", "0003", ""},
        {"single sequence folder, title only", "0003\\", "<document-identifier><title>T</title></document-identifier>",
         "app-0003", "0003", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubmissionInfo* s = newSequence("0003", "jp", "m1/jp/jp-regional-index.xml", false);
        s->BackboneInfo->seqFolderName = c.seqFolder;
        s->ApplicationNumber = "kept";
        const xml::Node root = load(s->RegionXmlFileName, "<universal>" + c.identifier + "<document/></universal>");
        ReadJPHeader(*p, root, s);
        EXPECT_EQ(s->JPHeader->DocID, c.docId);
        EXPECT_EQ(s->SequenceNumber, c.sequenceNumber);
        EXPECT_EQ(s->ApplicationNumber, "kept") << "empty header values change nothing";
        EXPECT_EQ(s->JPHeader->DocTitle, c.title);
        EXPECT_EQ(s->SubmissionIdentifier, c.title);
    }
}

TEST_F(RegionalWalkTest, JapaneseSubmissionNumberOfAnotherParam)
{
    TSubmissionInfo* s = newSequence("0001", "jp", "m1/jp/jp-regional-index.xml");
    const xml::Node root = load(s->RegionXmlFileName, R"(<universal><document><content-block param="admin">
<doc-content param="99"><title>Not a caption</title><property name="n">NUM-1</property></doc-content>
<doc-content param="01"><title>Second</title><property>NUM-2</property></doc-content>
</content-block></document></universal>)");
    ReadJPHeader(*p, root, s);
    EXPECT_EQ(s->JPHeader->SubmissionNumber, "NUM-1") << "the first doc-content, whatever its param";
    EXPECT_EQ(s->JPHeader->SubmissionNumberCaption, "") << "its title only when its param is 01";
    EXPECT_EQ(s->JPHeader->AdminCaption, "");
    EXPECT_EQ(s->ApplicationNumber, "NUM-1");
}

TEST_F(RegionalWalkTest, JapaneseContentBlockSection)
{
    TSubmissionInfo* s = newSequence("0001", "jp", "m1/jp/jp-regional-index.xml");
    const xml::Node root = load(s->RegionXmlFileName, R"(<universal><document>
<content-block param="jp-1-2"><block-title>First</block-title><block-title>1.2 Application form</block-title></content-block>
<content-block param="jp-1-3"/>
<content-block>text only</content-block>
</document></universal>)");
    const QList<xml::Node> blocks = root.firstChildElement("document").childElements();

    struct Expected {
        const char* tag;
        const char* title;
        bool empty;
    };
    const Expected expected[] = {{"jp-1-2", "1.2 Application form", false}, {"jp-1-3", "", true}, {"", "", false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TSectionInfo* section = ParseJPContentBlock(*p, blocks[i], s);
        EXPECT_EQ(section->SubmInfo, s);
        EXPECT_EQ(section->TagName, expected[i].tag);
        EXPECT_EQ(section->FriendlyName, expected[i].title);
        EXPECT_EQ(section->CompositeName, expected[i].title);
        EXPECT_EQ(section->EmptySection, expected[i].empty);
    }
}

TEST_F(RegionalWalkTest, JapaneseDocContentLeaf)
{
    TSubmissionInfo* s = newSequence("0007", "jp", "m1/jp/jp-regional-index.xml");
    TSubmissionInfo* other = newSequence("0002", "jp", "m1/jp/jp-regional-index.xml");
    const QString file = s->RegionXmlFileName;
    const xml::Node root = load(file, R"(<universal xmlns:xlink="http://www.w3c.org/1999/xlink"><document>
<content-block param="m1">
<doc-content xlink:href="../../../0007/m1/jp/form/app-form.pdf" abs_url="/somewhere/app-form.pdf">
  <property name="OPERATION">replace</property><property name="Checksum">0a1b</property>
  <property name="checksum-type">md5</property><property name="modified">../../../0002/m1/jp/form/app-form.pdf</property>
  <property name="other">x</property><title>  </title>
</doc-content>
<m1-2/>
<doc-content abs_url="/kept/url.pdf"><title>Titled</title></doc-content>
<doc-content xlink:href="sub\back.pdf"/>
</content-block></document></universal>)");
    const QList<xml::Node> children = root.firstChildElement("document").firstChildElement().childElements();

    // The first child: no element before it; a blank title gives the file name of the reference.
    xml::Node first = children[0];
    TLeafInfo* a = ParseJPDocContent(*p, first, s);
    EXPECT_EQ(a->xlink_href, "../../../0007/m1/jp/form/app-form.pdf");
    EXPECT_EQ(a->operation, "replace") << "property names compared in lower case";
    EXPECT_EQ(a->checksum(), "0a1b");
    EXPECT_EQ(a->checksum_type(), "md5");
    EXPECT_EQ(a->modified_file, "../../../0002/m1/jp/form/app-form.pdf");
    EXPECT_EQ(a->title, "app-form.pdf");
    EXPECT_EQ(a->url, "/somewhere/app-form.pdf") << "until the walk resolves the reference";
    EXPECT_EQ(a->SectionNodeName, "");
    EXPECT_EQ(a->containerFile, file);
    EXPECT_EQ(a->OwnerFileName, file);
    EXPECT_EQ(first.attribute("container_file"), file) << "the element in memory names its file";
    EXPECT_EQ(a->SubmInfo, s);
    EXPECT_EQ(a->Status, TLeafInfo::StatusNotWorkedOut);
    EXPECT_EQ(a->RelativePath(), "");

    // After another element: that element's name and its title in the region's list.
    xml::Node second = children[2];
    TLeafInfo* b = ParseJPDocContent(*p, second, s);
    EXPECT_EQ(b->title, "Titled");
    EXPECT_EQ(b->SectionNodeName, "m1-2");
    EXPECT_EQ(b->SectionValue, p->GetTitleFromTitleList("m1-2", "jp", false));
    EXPECT_NE(b->SectionValue, "m1-2") << "the Japanese title list knows the section";
    EXPECT_EQ(b->url, "/kept/url.pdf");
    EXPECT_EQ(b->operation, "");

    // A reference with "\" gives its file name as title.
    xml::Node third = children[3];
    EXPECT_EQ(ParseJPDocContent(*p, third, s)->title, "back.pdf");

    // A container file of another sequence: that sequence owns the leaf; the owner file stays
    // the document that holds the element.
    second.setAttribute("container_file", other->RegionXmlFileName);
    TLeafInfo* moved = ParseJPDocContent(*p, second, s);
    EXPECT_EQ(moved->containerFile, other->RegionXmlFileName);
    EXPECT_EQ(moved->OwnerFileName, file);
    EXPECT_EQ(moved->SubmInfo, other);

    // A container of no sequence: the sequence passed in.
    second.setAttribute("container_file", tmp.path() + "/elsewhere/x.xml");
    EXPECT_EQ(ParseJPDocContent(*p, second, s)->SubmInfo, s);

    // Reading again gives the same container.
    EXPECT_EQ(ParseJPDocContent(*p, first, s)->containerFile, file);
}

TEST_F(RegionalWalkTest, JapaneseContentBlockWalk)
{
    TSubmissionInfo* s = newSequence("0007", "jp", "m1/jp/jp-regional-index.xml");
    const QString file = s->RegionXmlFileName;
    const xml::Node root = load(file, R"(<universal xmlns:xlink="http://www.w3c.org/1999/xlink">
<document-identifier><doc-id>X-0007</doc-id></document-identifier>
<document>
  <content-block param="admin"><block-title>Admin</block-title></content-block>
  <content-block param="m1">
    <block-title>Module 1</block-title>
    <content-block param="jp-1-1">
      <block-title>1.1 Contents</block-title>
      <doc-content xlink:href="toc.pdf"><property name="operation">new</property><title>Contents</title></doc-content>
      <doc-content xlink:href="../../../0003/m1/jp/form.pdf"><title/></doc-content>
      <content-block param="jp-1-1-1">
        <block-title>Nested</block-title>
        <doc-content xlink:href="nested/a.pdf"><title>A</title></doc-content>
      </content-block>
      <block-title>Closing title after a block</block-title>
      <doc-content xlink:href=" " abs_url="/abs.pdf"><title>Blank reference</title></doc-content>
    </content-block>
    <content-block param="jp-1-13"/>
  </content-block>
</document></universal>)");

    // As the sequence reader does: the module 1 block is the second child of "document".
    const xml::Node m1Block = root.firstChildElement("document").childElements()[1];
    TSectionInfo* m1 = ParseJPContentBlock(*p, m1Block, s);
    auto* m1Record = ModelStore().New<TItemNodeInfo>();
    m1Record->NodeType = ntSection;
    m1Record->SectionInfo = m1;
    s->ItemNodeInfoList.push_back(m1Record);

    AddJPContentBlockChildrenToItemList(*p, m1Block, m1Record, m1, s);

    // The records in walking order: type, the section's tag or the leaf's title, and parent.
    struct Row {
        TNodeType type;
        const char* text;
        int parent;
    };
    const Row rows[] = {
        {ntSection, "m1", -1},      {ntSection, "", 0}, // the block title that opens module 1
        {ntSection, "jp-1-1", 0},   {ntSection, "", 2}, // its opening block title
        {ntLeaf, "Contents", 2},    {ntLeaf, "form.pdf", 2},
        {ntSection, "jp-1-1-1", 2}, {ntSection, "", 6},
        {ntLeaf, "A", 6},           {ntLeaf, "Blank reference", 2}, // the closing block title adds nothing
        {ntSection, "jp-1-13", 0},
    };
    const auto& list = s->ItemNodeInfoList;
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const TItemNodeInfo* r = list[i];
        EXPECT_EQ(r->NodeType, rows[i].type);
        if (i > 0) {
            EXPECT_EQ(r->docType, dtOTHER);
        }
        EXPECT_EQ(r->ParentItemNodeInfo, rows[i].parent < 0 ? nullptr : list[rows[i].parent]);
        if (rows[i].type == ntSection) {
            ASSERT_NE(r->SectionInfo, nullptr);
            EXPECT_EQ(r->SectionInfo->TagName, rows[i].text);
            EXPECT_EQ(r->SectionInfo->SubmInfo, s);
            EXPECT_EQ(r->LeafInfo, nullptr);
            if (rows[i].parent >= 0) {
                EXPECT_EQ(r->SectionInfo->parentSectionInfo, list[rows[i].parent]->SectionInfo);
            }
        } else {
            ASSERT_NE(r->LeafInfo, nullptr);
            EXPECT_EQ(r->LeafInfo->title, rows[i].text);
            EXPECT_EQ(r->SectionInfo, nullptr);
        }
    }
    EXPECT_EQ(list[2]->SectionInfo->FriendlyName, "Closing title after a block") << "the last block title names it";
    EXPECT_EQ(list[6]->SectionInfo->FriendlyName, "Nested");
    EXPECT_EQ(list[3]->SectionInfo->FriendlyName, "") << "a block title has no block title of its own";

    // Child lists: each section lists its children in order.
    const auto childObjects = [](const TSectionInfo* section) {
        std::vector<TModelObject*> out;
        for (const TChildeCTDObj& c : section->ChildECTDsList) out.push_back(c.objeCTD);
        return out;
    };
    const auto objectOf = [&](int i) -> TModelObject* {
        return list[i]->NodeType == ntLeaf ? static_cast<TModelObject*>(list[i]->LeafInfo) : list[i]->SectionInfo;
    };
    EXPECT_EQ(childObjects(m1), (std::vector<TModelObject*>{objectOf(1), objectOf(2), objectOf(10)}));
    EXPECT_EQ(childObjects(list[2]->SectionInfo),
              (std::vector<TModelObject*>{objectOf(3), objectOf(4), objectOf(5), objectOf(6), objectOf(9)}));
    EXPECT_EQ(childObjects(list[6]->SectionInfo), (std::vector<TModelObject*>{objectOf(7), objectOf(8)}));
    EXPECT_EQ(m1->ChildECTDsList[2].objType, ntSection);
    EXPECT_EQ(list[2]->SectionInfo->ChildECTDsList[1].objType, ntLeaf);

    // Empty sections mark their parent.
    EXPECT_TRUE(list[10]->SectionInfo->EmptySection);
    EXPECT_TRUE(m1->HasEmptySection);
    EXPECT_FALSE(list[2]->SectionInfo->HasEmptySection);

    // References resolved against the folder of the container file.
    const TLeafInfo* toc = list[4]->LeafInfo;
    EXPECT_EQ(toc->url, app("0007/m1/jp/toc.pdf"));
    EXPECT_EQ(toc->OriginalURL(), toc->url);
    EXPECT_EQ(toc->RelativePath(), "0007\\m1\\jp\\toc.pdf");
    EXPECT_EQ(toc->operation, "new");
    EXPECT_EQ(toc->SectionNodeName, "block-title");
    const TLeafInfo* form = list[5]->LeafInfo;
    EXPECT_EQ(form->url, app("0003/m1/jp/form.pdf"));
    EXPECT_EQ(form->RelativePath(), "0003\\m1\\jp\\form.pdf");
    EXPECT_EQ(form->SectionNodeName, "doc-content");
    EXPECT_EQ(list[8]->LeafInfo->url, app("0007/m1/jp/nested/a.pdf"));
    const TLeafInfo* blank = list[9]->LeafInfo;
    EXPECT_EQ(blank->url, "/abs.pdf") << "a blank reference keeps abs_url";
    EXPECT_EQ(blank->OriginalURL(), "");
    EXPECT_EQ(blank->RelativePath(), "");
    EXPECT_EQ(blank->SectionNodeName, "block-title");
    for (int i : {4, 5, 8, 9}) {
        EXPECT_EQ(list[i]->LeafInfo->SubmInfo, s);
        EXPECT_EQ(list[i]->LeafInfo->containerFile, file);
    }
}

// ---------------------------------------------------------------------------------------------
// EU before version 3.0

TEST_F(RegionalWalkTest, EUEnvelopesOfVersions14And20)
{
    const QByteArray eu14 = R"(<?xml version="1.0" encoding="UTF-8"?>
<eu:eu-backbone xmlns:eu="http://europa.eu.int" xmlns:xlink="http://www.w3c.org/1999/xlink" dtd-version="1.4">
  <eu-envelope>
    <envelope country="common">
      <application><number>ignored</number></application>
    </envelope>
    <envelope country="de">
      <application><number>EU/1/00/001</number><number>EU/1/00/002</number></application>
      <applicant>Pharma GmbH</applicant>
      <agency-name>BfArM</agency-name>
      <agency-name>PEI</agency-name>
      <atc>J01AA</atc>
      <submission type="maa"><number>N-1</number><tracking><number>T-1</number><number>T-2</number><number>T-3</number></tracking></submission>
      <procedure type="mutual-recognition"/>
      <invented-name>Wonderdrug</invented-name>
      <invented-name>Wonderdrug forte</invented-name>
      <inn>wondermycin</inn>
      <sequence>0000</sequence>
      <sequence>0001</sequence>
      <related-sequence>0000</related-sequence>
      <submission-description>Initial MAA</submission-description>
      <unknown>x</unknown>
    </envelope>
    <envelope country="fr">
      <application>12345</application>
      <sequence>0001</sequence>
      <submission/>
    </envelope>
  </eu-envelope>
  <m1-eu/>
</eu:eu-backbone>)";
    const QByteArray eu20 = R"(<?xml version="1.0" encoding="UTF-8"?>
<eu:eu-backbone xmlns:eu="http://europa.eu.int" dtd-version="2.0">
  <eu-envelope>
    <envelope country="Common"><applicant>ignored</applicant></envelope>
    <envelope country="uk">
      <application><number>PL 12345/0001</number></application>
      <applicant>Pharma Ltd</applicant>
      <agency code="UK-MHRA"/>
      <submission type="var-type2" mode="grouping"><tracking><number>UK/H/0001/001/II/001</number></tracking><number>S-9</number></submission>
      <procedure type="national"/>
      <related-sequence>0000</related-sequence>
      <related-sequence>0002</related-sequence>
      <sequence>0003</sequence>
    </envelope>
    <envelope>
      <agency/><procedure/><submission/>
      <sequence>0003</sequence>
    </envelope>
  </eu-envelope>
  <m1-eu/>
</eu:eu-backbone>)";

    struct Expected {
        const char* country;
        QStringList applications;
        const char* applicant;
        const char* agencyCode;
        QStringList agencyNames;
        QStringList atcs;
        const char* submissionType;
        const char* submissionMode;
        const char* submissionNumber;
        QStringList tracking;
        const char* procedure;
        QStringList inventedNames;
        QStringList inns;
        const char* sequence;
        QStringList related;
        const char* description;
    };
    struct Case {
        const char* version;
        const QByteArray& text;
        std::vector<Expected> envelopes;
    };
    const Case cases[] = {
        {"1.4",
         eu14,
         {{"de",
           {"EU/1/00/001", "EU/1/00/002"},
           "Pharma GmbH",
           "",
           {"BfArM", "PEI"},
           {"J01AA"},
           "maa",
           "",
           "N-1",
           {"T-1", "T-2", "T-3"},
           "mutual-recognition",
           {"Wonderdrug", "Wonderdrug forte"},
           {"wondermycin"},
           "0001",
           {"0000"},
           "Initial MAA"},
          {"fr", {"12345"}, "", "", {}, {}, "", "", "", {}, "", {}, {}, "0001", {}, ""}}},
        {"2.0",
         eu20,
         {{"uk",
           {"PL 12345/0001"},
           "Pharma Ltd",
           "UK-MHRA",
           {},
           {},
           "var-type2",
           "grouping",
           "S-9",
           {"UK/H/0001/001/II/001"},
           "national",
           {},
           {},
           "0003",
           {"0000", "0002"},
           ""},
          {"", {}, "", "", {}, {}, "", "", "", {}, "", {}, {}, "0003", {}, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const xml::Node root = load(app("0001/m1/eu/eu-regional.xml"), c.text);
        std::vector<std::unique_ptr<TEuEnvelope>> read;
        for (const xml::Node& envelope : root.firstChildElement("eu-envelope").childElements("envelope"))
            if (auto e = CreateEU20Envelope(envelope, c.version)) read.push_back(std::move(e));
        ASSERT_EQ(read.size(), c.envelopes.size()) << "the common envelope gives none";
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            const auto* e = dynamic_cast<const TEu20Envelope*>(read[i].get());
            ASSERT_NE(e, nullptr);
            const Expected& x = c.envelopes[i];
            EXPECT_EQ(e->Country, x.country);
            EXPECT_EQ(e->ApplicationNumbers, x.applications);
            EXPECT_EQ(e->Applicant, x.applicant);
            EXPECT_EQ(e->AgencyCode, x.agencyCode);
            EXPECT_EQ(e->AgencyNames, x.agencyNames);
            EXPECT_EQ(e->Atcs, x.atcs);
            EXPECT_EQ(e->SubmissionType, x.submissionType);
            EXPECT_EQ(e->SubmissionMode, x.submissionMode);
            EXPECT_EQ(e->SubmissionNumber, x.submissionNumber);
            EXPECT_EQ(e->TrackingNumbers, x.tracking);
            EXPECT_EQ(e->ProcedureType, x.procedure);
            EXPECT_EQ(e->InventedNames, x.inventedNames);
            EXPECT_EQ(e->Inns, x.inns);
            EXPECT_EQ(e->SeqNumber, x.sequence);
            EXPECT_EQ(e->RelatedSeqNumbers, x.related);
            EXPECT_EQ(e->SubmissionDesc, x.description);
        }
    }
}

TEST_F(RegionalWalkTest, EUCommonEnvelopeOnlyDroppedIn14And20)
{
    const xml::Node root = load(app("0001/m1/eu/eu-regional.xml"), R"(<eu:eu-backbone xmlns:eu="urn:eu"><eu-envelope>
<envelope country="common"><sequence>0001</sequence></envelope>
<envelope country="COMMON"><sequence>0002</sequence></envelope>
</eu-envelope></eu:eu-backbone>)");
    const QList<xml::Node> envelopes = root.firstChildElement().childElements();
    struct Case {
        const char* version;
        bool kept;
    };
    const Case cases[] = {{"1.4", false}, {"2.0", false}, {"1.3", true}, {"1.2.1", true}, {"", true}, {"2.0.1", true}};
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(c.version) + " envelope " + std::to_string(i));
            std::unique_ptr<TEu20Envelope> e = CreateEU20Envelope(envelopes[i], c.version);
            ASSERT_EQ(e != nullptr, c.kept);
            if (!e) continue;
            EXPECT_EQ(e->Country, envelopes[i].attribute("country"));
            EXPECT_EQ(e->SeqNumber, i == 0 ? "0001" : "0002");
        }
    }
}

} // namespace
