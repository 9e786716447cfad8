#pragma once
// The functions of the program's SQL that SQLite lacks, as SQLite user functions (vr_year, vr_dateadd …),
// and the date arithmetic they share with the translator. Dates are ISO text "YYYY-MM-DD HH:MM:SS".
#include <string>
#include <string_view>

struct sqlite3;

namespace vdb {

// Registers every vr_* function on a freshly opened connection.
void RegisterJetFunctions(sqlite3* db);

// A date and time of day without time zone.
struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Reads "YYYY-M-D", "YYYY/M/D", "M/D/YYYY", each with an optional " h:m[:s]" (or 'T' before it)
// and AM/PM, or a time of day alone (day 1899-12-30). False when the text is no valid date.
bool ParseDateText(std::string_view text, DateParts* out);
// "YYYY-MM-DD HH:MM:SS".
std::string DatePartsText(const DateParts& d);

} // namespace vdb
