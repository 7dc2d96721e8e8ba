// The command lines of the program and of its "log" command.
#include "AppOptions.h"
#include "DataRows.h"

#include <QtTest>

using namespace kvx;
using kvx::test::addRow;

namespace {

QStringList described(const AppOptions& o) {
    return {"folder=" + o.folder,
            "link=" + o.link,
            QStringLiteral("start=%1").arg(o.start),
            QStringLiteral("version=%1").arg(o.versionRequested),
            "screenshot=" + o.screenshotFile,
            QStringLiteral("delay=%1").arg(o.screenshotDelayMs),
            QStringLiteral("export=%1").arg(o.exportRecord),
            "pdf=" + o.pdfFile,
            "csv=" + o.csvFile,
            "ndjson=" + o.ndjsonFile,
            QStringLiteral("list=%1").arg(o.listRecords),
            QStringLiteral("json=%1").arg(o.json),
            "http=" + o.http,
            "token=" + o.httpToken,
            "database=" + o.database,
            "bench=" + o.bench,
            "filter=" + o.benchFilter,
            "copy=" + o.copyFrom + ">" + o.copyTo,
            "send=" + o.sendCommand + "|" + o.sendArgument};
}

// The options that differ from a bare command line's, or "refused".
QString changedOptions(const AppOptions& o) {
    if (!o.error.isEmpty())
        return QStringLiteral("refused");
    QStringList changed = described(o);
    for (const QString& bare : described(AppOptions()))
        changed.removeOne(bare);
    return changed.join(QLatin1Char(' '));
}

} // namespace

