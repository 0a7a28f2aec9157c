// The bookkeeping of a tree checked against its records: links, indexes, counts, heights,
// the displayed-node count, the selection and the flags that only live while an
// operation runs. For tests and fuzz targets; a full walk over every record.
#pragma once

#include <string>

class TBaseVxTree;

// Empty when everything holds; otherwise the first fault found, in words.
std::string TreeBookkeepingFault(TBaseVxTree* Tree);
