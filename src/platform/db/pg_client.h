#pragma once
// The PostgreSQL client library, loaded when the network edition first connects: the single-user
// edition starts without it and its dependencies, and runs where it is not installed.
#include <QString>
#include <libpq-fe.h>

namespace vdb {

#define VR_PG_CLIENT_FUNCTIONS(X)                                                                       \
    X(PQcancel) X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconnectdbParams) X(PQdescribePrepared)     \
    X(PQerrorMessage) X(PQexec) X(PQexecParams) X(PQexecPrepared) X(PQfinish) X(PQfmod) X(PQfname)      \
    X(PQfreeCancel) X(PQfreemem) X(PQftable) X(PQftablecol) X(PQftype) X(PQgetCancel) X(PQgetisnull)    \
    X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQprepare) X(PQresultErrorField)           \
    X(PQresultErrorMessage) X(PQresultStatus) X(PQsetNoticeProcessor) X(PQstatus)                       \
    X(PQtransactionStatus) X(PQunescapeBytea) X(PQenterPipelineMode) X(PQexitPipelineMode)              \
    X(PQpipelineSync) X(PQsendQueryParams) X(PQsendQueryPrepared) X(PQgetResult)                        \
    X(PQmakeEmptyPGresult) X(PQputCopyData) X(PQputCopyEnd)

// The library's functions by their own names.
struct PgClient {
#define VR_PG_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    VR_PG_CLIENT_FUNCTIONS(VR_PG_CLIENT_MEMBER)
#undef VR_PG_CLIENT_MEMBER
};

// Loads the library from file (a name the system's loader searches for, or a path) into *out;
// false with a message for the user when it or one of its functions is missing.
bool LoadPgClient(const char* file, PgClient* out, QString* error);

// The library of the program, loaded once on first use; null with the message when it is missing.
const PgClient* PgClientLibrary(QString* error);

} // namespace vdb
