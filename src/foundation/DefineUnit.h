#pragma once
// The application model, one header per area; this header is on its way out.

#include "foundation/ApplicationInfo.h"
#include "foundation/BackboneInfo.h"
#include "foundation/GlobalFilter.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ListRecords.h"
#include "foundation/MergedViewRecords.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/ReviewRecords.h"
#include "foundation/SectionInfo.h"
#include "foundation/SparsePart.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"

class QTreeView;
