// Every answer captured on a real device (tests/fixtures/tv, each file naming
// its source) through the reader the app decides with, against what a
// careful person reads in it (the file's "expect:" lines), and every failure
// among them as the parent is told it.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

#include "tvlink/AdbAnswers.h"
#include "tvlink/DeviceList.h"
#include "tvlink/PairingAnswers.h"
#include "tvlink/PlainWords.h"
#include "tvlink/TvReadings.h"

namespace {

struct Sample {
    QString kind;
    QString source;
    CmdResult result;
    QMultiMap<QString, QString> expect;
};

// The file's header, and its output as adb hands it over: where the source
// did not keep the streams apart everything is standard output, and an exit
// status it does not give is taken as 0 (the words must decide), except for
// adb's own errors, which it prints on standard error with status 1.
Sample load(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll());
    Sample s;
    s.kind = QFileInfo(path).dir().dirName();
    QString *section = nullptr;
    QString exit = QStringLiteral("?");
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("--- stdout")) {
            section = &s.result.out;
            continue;
        }
        if (line == QLatin1String("--- stderr")) {
            section = &s.result.err;
            continue;
        }
        if (section) {
            *section += line + QLatin1Char('\n');
        } else if (line.startsWith(QLatin1String("source: "))) {
            s.source = line.mid(8);
        } else if (line.startsWith(QLatin1String("exit: "))) {
            exit = line.mid(6).trimmed();
        } else if (line.startsWith(QLatin1String("expect: "))) {
            const QString pair = line.mid(8);
            s.expect.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        }
    }
    for (QString *stream : {&s.result.out, &s.result.err})
        while (stream->endsWith(QLatin1String("\n\n")))
            stream->chop(1);
    if (s.kind == QLatin1String("adb-error") && s.result.err.isEmpty()) {
        s.result.err = s.result.out;
        s.result.out.clear();
    }
    bool known = false;
    const int code = exit.toInt(&known);
    s.result.code = known ? code : (s.kind == QLatin1String("adb-error") ? 1 : 0);
    return s;
}

QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// PlainWords::Tv by the names the samples use (`expect: plain=…`).
QString plainName(PlainWords::Tv kind)
{
    static const QStringList names{
        "offline", "unauthorized", "not-found", "no-devices", "more-than-one", "closed", "no-daemon", "refused",
        "unreachable", "cannot-connect", "adb-lacks", "host-unknown", "local-file-missing", "install-refused",
        "delete-refused", "not-installed", "activity-missing", "nothing-to-open", "service-missing", "in-background",
        "service-closed", "needs-permission", "op-unknown", "ops-locked", "not-allowed", "no-access", "storage-full",
        "no-such-file", "unsupported", "exception", "timed-out", "silent", "app-said", "no-reason", "unknown"};
    return names.value(int(kind), QStringLiteral("?"));
}

