// The run log file a parent can send: what they were told, in order, without the key.
#include <QFile>
#include <QTest>
#include <QUuid>

#include "core/RunLogFile.h"
#include "support/TestSupport.h"

using namespace TestSupport;

class RunLogTest : public QObject {
    Q_OBJECT
private slots:
    void lineForm();
    void everythingShownInOrderWithoutTheKey();
    void movedAsideAtTheLimit();
};

void RunLogTest::lineForm()
{
    const QDateTime t(QDate(2026, 12, 16), QTime(9, 5, 7));
    QCOMPARE(RunLogFile::formatLine(t, "alert", "连接失败：超时\n确认电视…", {}),
             QString("2026-12-16 09:05:07 alert 连接失败：超时\\n确认电视…"));
    QCOMPARE(RunLogFile::formatLine(t, "info", "key my-secret-key and sk-abcdefgh1234 in\r\nit", {"my-secret-key", ""}),
             QString("2026-12-16 09:05:07 info key *** and sk-*** in\\nit"));
}

void RunLogTest::everythingShownInOrderWithoutTheKey()
{
    IsolatedApp app;
    QString path;
    {
        HelperModel model;
        settle(model);
        path = model.board().runLogFolder() + "/quorrel.log";
        QVERIFY(path.startsWith(app.state.path()));
        model.set(&ModelState::apiKey, QString("own-secret-key-123"));
        model.log(LogKind::cmd, "adb connect 10.0.0.7:5555");
        model.set(&ModelState::toast, QString("安装成功"));
        model.set(&ModelState::errorText, QString("推送失败：\nown-secret-key-123 不对"));
        model.set(&ModelState::agentMessages, QList<AgentMsg>{AgentMsg{QUuid::createUuid(), "user", "放首歌"}});
        QList<AgentMsg> more = model.state().agentMessages;
        more.append(AgentMsg{QUuid::createUuid(), "result", "✅ 电视开始放音乐"});
        model.set(&ModelState::agentMessages, more);
        model.board().flushRunLog();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(!text.contains("own-secret-key-123"));
    QStringList kinds;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ ").match(line).hasMatch(), qPrintable(line));
        kinds << line.mid(20);
    }
    const QStringList expected{"cmd adb connect 10.0.0.7:5555", "toast 安装成功", "alert 推送失败：\\n*** 不对",
                               "chat user 放首歌", "chat result ✅ 电视开始放音乐"};
    QVERIFY2(kinds.size() >= expected.size(), qPrintable(kinds.join('\n')));
    QCOMPARE(kinds.mid(kinds.size() - expected.size()), expected);
    QCOMPARE(kinds.first(), QString("info Brevant助手已启动"));
}

void RunLogTest::movedAsideAtTheLimit()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("quorrel.log"), QByteArray(RunLogFile::kLimitBytes, 'x'));
    RunLogFile log(dir.path());
    log.record("info", "first after the limit", {});
    log.record("info", "second", {});
    log.flush();
    QCOMPARE(QFileInfo(dir.filePath("quorrel.log.1")).size(), RunLogFile::kLimitBytes);
    QFile current(dir.filePath("quorrel.log"));
    QVERIFY(current.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = current.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith("info first after the limit") && lines[1].endsWith("info second"));
}

QTEST_GUILESS_MAIN(RunLogTest)
#include "tst_run_log.moc"