class TestAppOptions : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("options");
        addRow("nothing", QStringList{}, "");
        addRow("folder and link", QStringList{"--folder", "/tmp/x", "--link", "serial:/dev/ttyS1@9600"},
               "folder=/tmp/x link=serial:/dev/ttyS1@9600");
        addRow("equals form", QStringList{"--link=gpib:0:7", "--start"}, "link=gpib:0:7 start=1");
        addRow("version", QStringList{"--version"}, "version=1");
        addRow("window system's own", QStringList{"-platform", "offscreen", "-reverse"}, "");
        addRow("screenshot", QStringList{"--screenshot", "/tmp/a.png", "--screenshot-delay", "0"},
               "screenshot=/tmp/a.png delay=0");
        addRow("export", QStringList{"--folder", "/tmp/x", "--export-record", "12", "--csv", "r.csv"},
               "folder=/tmp/x export=12 csv=r.csv");
        addRow("unknown option", QStringList{"--speed", "9600"}, "refused");
        addRow("stray argument", QStringList{"serial:/dev/ttyS0"}, "refused");
        addRow("blank link", QStringList{"--link", "  "}, "refused");
        addRow("export without a file", QStringList{"--export-record", "3"}, "refused");
        addRow("pdf without a record", QStringList{"--pdf", "r.pdf"}, "refused");
        addRow("working trace to stdout", QStringList{"--export-record", "0", "--ndjson", "-"},
               "export=0 ndjson=-");
        addRow("every file",
               QStringList{"--export-record=2", "--pdf=-", "--csv", "/tmp/r.csv", "--ndjson", "r.nd"},
               "export=2 pdf=- csv=/tmp/r.csv ndjson=r.nd");
        addRow("two files to stdout",
               QStringList{"--export-record", "2", "--csv", "-", "--ndjson", "/dev/stdout"}, "refused");
        addRow("ndjson without a record", QStringList{"--ndjson", "-"}, "refused");
        addRow("list", QStringList{"--list-records"}, "list=1");
        addRow("list as json", QStringList{"--json", "--list-records"}, "list=1 json=1");
        addRow("list and export", QStringList{"--list-records", "--export-record", "1", "--csv", "-"},
               "refused");
        addRow("monitor page", QStringList{"--http", "8080", "--http-token", "t"}, "http=8080 token=t");
        addRow("monitor page everywhere", QStringList{"--http=0.0.0.0:0"}, "http=0.0.0.0:0");
        addRow("monitor page on IPv6", QStringList{"--http", "[::1]:80"}, "http=[::1]:80");
        addRow("monitor port too high", QStringList{"--http", "65536"}, "refused");
        addRow("monitor host name", QStringList{"--http", "localhost:80"}, "refused");
        addRow("monitor without port", QStringList{"--http", "127.0.0.1"}, "refused");
        addRow("blank token file", QStringList{"--http", "80", "--http-token="}, "refused");
        addRow("lab server and bench",
               QStringList{"--database", "postgresql://kvx@lab:5432/kvx", "--bench", "b7"},
               "database=postgresql://kvx@lab:5432/kvx bench=b7");
        addRow("password in the text", QStringList{"--database", "postgresql://kvx:secret@lab/kvx"},
               "refused");
        addRow("list of one bench", QStringList{"--list-records", "--bench-filter", "b7"},
               "list=1 filter=b7");
        addRow("copy", QStringList{"--copy-records", "a.mdb", "postgresql://lab/kvx"},
               "copy=a.mdb>postgresql://lab/kvx");
        addRow("send save", QStringList{"--folder", "/tmp/x", "--send", "save", "fan test"},
               "folder=/tmp/x send=save|fan test");
        addRow("send status", QStringList{"--send", "status"}, "send=status|");
        addRow("send status with text", QStringList{"--send", "status", "x"}, "refused");
        addRow("send an unknown command", QStringList{"--send", "quit"}, "refused");
        addRow("send with start", QStringList{"--send", "stop", "--start"}, "refused");
    }

    void parse() {
        QFETCH(QStringList, arguments);
        arguments.prepend("kvx5130");
        const AppOptions parsed = parseAppOptions(arguments);
        QTEST(changedOptions(parsed), "options");
        // A refusal never repeats a password it was given.
        QVERIFY(!parsed.error.contains(QLatin1String("secret")));
    }

    void parseLog_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("options");
        addRow("defaults", QStringList{"--link", "tcp:h"}, "tcp:h 1000 -1 -1 csv -");
        addRow("two meters",
               QStringList{"--link", "tcp:a", "--link=serial:/dev/ttyS0", "--interval", "0.25", "--count",
                           "10", "--format", "ndjson", "--output", "x.nd"},
               "tcp:a,serial:/dev/ttyS0 250 10 -1 ndjson x.nd");
        addRow("minutes", QStringList{"--link", "tcp:h", "--duration", "10m"}, "tcp:h 1000 -1 600000 csv -");
        addRow("hours", QStringList{"--link", "tcp:h", "--duration", "1.5h"}, "tcp:h 1000 -1 5400000 csv -");
        addRow("no link", QStringList{"--count", "3"}, "refused");
        addRow("count and duration", QStringList{"--link", "tcp:h", "--count", "3", "--duration", "1m"},
               "refused");
        addRow("bad duration", QStringList{"--link", "tcp:h", "--duration", "10 min"}, "refused");
        addRow("zero count", QStringList{"--link", "tcp:h", "--count", "0"}, "refused");
        addRow("zero interval", QStringList{"--link", "tcp:h", "--interval", "0"}, "tcp:h 0 -1 -1 csv -");
        addRow("interval below a millisecond", QStringList{"--link", "tcp:h", "--interval", "0.0001"},
               "refused");
        addRow("range without a function", QStringList{"--link", "tcp:h", "--range", "5"}, "refused");
        addRow("range of another function",
               QStringList{"--link", "tcp:h", "--function", "dcv", "--range", "50mA"}, "refused");
        addRow("function without ranges",
               QStringList{"--link", "tcp:h", "--function", "DIODE", "--range", "5"}, "refused");
        addRow("function and range", QStringList{"--link", "tcp:h", "--function", "aca", "--range", "50 mA"},
               "tcp:h 1000 -1 -1 csv - ACA@50");
        addRow("unknown function", QStringList{"--link", "tcp:h", "--function", "VDC"}, "refused");
        addRow("quote in a record", QStringList{"--link", "tcp:h", "--record", "it's"}, "refused");
        addRow("other format", QStringList{"--link", "tcp:h", "--format", "xml"}, "refused");
        addRow("window option", QStringList{"--link", "tcp:h", "--start"}, "refused");
        addRow("monitor page", QStringList{"--link", "tcp:h", "--http", "0"}, "tcp:h 1000 -1 -1 csv -");
        addRow("monitor page elsewhere", QStringList{"--link", "tcp:h", "--http", "a.b:0"}, "refused");
    }

    void parseLog() {
        QFETCH(QStringList, arguments);
        arguments = QStringList{"kvx5130", "log"} + arguments;
        QVERIFY(isLogCommand(arguments));
        const LogOptions o = parseLogOptions(arguments);
        QTEST(
            o.error.isEmpty()
                ? QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(o.links.join(','))
                          .arg(o.intervalMs)
                          .arg(o.count)
                          .arg(o.durationMs)
                          .arg(o.format == ExportFormat::Ndjson ? "ndjson" : "csv", o.output) +
                      (o.function ? QStringLiteral(" %1@%2").arg(o.function->reply).arg(o.range) : QString())
                : QStringLiteral("refused"),
            "options");
    }
};

QTEST_MAIN(TestAppOptions)
#include "tst_appoptions.moc"
