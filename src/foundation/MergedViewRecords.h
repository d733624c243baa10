#pragma once
// The records the restructuring of the merged current view works with.

#include "foundation/Xml.h"

#include <QString>

#include <memory>
#include <vector>

// Restructuring of the merged current view.
class TXMLModifiedNode {
public:
    QString seqNum;
    xml::Node aXmlNode;
    int nodeLevel = 0;
    TXMLModifiedNode* Parent = nullptr;
};
using TXMLModifiedNodeList = std::vector<std::unique_ptr<TXMLModifiedNode>>;

struct TDocContentRec {
    int docIndex = 0;
    xml::Node docContNode;
};
