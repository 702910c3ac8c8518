// A date-time range as a kit filter expression over one date-time field, in
// the form the search evaluates: both ends inclusive, through the kit's
// DATETIME function.
#pragma once

#include <string>

#include "catalog/engine/db_timestamp.h"

namespace cat {

// A zero bound is unset. With timesAreUTC 0 the bounds are local times and
// are turned into UTC first. Both unset give an empty text.
void FormatDateTimeRangeFilter(const std::string& field, CDBTimestamp lower, CDBTimestamp upper, std::string& out,
                               int timesAreUTC);

}  // namespace cat
