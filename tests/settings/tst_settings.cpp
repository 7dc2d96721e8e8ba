// The settings dialog: what OK writes into the operation record (and where it
// lands in the record's bytes), the validation on leaving the two lists, and the
// rule that a running trace keeps its link settings.

#include "DataRows.h"
#include "Forms.h"
#include "Session.h"
#include "SimProcess.h"
#include "TestServices.h"
#include "clsKVX5310.h"
#include "frmDataTable.h"
#include "frmSetting.h"

#include <QtTest>
#include <QtWidgets>

using namespace kvx;
using kvx::test::addRow;

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        resetSession();
        session().programFolder = QStringLiteral("/opt/kvx");
        m_messages = std::make_shared<ScriptedMessageService>();
        setMessages(m_messages);
        m_table =
            std::make_unique<frmDataTable>(driverUnits(), recordStore()); // its sampling field starts at "1"
        m_dialog = new frmSetting;
        m_dialog->show();
    }

    void cleanup() {
        delete m_dialog;
        m_table.reset();
    }

    void gpibAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        addRow("32 refused", "32", 7);
        addRow("-1 refused", "-1", 7);
        addRow("0 kept", "0", 0);
        addRow("31 kept", "31", 31);
        addRow("31.5 would round to 32", "31.5", 7);
    }

    void gpibAddress() {
        QFETCH(QString, typed);

        session().operation.gpibAddress = 7;
        child<QLineEdit>("txtGPIBAddr")->setText(typed);
        pressOk();
        QTEST(int(session().operation.gpibAddress), "stored");
    }

    // The lists' rules run however the operator leaves them, and OK never stores a
    // value they would have replaced. Every way out is a user's: keys, a click, OK.
    void listsCheckedOnLeaving_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leaving"); // tab, backtab, click, focus, ok (mouse), enter
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("minutes"); // the total time's label, "earlier" when left alone
        addRow("time above 30, Tab", "cboTime", "45", "tab", "30", "30.0");
        addRow("time 0, Shift+Tab", "cboTime", "0", "backtab", "Continuous", "earlier");
        addRow("time negative, a click elsewhere", "cboTime", "-3", "click", "Continuous", "earlier");
        addRow("time a word, focus moved", "cboTime", "abc", "focus", "Continuous", "earlier");
        addRow("time 12 is not completed to 120", "cboTime", "12", "tab", "12", "12.0");
        addRow("time fraction", "cboTime", "12.5", "tab", "12.5", "12.5");
        addRow("time above 30, OK with the mouse", "cboTime", "45", "ok", "30", "30.0");
        addRow("time above 30, Enter", "cboTime", "45", "enter", "30", "30.0");
        addRow("interval above 600, OK with the mouse", "cboInterval", "900", "ok", "600", "earlier");
        addRow("interval 600 kept", "cboInterval", "600", "tab", "600", "earlier");
        addRow("interval 2 kept", "cboInterval", "2", "click", "2", "earlier");
        addRow("interval below 2", "cboInterval", "1.5", "tab", "1", "earlier");
        addRow("interval 0, OK: 1 reaches the data table", "cboInterval", "0", "ok", "1", "earlier");
    }

    void listsCheckedOnLeaving() {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(QString, leaving);
        QFETCH(QString, shown);
        auto* box = child<QComboBox>(list);
        auto* display = child<QLabel>("lblTotalMinutes");
        display->setText(QStringLiteral("earlier"));
        QVERIFY(QTest::qWaitForWindowActive(m_dialog));
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        if (leaving == QLatin1String("tab") || leaving == QLatin1String("backtab"))
            QTest::keyClick(box->lineEdit(), leaving == QLatin1String("tab") ? Qt::Key_Tab : Qt::Key_Backtab);
        else if (leaving == QLatin1String("click"))
            QTest::mouseClick(child<QLineEdit>("txtGPIBAddr"), Qt::LeftButton);
        else if (leaving == QLatin1String("focus"))
            child<QLineEdit>("txtHeader")->setFocus();
        else if (leaving == QLatin1String("ok"))
            pressOk();
        else
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(!box->hasFocus());
        QTEST(box->currentText(), "shown");
        QTEST(display->text(), "minutes");
        if (leaving == QLatin1String("ok") || leaving == QLatin1String("enter")) {
            const OperationRecord& op = session().operation;
            QCOMPARE((list == QLatin1String("cboTime") ? op.totalTime : op.samplingInterval).trimmed(),
                     shown);
            if (list == QLatin1String("cboInterval"))
                QCOMPARE(m_table->field(RecordField::TimerSample), shown);
        }
    }

    void linksFollowOnlyWithoutTrace_data() {
        QTest::addColumn<bool>("tracing");
        QTest::newRow("idle") << false;
        QTest::newRow("tracing") << true;
    }

    void linksFollowOnlyWithoutTrace() {
        QFETCH(bool, tracing);

        SerialControl& serial = driver().CWSerial1();
        GpibControl& gpib = driver().CWGPIB1();
        serial.setPortNumber(3);
        serial.setBaudRate(1200);
        serial.setDevicePath(QString());
        gpib.setPrimaryAddress(5);
        gpib.setBackend(QStringLiteral("gpib:0"));
        const QString pathBefore = serial.devicePath();

        session().tracing = tracing;
        child<QComboBox>("cboComPort")->setCurrentIndex(1);
        child<QComboBox>("cboBuadRate")->setCurrentIndex(1);
        child<QComboBox>("cboSerialDevice")->setEditText(QStringLiteral("/dev/ttyUSB0"));
        child<QLineEdit>("txtGPIBAddr")->setText(QStringLiteral("9"));
        choose("tcp");
        child<QComboBox>("cboGpibPlace")->setEditText(QStringLiteral("meter.lab:5025"));
        pressOk();

        // The record takes the values either way.
        QCOMPARE(int(session().operation.comPort), 2);
        QCOMPARE(int(session().operation.baudRate), 4800);
        QCOMPARE(int(session().operation.gpibAddress), 9);

        QCOMPARE(int(serial.portNumber()), tracing ? 3 : 2);
        QCOMPARE(int(serial.baudRate()), tracing ? 1200 : 4800);
        QCOMPARE(serial.devicePath(), tracing ? pathBefore : QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(int(gpib.primaryAddress()), tracing ? 5 : 9);
        QCOMPARE(gpib.backend(), tracing ? QStringLiteral("gpib:0") : QStringLiteral("tcp:meter.lab:5025"));
    }

    void defaultThenOkWritesTheRecord() {
        QSignalSpy colorsChanged(m_dialog, &frmSetting::colorsChanged);
        child<QRadioButton>("Option2")->setChecked(true);
        child<QComboBox>("cboComPort")->setCurrentIndex(3);
        child<QComboBox>("cboBuadRate")->setCurrentIndex(2);
        child<QLineEdit>("txtGPIBAddr")->setText(QStringLiteral("22"));
        child<QComboBox>("cboInterval")->setEditText(QStringLiteral("10"));
        child<QComboBox>("cboTime")->setEditText(QStringLiteral("Continuous"));
        child<QLineEdit>("txtHeader")->setText(QStringLiteral("Line 4 burn-in"));
        child<QLineEdit>("txtFName")->setText(QStringLiteral("  /opt/kvx/logo.jpg  "));
        child<QComboBox>("cboSerialDevice")->setEditText(QStringLiteral("/dev/ttyUSB1"));
        choose("prologix");
        child<QComboBox>("cboGpibPlace")->setEditText(QStringLiteral("/dev/ttyACM0"));
        child<QLineEdit>("txtMonitor")->setText(QStringLiteral(" 0.0.0.0:8080 "));
        child<QLineEdit>("txtDatabase")->setText(QStringLiteral("postgresql://kvx@lab/kvx"));
        child<QLineEdit>("txtBench")->setText(QStringLiteral("bench 7"));
        // Default sets the colours and the snapshot folder only.
        QTest::mouseClick(child<QPushButton>("cmdDefault"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("txtShutterDir")->text(), QStringLiteral("/opt/kvx/Working"));
        child<QLineEdit>("txtShutterDir")->setText(QStringLiteral("  /srv/snaps"));
        pressOk();
        QCOMPARE(colorsChanged.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_table->field(RecordField::TimerSample), QStringLiteral("10"));
        QCOMPARE(session().operation.colors,
                 (std::array<quint32, 7>{65280, 11010216, 255, 0, 5811368, 16776960, 0}));

        // The logo name is trimmed; the folder is stored untrimmed, after it, so its leading blanks stay.
        const OperationRecord& op = session().operation;
        QCOMPARE((QStringList{QString::number(op.comPort), QString::number(op.baudRate),
                              QString::number(op.gpibAddress), op.samplingInterval.trimmed(),
                              op.totalTime.trimmed(), op.reportHeader.trimmed(), op.logoFile.left(17),
                              op.snapshotFolder.trimmed(), op.snapshotFolder.left(2),
                              op.serialFlag + op.gpibFlag, op.serialDevice, op.gpibBackend, op.lanFlag,
                              op.databaseText + '|' + op.benchName, op.monitorAddress}),
                 (QStringList{"4", "2400", "22", "10", "Continuous", "Line 4 burn-in", "/opt/kvx/logo.jpg",
                              "/srv/snaps", "  ", "01", "/dev/ttyUSB1", "prologix:/dev/ttyACM0", "0",
                              "postgresql://kvx@lab/kvx|bench 7", "0.0.0.0:8080"}));
    }

    // A store text with a password is refused: it never reaches the operation file.
    void storeTextWithPasswordIsRefused() {
        child<QLineEdit>("txtDatabase")->setText("postgresql://kvx:secret@lab/kvx");
        pressOk();
        QVERIFY(m_dialog->isVisible() && !session().operation.encode().contains("secret"));
    }

    void opensWithTheRecord() {
        OperationRecord& op = session().operation;
        // A first run's record holds no colours: the swatches show the ones in use, not black.
        QCOMPARE(child<ColorSwatch>("txtColor_0")->colorValue(), kDefaultDisplayColors[0]);
        op.comPort = 3;
        op.baudRate = 2400;
        op.gpibAddress = 12;
        op.gpibFlag = QStringLiteral("1");
        op.totalTime = QStringLiteral("20").leftJustified(20, ' ');
        op.colors[3] = 0x0000FF;
        op.lanFlag = QStringLiteral("1");
        op.lanAddress = QStringLiteral("10.0.0.7:5025");
        m_dialog->hide();
        m_dialog->show();

        QCOMPARE(child<QComboBox>("cboComPort")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>("cboBuadRate")->currentIndex(), 2);
        QCOMPARE(child<QLineEdit>("txtGPIBAddr")->text(), QStringLiteral("12"));
        QVERIFY(child<QRadioButton>("Option2")->isChecked());
        QCOMPARE(child<QComboBox>("cboTime")->currentText(), QStringLiteral("20"));
        QCOMPARE(child<QComboBox>("cboGpibBackend")->currentData().toString(), QStringLiteral("tcp"));
        QCOMPARE(child<QComboBox>("cboGpibPlace")->currentText(), QStringLiteral("10.0.0.7:5025"));
        QCOMPARE(child<ColorSwatch>("txtColor_3")->colorValue(), 0x0000FFu);
    }

    void logoFilterInQtForm() {
        QCOMPARE(qtFileFilter(QStringLiteral(
                     "JPG File(*.jpg)|*.jpg|Gif File(*.gif)|*.gif|BMP File(*.bmp)|*.bmp|All Files(*.*)|*.*")),
                 QStringLiteral("JPG File (*.jpg);;Gif File (*.gif);;BMP File (*.bmp);;All Files (*)"));
    }

    void connectTest_data() {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("backend");
        addRow("serial device", QStringList{"--pty"}, true, QString());
        addRow("LAN socket", QStringList{"--tcp", "0"}, false, QStringLiteral("tcp"));
        addRow("\"++\" controller over TCP", QStringList{"--tcp", "0", "--prologix", "--addr", "22"}, false,
               QStringLiteral("prologix-tcp"));
    }

    // The test button runs against the simulator: the identification comes back and
    // is shown. A device that is not there is the connection test's own table.
    void connectTest() {
        QFETCH(QStringList, simArguments);
        QFETCH(bool, serial);
        QFETCH(QString, backend);
        test::SimProcess sim(simArguments);
        QString error;
        if (!sim.start(&error))
            QSKIP(qPrintable("simulator not available: " + error));
        const QString place = serial ? sim.where() : QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
        child<QRadioButton>(serial ? "Option1" : "Option2")->setChecked(true);
        child<QComboBox>("cboComPort")->setCurrentIndex(0);
        child<QLineEdit>("txtGPIBAddr")->setText(QStringLiteral("22"));
        if (serial) {
            child<QComboBox>("cboSerialDevice")->setEditText(place);
        } else {
            choose(backend);
            child<QComboBox>("cboGpibPlace")->setEditText(place);
        }
        QTest::mouseClick(child<QPushButton>("cmdTestConnect"), Qt::LeftButton);

        QCOMPARE(m_messages->texts().size(), 1);
        const QString shown = m_messages->texts().first();
        QVERIFY2(shown.contains(QStringLiteral("5130")), qPrintable(shown));
        QVERIFY(sim.loggedCommands().contains(QStringLiteral("*IDN?")));
        QCOMPARE(session().operation.encode(), OperationRecord().encode()); // the test stores nothing
    }

private:
    template <typename T> T* child(const QString& name) { return m_dialog->findChild<T*>(name); }
    void choose(const QString& scheme) {
        auto* list = child<QComboBox>("cboGpibBackend");
        list->setCurrentIndex(list->findData(scheme));
    }
    void pressOk() { QTest::mouseClick(child<QPushButton>("OKButton"), Qt::LeftButton); }

    std::shared_ptr<ScriptedMessageService> m_messages;
    std::unique_ptr<frmDataTable> m_table;
    frmSetting* m_dialog = nullptr;
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
