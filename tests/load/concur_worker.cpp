// One user's session of a load run, as a process of its own: connects to the account set named by
// its arguments and reports, one line each on standard output, the operations it carried out.
//   concur_worker <session> <users> <milliseconds> <seed> <dbtype> <datasource> <database> <user> <password>
#include "load/load_session.h"

#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    vdb::Vollex11Conn conn;
    if (args.size() < 9 || !loadrun::ConfigureFromArgs(conn, args.mid(4))) {
        std::fprintf(stderr,
                     "usage: concur_worker session users milliseconds seed dbtype datasource database "
                     "user password\n");
        return 2;
    }
    if (!conn.Open()) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(conn.LastError()));
        return 1;
    }
    loadrun::RunSession(conn, args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toUInt(),
                        [](const QString& line) {
                            std::fputs(line.toUtf8().constData(), stdout);
                            std::fputc('\n', stdout);
                        });
    std::fflush(stdout);
    conn.Close();
    return 0;
}
