#pragma once
// The hand-off message of server hand-off mode.

// How a callback is to be reached. Only ptWWW callbacks are acted on.
enum TProtocolType { ptWWW, ptDatabase, ptExcel, ptNone };
