#pragma once
// The regional readers that walk their XML by hand instead of through an XPath map: the US
// administrative block before module 1 version 3.3, the Canadian envelope, and the Japanese
// regional index (its header and administrative block, its content blocks as sections and its
// doc-contents as leaves). The EU envelopes before version 3.0 are walked by CreateEU20Envelope
// (XPathMapper.h).
//
// Every reader works on the main thread with the parser object it is given. The per-sequence
// records (USAdmin, CAAdmin, JPHeader) are made in the model store when the sequence has none
// yet. A null sequence or a null element makes a reader do nothing (the JP builders still give
// their new, empty object).

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/Xml.h"

class TApplicationReader;

// US module 1 before version 3.3: fills SubmInfo->USAdmin->US20Admin from the "admin" element
// (the regional root's first child, whatever its name) and copies the key values into the
// sequence: company name, submission date, application number, product names, application type,
// submission type, sequence number and related sequence numbers. Repeated elements are read
// again: single values end with the last one, lists collect from all.
void ReadUS20Admin(TApplicationReader& Parse, const xml::Node& AdminNode, TSubmissionInfo* SubmInfo);

// Canada: reads the envelope element (the regional root's first child) in the layout of the
// module 1 version: the root's "schema-version", else its "dtd-version", else "1.0", which also
// becomes the sequence's M1DTDVersion. "2.2" reads the flat layout, a version ordinally below it
// the "ectd-submission-info" layout, any other version nothing. The sequence's values are then
// copied into SubmInfo->CAAdmin.
void ReadCAEnvelope(TApplicationReader& Parse, const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);

// Japan: the header of the regional index (the root element "universal"): the document title
// and identifier, the administrative block, and from them the sequence's application number,
// identifier, applicant, submission date and type. The identifier starts as the application
// folder name, "-" and the sequence folder name; a "doc-id" replaces it and gives the sequence
// number (its last four characters).
void ReadJPHeader(TApplicationReader& Parse, const xml::Node& RootNode, TSubmissionInfo* SubmInfo);

// Japan: the coded blocks of the content block whose "param" is "admin" into SubmInfo->JPHeader.
void ReadJPAdminBlock(TApplicationReader& Parse, const xml::Node& AdminBlock, TSubmissionInfo* SubmInfo);

// Japan: a new section for a "content-block" element: tag name from "param", title from its
// (last) "block-title" child, empty when the element has no child nodes.
TSectionInfo* ParseJPContentBlock(TApplicationReader& Parse, const xml::Node& Node, TSubmissionInfo* SubmInfo);

// Japan: a new leaf for a "doc-content" element. Its attributes and "property" children give the
// reference, operation, checksum, checksum type and modified file; a blank "title" gives way to
// the reference's file name. The element in memory gains a "container_file" attribute naming its
// document when it has none. `url` is the element's "abs_url" until the walk resolves it.
TLeafInfo* ParseJPDocContent(TApplicationReader& Parse, xml::Node Node, TSubmissionInfo* SubmInfo);
// Japan: a doc-content's location from its reference, against the folder of its container file
// (else of the document holding `Node`): url, OriginalURL and relativePath. Nothing for a blank
// reference.
void ResolveJPDocContentUrl(TApplicationReader& Parse, TLeafInfo* Leaf, const xml::Node& Node);

// Japan: records everything below a content block in SubmInfo->ItemNodeInfoList and in the
// sections' child lists: doc-contents as leaves (their references resolved against the folder of
// their container file), every other child element as a section walked in turn, except a
// "block-title" that follows a content block.
void AddJPContentBlockChildrenToItemList(TApplicationReader& Parse, const xml::Node& Node,
                                         PItemNodeInfo ParentItemNodeInfo, TSectionInfo* SectionInfo,
                                         TSubmissionInfo* SubmInfo);