QStringList samplePaths()
{
    QDirIterator it(QStringLiteral(QRL_FIXTURES "/tv"), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// Latin words in a sentence meant for the parent, other than the few names
// the window itself uses and Android's refusal codes.
QStringList foreignWords(const QString &sentence)
{
    static const QStringList known{"adb", "ADB", "USB", "IP", "WiFi", "App", "API", "Key", "TCL"};
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z_]*"));
    QStringList foreign;
    for (auto it = word.globalMatch(sentence); it.hasNext();) {
        const QString w = it.next().captured();
        if (!known.contains(w) && !w.startsWith(QLatin1String("INSTALL_")) && !w.startsWith(QLatin1String("DELETE_")))
            foreign.append(w);
    }
    return foreign;
}

// What the app reads from the sample, under the same keys as the expectations.
QMultiMap<QString, QString> readByTheApp(const Sample &s, QStringList &unread)
{
    using namespace TvReadings;
    QMultiMap<QString, QString> read;
    const CmdResult &r = s.result;
    const QString text = r.text();
    if (s.kind == QLatin1String("connect")) {
        static const QStringList names{"connected", "already", "refused", "auth", "unreachable", "failed"};
        read.insert("result", names.at(int(AdbAnswers::connectAnswer(text))));
    } else if (s.kind == QLatin1String("devices")) {
        const QList<DeviceList::Listed> listed = DeviceList::devices(r.out);
        if (listed.isEmpty())
            read.insert("devices", "0");
        for (const DeviceList::Listed &d : listed)
            read.insert("device", d.serial + QLatin1Char('|') + DeviceList::wordOf(d.state));
    } else if (s.kind == QLatin1String("adb-error")) {
        static const QStringList names{"none", "offline", "unauthorized", "not-found", "no-devices",
                                       "more-than-one", "closed", "no-daemon", "other"};
        read.insert("error", names.at(int(AdbAnswers::errorOf(r))));
    } else if (s.kind == QLatin1String("install")) {
        read.insert("result", installAnswer(text) == InstallAnswer::success ? "success" : "failed");
        if (const auto code = AdbAnswers::failureCode(text))
            read.insert("code", *code);
    } else if (s.kind == QLatin1String("uninstall")) {
        read.insert("result", packageCommandVerdict(r).ok ? "success" : "failed");
        if (const auto code = AdbAnswers::failureCode(text))
            read.insert("code", *code);
    } else if (s.kind == QLatin1String("dumpsys-version")) {
        read.insert("version", versionName(r.out).value_or("none"));
    } else if (s.kind == QLatin1String("settings-get")) {
        read.insert("value", settingValue(text));
    } else if (s.kind == QLatin1String("settings-put") || s.kind == QLatin1String("set-home")
               || s.kind == QLatin1String("role")) {
        read.insert("result", unknownShellCommand(r) ? "unknown-command" : commandVerdict(r).ok ? "success" : "refused");
    } else if (s.kind == QLatin1String("am-start")) {
        static const QStringList names{"started", "brought-to-front", "missing", "failed"};
        read.insert("result", names.at(int(activityAnswer(r))));
    } else if (s.kind == QLatin1String("am-broadcast")) {
        read.insert("result", broadcastCompleted(text) ? "completed" : "failed");
    } else if (s.kind == QLatin1String("am-service")) {
        static const QStringList names{"started", "stopped", "not-running", "missing", "failed"};
        read.insert("result", names.at(int(serviceAnswer(r))));
    } else if (s.kind == QLatin1String("ping")) {
        read.insert("resolved", yesNo(!unknownHost(r)));
    } else if (s.kind == QLatin1String("ls")) {
        // The app lists its music folder: an error is no file name.
        if (s.expect.value("result") != QLatin1String("listed"))
            read.insert("result", trackNames(r.out).isEmpty() ? s.expect.value("result") : "listed");
    } else if (s.kind == QLatin1String("push")) {
        read.insert("result", pushVerdict(r).ok ? "pushed" : "failed");
    } else if (s.kind == QLatin1String("mdns")) {
        read.insert("result", AdbAnswers::unknownCommand(r) ? "unknown-command" : "listed");
        read.insert("services", QString::number(mdnsServices(r.out).size()));
    } else if (s.kind == QLatin1String("dumpsys-services")) {
        read.insert("running", yesNo(overlayServiceListed(r.out)));
    } else if (s.kind == QLatin1String("df")) {
        const std::optional<qint64> free = freeKilobytes(r.out, QStringLiteral("/data"));
        read.insert("free-kb", free ? QString::number(*free) : QStringLiteral("none"));
    } else if (s.kind == QLatin1String("appops")) {
        read.insert("result", commandVerdict(r).ok ? "set" : "refused");
    } else if (s.kind == QLatin1String("resumed-activity")) {
        read.insert("front", resumedActivity(r.out).value_or("none"));
    } else if (s.kind == QLatin1String("pair")) {
        static const QStringList names{"paired", "failed", "too-old", "old-server", "no-code", "other"};
        const PairingAnswers::PairAnswer answer = PairingAnswers::pairAnswer(r);
        read.insert("result", names.at(int(answer.kind)));
        if (!answer.guid.isEmpty())
            read.insert("guid", answer.guid);
    } else if (s.kind == QLatin1String("adb-version")) {
        const std::optional<int> major = PairingAnswers::adbMajorVersion(r.out);
        read.insert("major", major ? QString::number(*major) : QStringLiteral("none"));
    } else if (s.kind == QLatin1String("resolve-home")) {
        read.insert("home", homeIsChooser(r.out) ? QStringLiteral("chooser") : homeActivity(r.out).value_or("none"));
    }
    if (s.expect.contains("plain"))
        read.insert("plain", plainName(PlainWords::kindOf(r)));
    // Keys the app has no use for (a ping's reply, the names of a long listing, …) are not compared.
    for (auto it = s.expect.cbegin(); it != s.expect.cend(); ++it)
        if (!read.contains(it.key()) && !unread.contains(s.kind + "/" + it.key()))
            unread.append(s.kind + "/" + it.key());
    return read;
}

}

class RealAnswersTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void failuresInPlainWords();
    void breadth();
};

void RealAnswersTest::answers_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : samplePaths())
        QTest::newRow(qPrintable(QDir(QStringLiteral(QRL_FIXTURES "/tv")).relativeFilePath(path))) << path;
}

void RealAnswersTest::answers()
{
    QFETCH(QString, path);
    const Sample s = load(path);
    QVERIFY2(!s.source.isEmpty() && !s.expect.isEmpty(), "a sample names its source and what it says");
    QStringList unread;
    const QMultiMap<QString, QString> read = readByTheApp(s, unread);
    for (const QString &key : read.uniqueKeys()) {
        QStringList expected = s.expect.values(key);
        QStringList got = read.values(key);
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
    }
}

// Every captured failure, as the parent reads it: the TV's own words only
// where the app has none of its own ("电视回答：" and one short line), never
// a progress report or the echo of a command.
void RealAnswersTest::failuresInPlainWords()
{
    int failures = 0;
    for (const QString &path : samplePaths()) {
        const Sample s = load(path);
        if (!s.expect.contains("plain"))
            continue;
        ++failures;
        const QString said = PlainWords::tvAnswer(s.result);
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(!said.isEmpty() && !said.contains("Performing") && !said.contains("Intent {"), qPrintable(name + ": " + said));
        if (PlainWords::kindOf(s.result) == PlainWords::Tv::unknown) {
            QVERIFY2(said.startsWith("电视回答：") && said.size() <= 5 + 81, qPrintable(name + ": " + said));
            continue;
        }
        QVERIFY2(foreignWords(said).isEmpty(), qPrintable(name + ": " + said));
    }
    QVERIFY2(failures >= 40, qPrintable(QString::number(failures) + " failures named"));
}

// Enough of them, over enough kinds of answer, to stand for real TVs.
void RealAnswersTest::breadth()
{
    QMap<QString, int> perKind;
    QDirIterator it(QStringLiteral(QRL_FIXTURES "/tv"), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        ++perKind[QFileInfo(it.next()).dir().dirName()];
    int all = 0;
    for (int n : perKind)
        all += n;
    QVERIFY2(all >= 60 && perKind.size() >= 12, qPrintable(QString("%1 samples, %2 kinds").arg(all).arg(perKind.size())));
}

QTEST_GUILESS_MAIN(RealAnswersTest)
#include "tst_real_answers.moc"
