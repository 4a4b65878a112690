// The keyword planner as one table: sentence → reply, action, arguments.
#include <QJsonDocument>
#include <QTest>

#include "agent/LocalPlanner.h"

class LocalPlannerTest : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
};

void LocalPlannerTest::plan_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("action"); // "" for none
    QTest::addColumn<QString>("args");   // compact JSON

    const QString adOn = "好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。";
    const QString questions = "好，我把题目换掉，推到电视上。";
    QTest::newRow("ads away") << "把电视广告去掉" << adOn << "set_adblock" << R"({"enabled":true})";
    QTest::newRow("ads allowed again") << "别拦广告了" << "好，我把广告拦截关掉，DNS 恢复默认。" << "set_adblock"
                                       << R"({"enabled":false})";
    QTest::newRow("ads decide before the clock") << "把广告和时钟都关掉" << "好，我把广告拦截关掉，DNS 恢复默认。"
                                                 << "set_adblock" << R"({"enabled":false})";
    QTest::newRow("uninstall the clock") << "卸载时钟" << "好，把翻页时钟卸掉。" << "uninstall_app" << R"({"app":"clock"})";
    QTest::newRow("uninstall") << "把那个应用卸载了" << "好，把Brevant卸掉。" << "uninstall_app" << R"({"app":"study"})";
    QTest::newRow("install the clock") << "装个翻页时钟" << "我给它装上翻页时钟，悬浮显示，不影响放音乐。" << "install_app"
                                       << R"({"app":"clock"})";
    QTest::newRow("clock off") << "翻页的那个关掉" << "好，把时钟关掉。" << "set_screensaver" << R"({"kind":"off"})";
    QTest::newRow("a song") << "放首歌" << "好，让电视开始放音乐。" << "play_music" << "{}";
    QTest::newRow("music off") << "音乐关掉" << "好，停止播放。" << "stop_music" << "{}";
    QTest::newRow("multiplication, numbers not read") << "改成乘法口诀，每次 10 题" << questions << "set_questions"
                                                      << R"({"minutes":20,"preset":"multiplication","target":8})";
    QTest::newRow("idioms beat English") << "英语和成语都行" << questions << "set_questions"
                                         << R"({"minutes":20,"preset":"idioms","target":8})";
    QTest::newRow("words") << "背单词的题" << questions << "set_questions"
                           << R"({"minutes":20,"preset":"english","target":8})";
    QTest::newRow("maths") << "出点数学" << questions << "set_questions" << R"({"minutes":20,"preset":"math100","target":8})";
    QTest::newRow("quiz screensaver is a question rule") << "开个做题屏保" << questions << "set_questions"
                                                         << R"({"minutes":20,"preset":"math100","target":8})";
    QTest::newRow("screensaver") << "开屏保" << "好，开启做题屏保。" << "set_screensaver" << R"({"kind":"quiz"})";
    QTest::newRow("screensaver off") << "取消屏保" << "好，把屏保关掉。" << "set_screensaver" << R"({"kind":"off"})";
    QTest::newRow("study lock") << "孩子老看电视" << "我给电视装「Brevant」，做对题才能看，家长密码 5293。" << "install_app"
                                << R"({"app":"study"})";
    QTest::newRow("status") << "电视现在什么情况" << "我查一下。" << "get_status" << "{}";
    QTest::newRow("install what?") << "装" << "你想装哪个？翻页时钟、Brevant、电视音乐，说一个就行。" << "" << "{}";
    QTest::newRow("English") << "please block the ads"
                             << "我现在连不上 AI 服务，但常用的操作我还能做：去广告、装应用、换题目、放音乐、查状态。你说一句就行。"
                             << "" << "{}";
}

void LocalPlannerTest::plan()
{
    QFETCH(QString, sentence);
    const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence);
    QTEST(p.reply, "reply");
    QTEST(p.action.value_or(QString()), "action");
    QTEST(QString::fromUtf8(QJsonDocument(p.args).toJson(QJsonDocument::Compact)), "args");
    // Booleans stay booleans and numbers stay numbers.
    if (p.args.contains("enabled"))
        QVERIFY(p.args.value("enabled").isBool());
    if (p.args.contains("target"))
        QVERIFY(p.args.value("target").isDouble());
}

QTEST_GUILESS_MAIN(LocalPlannerTest)
#include "tst_local_planner.moc"
