#pragma once
// Preparing a newly made account set for its owner: the company's mobile number cleared and the
// goods groups and goods replaced by those of the variant's default goods library.
#include <QString>

namespace mdlSystem {

// The default goods library of the variant: the data folder and gSoftParm.DftDBMtlFile.
QString DftMtlFilePath();
// For a file account set dataSource is its path and the others are unused; on the server they are
// the server, the login and the database (password gSession.DBPwd). Shows nothing; failures are
// logged. An account set that cannot be opened is left as it is.
void DBInitMtl(const QString& dataSource, const QString& user, const QString& database);
// Replaces Pub_CJGroup and Pub_CJB with the library's rows in one transaction: when the library
// cannot be read or a row cannot be copied, the account set keeps the goods it had. True when copied.
bool ImportDftMtl(const QString& dataSource, const QString& user, const QString& database);

} // namespace mdlSystem
