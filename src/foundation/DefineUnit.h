#pragma once
// Shared enumerations and records of the application model.

enum TLifecycleModel { lmCascade, lmDoNotCascade };
