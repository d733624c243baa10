#pragma once
// A reader over an empty document of a catalog made from the shipped system data, with an
// application folder "app" in a temporary folder and helpers to write and load its files.

#include "foundation/Xml.h"
#include "parsing/ApplicationReader.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ParserFixture : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    std::unique_ptr<TDmParse> catalog;
    std::shared_ptr<TOpenedApplication> document;
    std::unique_ptr<TApplicationReader> p;
    QTemporaryDir tmp;
    std::vector<std::unique_ptr<xml::Document>> docs;

    void SetUp() override
    {
        catalog = std::make_unique<TDmParse>();
        document = catalog->NewDocument();
        p = std::make_unique<TApplicationReader>(*document);
        p->BackboneInfoManager->BackboneType = btApplication;
        p->BackboneInfoManager->BackbonePath = tmp.path() + "/app";
    }

    QString app(const QString& relative) const { return tmp.path() + "/app/" + relative; }

    // Writes `text` to the file and loads it; the document lives as long as the test.
    xml::Node load(const QString& file, const QByteArray& text)
    {
        EXPECT_TRUE(testsupport::WriteFile(file, text));
        auto doc = std::make_unique<xml::Document>();
        xml::ParseError e;
        EXPECT_TRUE(doc->load(file, &e)) << e.message.toStdString();
        docs.push_back(std::move(doc));
        return docs.back()->documentElement();
    }

    // A new sequence as the sequence reader leaves it before the envelope reader runs: its
    // number from the folder name, its regional file, no per-sequence records yet.
    TSubmissionInfo* newSequence(const QString& number, const QString& region, const QString& regionalFile,
                                 bool listed = true)
    {
        auto* b = document->Store().New<TBackboneInfo>();
        b->BackboneRootUrl = app(number + "/");
        b->BackboneUrl = app(number + "/index.xml");
        b->seqFolderName = number;
        auto* s = document->Store().New<TSubmissionInfo>();
        s->BackboneInfo = b;
        s->SequenceNumber = number;
        s->Region = region;
        s->RegionXmlFileName = app(number + "/" + regionalFile);
        if (listed) p->ApplicationInfo->AddToSubmissionList(s);
        return s;
    }
};
