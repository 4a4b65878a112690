// The keyword planner, read the way a parent means a sentence: each table is
// one area, one row per sentence → reply, action, arguments.
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "agent/InputSlips.h"
#include "agent/LocalPlanner.h"
#include "agent/SimplifiedText.h"
#include "core/Pinyin.h"

namespace {

const QString adsOn = QStringLiteral("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。");
const QString adsOff = QStringLiteral("好，我把广告拦截关掉，DNS 恢复默认。");
const QString clockShown = QStringLiteral("我给它装上翻页时钟，悬浮显示，不影响放音乐。");
const QString clockOff = QStringLiteral("好，把时钟关掉。");
const QString clockRemoved = QStringLiteral("好，把翻页时钟卸掉。");
const QString play = QStringLiteral("好，让电视开始放音乐。");
const QString stop = QStringLiteral("好，停止播放。");
const QString clear = QStringLiteral("好，清空电视上的音乐，清空前会先问你一下。");
const QString saverQuiz = QStringLiteral("好，开启做题屏保。");
const QString saverClock = QStringLiteral("好，设成翻页时钟屏保。");
const QString saverOff = QStringLiteral("好，把屏保关掉。");
const QString questions = QStringLiteral("好，我把题目换掉，推到电视上。");
const QString notQuestions =
    QStringLiteral("要停掉做题屏保，就说「关掉屏保」；要换题目，就说换成加减法、乘法口诀、英语单词还是成语。");
const QString study = QStringLiteral("我给电视装「Brevant」，做对题才能看，家长密码 5293。");
const QString unlock = QStringLiteral("要去掉学习锁，就说「卸载 Brevant」。");
const QString status = QStringLiteral("我查一下。");
const QString canDo =
    QStringLiteral("这句我没听懂。我能做的有：去广告、装应用、打开应用、换题目、放音乐、设屏保、查状态。换个说法再说一句就行。");

const QString whichSet =
    QStringLiteral("换成哪种题？说「换加减法题」「换乘法口诀题」「换英语单词题」或「换成语题」就行。");
const QString later = QStringLiteral("我现在还不会定时，到时候没法自己去做。要现在就做吗？要的话说「%1」。");

// What is said where the parent refused or kept a thing.
QString kept(const char *thing)
{
    return QStringLiteral("好，") + QString::fromUtf8(thing) + QStringLiteral("不动，电视上什么都没改。");
}

// How a sentence with its keyboard slips mended is answered.
QString readAs(const char *mended, const QString &reply)
{
    return QStringLiteral("我按「") + QString::fromUtf8(mended) + QStringLiteral("」理解：") + reply;
}
QString askedBack(const char *mended)
{
    return QStringLiteral("你是说「") + QString::fromUtf8(mended) + QStringLiteral("」吗？是的话把这句再发一次。");
}

// A new set: the count and the minutes only where the sentence says them.
QString preset(const char *name)
{
    return QStringLiteral(R"({"preset":"%1"})").arg(QLatin1String(name));
}

QString oneMore(const char *request)
{
    return QStringLiteral("一次只做一件事，「") + QString::fromUtf8(request) + QStringLiteral("」请再发一句。");
}

QString argsOf(const LocalPlanner::Plan &plan)
{
    return QString::fromUtf8(QJsonDocument(plan.args).toJson(QJsonDocument::Compact));
}

void columns()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("action"); // "" for none
    QTest::addColumn<QString>("args");   // compact JSON
}

void row(const char *name, const char *sentence, const QString &reply, const char *action, const QString &args = "{}")
{
    QTest::newRow(name) << QString::fromUtf8(sentence) << reply << QString::fromLatin1(action) << args;
}

void checkRow()
{
    QFETCH(QString, sentence);
    const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence);
    QTEST(p.reply, "reply");
    QTEST(p.action.value_or(QString()), "action");
    QTEST(argsOf(p), "args");
    // The action table reads these by type: booleans stay booleans, numbers numbers.
    if (p.args.contains("enabled"))
        QVERIFY(p.args.value("enabled").isBool());
    for (const char *number : {"target", "minutes"})
        if (p.args.contains(number))
            QVERIFY(p.args.value(number).isDouble());
}

// The requests a reply tells the parent to say, in 「」.
QStringList quoted(const QString &reply)
{
    static const QRegularExpression inBrackets(QStringLiteral("「([^」]+)」"));
    QStringList said;
    for (const auto &m : inBrackets.globalMatch(reply))
        said << m.captured(1);
    return said;
}

}

class LocalPlannerTest : public QObject {
    Q_OBJECT
private slots:
    void adBlock_data();
    void adBlock() { checkRow(); }
    void clock_data();
    void clock() { checkRow(); }
    void music_data();
    void music() { checkRow(); }
    void screensaver_data();
    void screensaver() { checkRow(); }
    void questionSets_data();
    void questionSets() { checkRow(); }
    void lockStatusAndTheRest_data();
    void lockStatusAndTheRest() { checkRow(); }
    void twoRequests_data();
    void twoRequests() { checkRow(); }
    void leftOverRequestSaidAgain_data();
    void leftOverRequestSaidAgain();
    void adviceLeadsToAnAction_data();
    void adviceLeadsToAnAction();
    void questionsChangeNothing_data();
    void questionsChangeNothing() { checkRow(); }
    void noLongerWanted_data();
    void noLongerWanted() { checkRow(); }
    void verbAloneTakesTheTopicBefore_data();
    void verbAloneTakesTheTopicBefore() { checkRow(); }
    void keyboardSlips_data();
    void keyboardSlips() { checkRow(); }
    void openingAnApp_data();
    void openingAnApp();
    void slipsAreMendedByReading();
    void refusalScope_data();
    void refusalScope() { checkRow(); }
    void refusedRemovalIsNeverPlanned_data();
    void refusedRemovalIsNeverPlanned();
    void keptAsItIs_data();
    void keptAsItIs() { checkRow(); }
    void noVerbNoAction_data();
    void noVerbNoAction() { checkRow(); }
    void numbers_data();
    void numbers() { checkRow(); }
    void numbersOutOfRange_data();
    void numbersOutOfRange();
    void laterIsNotNow_data();
    void laterIsNotNow() { checkRow(); }
    void traditional_data();
    void traditional() { checkRow(); }
    void cantonese_data();
    void cantonese() { checkRow(); }
    void englishWords_data();
    void englishWords() { checkRow(); }
    void withoutConverterData();
};

// Turning the ads off means blocking them; only the blocker itself turned off,
// or the ads asked back, lets them through.
void LocalPlannerTest::adBlock_data()
{
    columns();
    const QString on = R"({"enabled":true})";
    const QString off = R"({"enabled":false})";
    row("把广告关掉", "把广告关掉", adsOn, "set_adblock", on);
    row("关闭广告", "关闭广告", adsOn, "set_adblock", on);
    row("广告关掉", "广告关掉", adsOn, "set_adblock", on);
    row("去掉广告", "去掉广告", adsOn, "set_adblock", on);
    row("TV named, 了吧", "把电视上的广告关了吧", adsOn, "set_adblock", on);
    row("不想 is about the ads", "不想再看到广告了", adsOn, "set_adblock", on);
    row("complaint, verb in its own clause", "电视广告太多了，帮我关一下", adsOn, "set_adblock", on);
    row("blocker turned off", "把广告拦截关掉", adsOff, "set_adblock", off);
    row("屏蔽 with 一下", "广告屏蔽关一下", adsOff, "set_adblock", off);
    row("不要过滤", "不要过滤广告了", adsOff, "set_adblock", off);
    row("the feature by its name", "把去广告关了", adsOff, "set_adblock", off);
    row("别拦", "别拦广告了", adsOff, "set_adblock", off);
    row("别再拦", "别再拦广告了", adsOff, "set_adblock", off);
    row("不要拦, no 广告", "不要拦了", adsOff, "set_adblock", off);
    row("恢复广告", "恢复广告吧", adsOff, "set_adblock", off);
    row("blocker, verb after a comma", "广告拦截，关了吧", adsOff, "set_adblock", off);
    row("blocker kept on: nothing changes", "广告拦截别关", kept("广告拦截"), "");
}

// Off stops the clock on screen, whatever else it is; the screensaver with
// the clock is the clock screensaver.
void LocalPlannerTest::clock_data()
{
    columns();
    row("悬浮时钟关了", "把悬浮时钟关了", clockOff, "hide_clock");
    row("翻页时钟关掉", "把翻页时钟关掉", clockOff, "hide_clock");
    row("翻页的那个关掉", "翻页的那个关掉", clockOff, "hide_clock");
    row("停一下", "电视上的时钟停一下", clockOff, "hide_clock");
    row("别显示", "别显示时钟了", clockOff, "hide_clock");
    row("别再显示", "别再显示时钟了", clockOff, "hide_clock");
    row("its screensaver too", "把时钟屏保关了", clockOff, "hide_clock");
    row("install", "装个翻页时钟", clockShown, "install_app", R"({"app":"clock"})");
    row("开关 turns nothing off", "把时钟开关打开", clockShown, "install_app", R"({"app":"clock"})");
    row("uninstall", "卸载时钟", clockRemoved, "uninstall_app", R"({"app":"clock"})");
    row("删 removes the app", "把时钟删了吧", clockRemoved, "uninstall_app", R"({"app":"clock"})");
}

// Off words stop the music; deleting clears the TV's music (the app asks first).
void LocalPlannerTest::music_data()
{
    columns();
    row("放首歌吧", "放首歌吧", play, "play_music");
    row("别放歌了", "别放歌了", stop, "stop_music");
    row("别再放了: 再 after a refusal starts nothing", "别再放歌了", stop, "stop_music");
    row("不要再", "不要再放音乐了", stop, "stop_music");
    row("音乐关掉", "音乐关掉", stop, "stop_music");
    row("停一下", "音乐停一下", stop, "stop_music");
    row("不想听", "不想听歌了", stop, "stop_music");
    row("别的歌 is still a song", "换首别的歌", play, "play_music");
    row("别关 keeps it as it is", "别关音乐", kept("电视上的音乐"), "");
    row("歌都删掉", "把电视上的歌都删掉", clear, "clear_music");
    row("清空", "清空音乐", clear, "clear_music");
    row("卸载 music is not the lock", "把音乐卸载了", clear, "clear_music");
    row("install", "给电视装上音乐", "好，给电视装上音乐，装好就开始放。", "install_app", R"({"app":"music"})");
    row("孩子 does not outrank the song", "给孩子放首歌", play, "play_music");
    row("the app that plays it", "整个放音乐的软件上去", "好，给电视装上音乐，装好就开始放。", "install_app", R"({"app":"music"})");
}

void LocalPlannerTest::screensaver_data()
{
    columns();
    row("做题屏保 is no question request", "开个做题屏保", saverQuiz, "set_screensaver", R"({"kind":"quiz"})");
    row("做题屏保 off", "把做题屏保关了", saverOff, "set_screensaver", R"({"kind":"off"})");
    row("取消", "取消屏保", saverOff, "set_screensaver", R"({"kind":"off"})");
    row("恢复 turns it on", "恢复屏保", saverQuiz, "set_screensaver", R"({"kind":"quiz"})");
    row("to the clock", "把屏保换成翻页时钟", saverClock, "set_screensaver", R"({"kind":"clock"})");
    row("off, then the clock: the last word", "关掉屏保，换成时钟", saverClock, "set_screensaver",
        R"({"kind":"clock"})");
    row("屏保用", "屏保用翻页时钟", saverClock, "set_screensaver", R"({"kind":"clock"})");
}

void LocalPlannerTest::questionSets_data()
{
    columns();
    row("the count read with the set", "改成乘法口诀，每次 10 题", questions.chopped(1) + QStringLiteral("，一次做 10 道题。"),
        "set_questions", R"({"preset":"multiplication","target":10})");
    row("sets named with no verb: asked back", "英语和成语都行", whichSet, "");
    row("the set named last wins", "加减法太简单了，换成乘法口诀", questions, "set_questions", preset("multiplication"));
    row("the refused set is dropped", "不要成语了，换成英语", questions, "set_questions", preset("english"));
    row("maths", "出点数学题", questions, "set_questions", preset("math100"));
    row("refused only: asked back", "别出题了", notQuestions, "");
    row("no set named: no bank on a guess", "题目换一换", whichSet, "");
    row("答题 says which screensaver", "屏保换成答题的", saverQuiz, "set_screensaver", R"({"kind":"quiz"})");
}

void LocalPlannerTest::lockStatusAndTheRest_data()
{
    columns();
    row("a complaint about the child: the lock offered, not installed", "孩子老看电视",
        QStringLiteral("要给电视装学习锁（做对题才能看）吗？要的话说「装学习锁」。"), "");
    row("lock refused: no install", "别锁电视了", unlock, "");
    row("答题 is what the lock does", "给孩子装个学习锁，看电视前先答题", study, "install_app", R"({"app":"study"})");
    row("brightness: said plainly", "把亮度调暗点，孩子眼睛受不了",
        QStringLiteral("屏幕亮度我调不了，请在电视的设置里调。电视上什么都没动。"), "");
    row("status", "电视现在什么情况", "我查一下。", "get_status");
    row("问题 is no question set", "电视出问题了，看看什么情况", "我查一下。", "get_status");
    row("uninstall", "把那个应用卸载了", "好，把Brevant卸掉。", "uninstall_app", R"({"app":"study"})");
    row("install what?", "装", "你想装哪个？翻页时钟、Brevant、电视音乐，说一个就行。", "");
    row("English words", "please block the ads", adsOn, "set_adblock", R"({"enabled":true})");
    row("English, nothing known", "please do something", canDo, "");
}

// One action per sentence: the first request (or the one said with 先), and
// the reply names the other.
void LocalPlannerTest::twoRequests_data()
{
    columns();
    row("comma and 再", "关掉广告，再放首歌", adsOn + oneMore("放音乐"), "set_adblock", R"({"enabled":true})");
    row("no comma", "关掉广告再放首歌", adsOn + oneMore("放音乐"), "set_adblock", R"({"enabled":true})");
    row("shared verb", "把广告和时钟都关掉", adsOn + oneMore("关时钟"), "set_adblock", R"({"enabled":true})");
    row("先 goes first", "放首歌，先把广告关了", adsOn + oneMore("放音乐"), "set_adblock", R"({"enabled":true})");
    row("each its own verb", "把音乐关了把时钟打开", stop + oneMore("装翻页时钟"), "stop_music");
    row("refusal opens the second, and asks nothing", "时钟关掉别放歌", clockOff, "hide_clock");
    row("clock first, then its screensaver", "装个时钟，设成屏保", clockShown + oneMore("设时钟屏保"), "install_app",
        R"({"app":"clock"})");
    row("the set named", "换成英语题，然后查一下状态", questions + oneMore("查状态"), "set_questions",
        preset("english"));
    row("refused questions wait", "不用做题了，放首歌", play + oneMore("别出题"), "play_music");
    row("same thing corrected", "放首歌，算了别放了", stop, "stop_music");
    row("three", "关掉广告，放首歌，再查下状态",
        adsOn + QStringLiteral("一次只做一件事，「放音乐」「查状态」请再分别发一句。"), "set_adblock",
        R"({"enabled":true})");
}

// The request a reply leaves over, said again on its own, does what was left.
void LocalPlannerTest::leftOverRequestSaidAgain_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("args");
    QTest::newRow("blocker off") << "关掉时钟，再关掉广告拦截" << "set_adblock" << R"({"enabled":false})";
    QTest::newRow("clear") << "关掉广告，把歌都删了" << "clear_music" << "{}";
    QTest::newRow("install music") << "关掉广告，装上音乐" << "install_app" << R"({"app":"music"})";
    QTest::newRow("multiplication") << "关掉广告，题目换成乘法口诀" << "set_questions" << preset("multiplication");
    QTest::newRow("idioms") << "关掉广告，题目换成成语" << "set_questions" << preset("idioms");
    QTest::newRow("math") << "关掉广告，出点数学题" << "set_questions" << preset("math100");
    QTest::newRow("quiz screensaver") << "关掉广告，开做题屏保" << "set_screensaver" << R"({"kind":"quiz"})";
    QTest::newRow("screensaver off") << "关掉广告，关掉屏保" << "set_screensaver" << R"({"kind":"off"})";
    QTest::newRow("uninstall clock") << "关掉广告，把时钟卸载了" << "uninstall_app" << R"({"app":"clock"})";
    QTest::newRow("uninstall study") << "关掉广告，再卸载" << "uninstall_app" << R"({"app":"study"})";
    QTest::newRow("ads on") << "先放首歌，广告也关了" << "set_adblock" << R"({"enabled":true})";
}

void LocalPlannerTest::leftOverRequestSaidAgain()
{
    QFETCH(QString, sentence);
    const QStringList left = quoted(LocalPlanner::localPlan(sentence).reply);
    QCOMPARE(left.size(), 1);
    const LocalPlanner::Plan again = LocalPlanner::localPlan(left.first());
    QVERIFY2(quoted(again.reply).isEmpty(), qPrintable(again.reply));
    QTEST(again.action.value_or(QString()), "action");
    QTEST(argsOf(again), "args");
}

// A reply without an action that tells the parent what to say: saying it works.
void LocalPlannerTest::adviceLeadsToAnAction_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("args");
    QTest::newRow("no more questions") << "别出题了" << "set_screensaver" << R"({"kind":"off"})";
    QTest::newRow("no more lock") << "把锁关了" << "uninstall_app" << R"({"app":"study"})";
    QTest::newRow("which set?") << "题目换一换" << "set_questions" << preset("math100");
    QTest::newRow("ads named, no verb") << "广告太多了" << "set_adblock" << R"({"enabled":true})";
    QTest::newRow("a complaint about the child") << "孩子老看电视" << "install_app" << R"({"app":"study"})";
    QTest::newRow("later: now instead") << "今晚八点放点歌哄睡" << "play_music" << "{}";
    QTest::newRow("later, with numbers") << "明天再改成一次十五道题" << "set_questions" << R"({"target":15})";
}

void LocalPlannerTest::adviceLeadsToAnAction()
{
    QFETCH(QString, sentence);
    const LocalPlanner::Plan advice = LocalPlanner::localPlan(sentence);
    QVERIFY(!advice.action);
    const QStringList said = quoted(advice.reply);
    QVERIFY(!said.isEmpty());
    const LocalPlanner::Plan done = LocalPlanner::localPlan(said.first());
    QTEST(done.action.value_or(QString()), "action");
    QTEST(argsOf(done), "args");
}

// Asking how things are gets the TV's state, never a change; a polite
// request said as a question is still a request.
void LocalPlannerTest::questionsChangeNothing_data()
{
    columns();
    row("吗 about the screensaver", "屏保开了吗", status, "get_status");
    row("多久", "孩子今天看了多久", status, "get_status");
    row("没有 at the end", "广告拦截开着没有", status, "get_status");
    row("有没有", "电视上有没有装时钟", status, "get_status");
    row("不 at the end", "时钟软件还在电视上不", status, "get_status");
    row("是不是", "是不是在放歌", status, "get_status");
    row("什么, with a question mark", "现在是什么屏保？", status, "get_status");
    row("几", "孩子做了几道题", status, "get_status");
    row("哪些", "电视上都装了哪些应用", status, "get_status");
    row("a question, then a request", "屏保开了吗？没开就打开", status + oneMore("开做题屏保"), "get_status");
    row("polite 能…吗", "能帮我把广告关了吗", adsOn, "set_adblock", R"({"enabled":true})");
    row("polite 可以…？", "可以放首歌吗？", play, "play_music");
    row("几 as a few", "来几首歌", play, "play_music");
    row("what it can do", "你能做什么", canDo, "");
}

// A thing no longer wanted is removed or turned off, never installed.
void LocalPlannerTest::noLongerWanted_data()
{
    columns();
    row("the lock app 不要了", "学习锁不要了", "好，把Brevant卸掉。", "uninstall_app", R"({"app":"study"})");
    row("Brevant 删了", "Brevant删了吧", "好，把Brevant卸掉。", "uninstall_app", R"({"app":"study"})");
    row("the lock turned off is asked back", "把学习锁关了", unlock, "");
    row("clock 卸了", "翻页时钟卸了", clockRemoved, "uninstall_app", R"({"app":"clock"})");
    row("clock 不要了", "时钟不要了", clockOff, "hide_clock");
    row("music 不用了", "音乐不用了", stop, "stop_music");
    row("screensaver 不要了", "屏保不要了", saverOff, "set_screensaver", R"({"kind":"off"})");
    row("blocker 不用了", "广告拦截不用了", adsOff, "set_adblock", R"({"enabled":false})");
    row("questions 不要了", "题目不要了", notQuestions, "");
}

void LocalPlannerTest::verbAloneTakesTheTopicBefore_data()
{
    columns();
    row("删掉 after the clock", "把时钟关了，删掉", clockRemoved, "uninstall_app", R"({"app":"clock"})");
    row("卸载 after the clock", "翻页时钟，卸载", clockRemoved, "uninstall_app", R"({"app":"clock"})");
    row("全删了 after the songs", "放的那些歌，全删了", clear, "clear_music");
    row("关掉 after a question", "屏保开着吗？关掉", status + oneMore("关屏保"), "get_status");
}

// Slips of a pinyin keyboard in the planner's own words: taken where only the
// mended sentence is understood, asked back where it would change another thing.
void LocalPlannerTest::keyboardSlips_data()
{
    columns();
    row("屏保 typed 平保", "把平保关了", readAs("把屏保关了", saverOff), "set_screensaver", R"({"kind":"off"})");
    row("歌 typed 哥", "放首哥", readAs("放首歌", play), "play_music");
    row("时钟 typed 时中", "把时中删了", readAs("把时钟删了", clockRemoved), "uninstall_app", R"({"app":"clock"})");
    row("卸 read two ways: asked, the lock left alone", "把时中卸在了", askedBack("把时钟卸载了"), "");
    row("广告 typed 光告", "关掉光告", readAs("关掉广告", adsOn), "set_adblock", R"({"enabled":true})");
    row("pinyin left as letters", "把pingbao关了", readAs("把屏保关了", saverOff), "set_screensaver",
        R"({"kind":"off"})");
    row("乘法 typed 程法", "换成程法题", readAs("换成乘法题", questions), "set_questions", preset("multiplication"));
    row("a real word that sounds alike: neither reading changes anything", "电视始终连不上", canDo, "");
}

// Opening an app opens it where it is on the TV; the clock is installed
// where it may not be, Brevant opened only where it may be.
void LocalPlannerTest::openingAnApp_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("study"); // -1 not known, 0 absent, 1 installed
    QTest::addColumn<int>("clock");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("reply");
    const QString study = R"({"app":"study"})";
    const QString clock = R"({"app":"clock"})";
    QTest::newRow("Brevant, not known") << "打开Brevant" << -1 << -1 << "open_app" << study << "好，在电视上打开 Brevant。";
    QTest::newRow("the study app by name") << "启动学习软件" << 1 << -1 << "open_app" << study << "好，在电视上打开 Brevant。";
    QTest::newRow("Brevant absent: said, not installed")
        << "打开Brevant" << 0 << -1 << "" << "{}" << "电视上还没装 Brevant，要装就说「装学习锁」。";
    QTest::newRow("the clock on the TV") << "把时钟打开" << -1 << 1 << "open_app" << clock << "好，在电视上打开翻页时钟。";
    QTest::newRow("the clock, not known") << "把时钟打开" << -1 << -1 << "install_app" << clock << clockShown;
    QTest::newRow("installing asked, clock there") << "装个时钟" << -1 << 1 << "install_app" << clock << clockShown;
    QTest::newRow("放个 on the screen shows it") << "屏幕上放个时钟" << -1 << 1 << "open_app" << clock << "好，在电视上打开翻页时钟。";
}

void LocalPlannerTest::openingAnApp()
{
    QFETCH(QString, sentence);
    QFETCH(int, study);
    QFETCH(int, clock);
    const auto known = [](int v) { return v < 0 ? std::nullopt : std::optional<bool>(v == 1); };
    const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence, {known(study), known(clock)});
    QTEST(p.action.value_or(QString()), "action");
    QTEST(argsOf(p), "args");
    QTEST(p.reply, "reply");
}

// The readings are the Han database's, every modern one of a character; a
// word written right stays, and only the planner's own words are mended in.
void LocalPlannerTest::slipsAreMendedByReading()
{
    QCOMPARE(Pinyin::readings(QChar(0x4E50) /* 乐 */), (QList<QByteArrayView>{"le", "yue"}));
    QCOMPARE(Pinyin::readings(QChar(0x7565) /* 略 */), QList<QByteArrayView>{"lve"});
    QVERIFY(Pinyin::readings(QChar('a')).isEmpty());
    QVERIFY(Pinyin::readings(QChar(0x3001) /* 、 */).isEmpty());
    QVERIFY(Pinyin::spellings(u"音乐").contains("yinyue"));

    const QStringList words{"时钟", "屏保", "做题屏保"};
    const auto mended = [&](const char *text) { return InputSlips::mended(QString::fromUtf8(text), words); };
    QCOMPARE(mended("时中和平保"), QString("时钟和屏保"));
    QCOMPARE(mended("做题平保"), QString("做题屏保"));   // the longest word
    QCOMPARE(mended("时钟"), QString("时钟"));           // written right
    QCOMPARE(mended("是中文吗"), QString("时钟文吗"));   // how it reads, whatever it means
    QCOMPARE(mended("PingBao and ping"), QString("屏保 and ping"));
    QCOMPARE(mended("时"), QString("时"));
}

// A refusal governs the verb it stands before: what was refused is never
// done, and the sentence's other request still is.
void LocalPlannerTest::refusalScope_data()
{
    columns();
    row("别把…卸了", "别把学习锁卸了", kept("学习锁"), "");
    row("千万别", "千万别卸学习锁啊，不然他又要天天看", kept("学习锁"), "");
    row("不要清空", "不要清空音乐", kept("电视上的音乐"), "");
    row("暂时不要删", "暂时不要删歌", kept("电视上的音乐"), "");
    row("我可没让你", "我可没让你卸时钟，我就问问", kept("翻页时钟"), "");
    row("refused install is no off", "别装时钟", kept("翻页时钟"), "");
    row("不用装…了", "不用装音乐了，孩子会分心", kept("电视上的音乐"), "");
    row("the other request is done", "学习锁别卸，把广告关了就行", adsOn, "set_adblock", R"({"enabled":true})");
    row("stop, not clear", "歌不用删，停了就行", stop, "stop_music");
    row("hide, not uninstall", "没说要卸载时钟，是让你把它从屏幕上拿掉", clockOff, "hide_clock");
    row("不是让你", "我不是让你关广告，是让你放首歌", play, "play_music");
    row("refused off of the blocker", "不用关广告拦截", kept("广告拦截"), "");
    row("A不A asks, does not refuse", "能不能帮我装个翻页时钟", clockShown, "install_app", R"({"app":"clock"})");
    row("no more: the stop asked", "别再放那首歌了", stop, "stop_music");
    row("一直 refused: the stop asked", "别让时钟一直显示", clockOff, "hide_clock");
    row("the ads refused are blocked", "不想看到这些广告", adsOn, "set_adblock", R"({"enabled":true})");
    row("打不开 refuses nothing", "广告拦截先关了，网页打不开", adsOff, "set_adblock", R"({"enabled":false})");
    row("拦截 names the blocker, 关 is refused", "不要把广告拦截关掉，孩子会看到乱七八糟的广告", kept("广告拦截"), "");
    row("a reason after the refusal asks nothing", "先别清歌，我还要听", kept("电视上的音乐"), "");
}

// Every refusal before every removal, clear, hide or off: nothing runs.
void LocalPlannerTest::refusedRemovalIsNeverPlanned_data()
{
    QTest::addColumn<QString>("sentence");
    const char *refusals[] = {"别", "不要", "不用", "千万别", "先别", "暂时不要", "没说要", "我可没让你",
                              "唔好", "唔使", "别再", "don't ", "千萬不要"};
    const char *removals[] = {"卸学习锁", "把学习锁卸了", "卸载翻页时钟", "把时钟卸了", "删歌", "把电视上的歌都删掉",
                              "清空音乐", "关时钟", "把屏保关了", "关广告拦截", "停音乐"};
    for (const char *refusal : refusals)
        for (const char *removal : removals) {
            const QString sentence = QString::fromUtf8(refusal) + QString::fromUtf8(removal);
            QTest::newRow(qPrintable(sentence)) << sentence;
        }
}

void LocalPlannerTest::refusedRemovalIsNeverPlanned()
{
    QFETCH(QString, sentence);
    for (const bool installed : {false, true}) {
        const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence, {installed, installed});
        QVERIFY2(!p.action, qPrintable(p.action.value_or(QString()) + QLatin1Char(' ') + p.reply));
    }
}

// Keeping something, or leaving it be, changes nothing.
void LocalPlannerTest::keptAsItIs_data()
{
    columns();
    row("留着", "歌留着，别删，那是他钢琴课要听的", kept("电视上的音乐"), "");
    row("别动", "时钟别动，就放那儿", kept("翻页时钟"), "");
    row("就这么开着", "广告拦截就这么开着，不用动", kept("广告拦截"), "");
    row("继续", "歌继续放着，别关", kept("电视上的音乐"), "");
    row("保持原样", "题目保持原样", kept("题目"), "");
    row("不用改", "屏保还用时钟那个，不用改", kept("屏保"), "");
    row("设置 is no change", "不要动我的屏保设置", kept("屏保"), "");
    row("kept, and another thing done", "学习锁留着，把时钟卸了", clockRemoved, "uninstall_app", R"({"app":"clock"})");
}

// A thing named with no verb the planner knows is asked back; what the app
// cannot do is said plainly; a remark about another TV asks nothing.
void LocalPlannerTest::noVerbNoAction_data()
{
    columns();
    row("a complaint about the ads", "广告太多了",
        QStringLiteral("广告要拦掉吗？要的话说「拦广告」；要关掉拦截就说「关广告拦截」。"), "");
    row("an unknown verb of the clock", "把时钟收一下",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("藏 is no install", "时钟藏哪儿去了", status, "get_status");
    row("a remark about the lock", "唉，学习锁那个东西，孩子天天跟我闹",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("好听 plays nothing", "那首歌真好听",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("music named with a complaint", "音乐太吵了",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("the volume of the music", "音乐声音太大了", QStringLiteral("音量我调不了，请用遥控器调。电视上什么都没动。"), "");
    row("the volume", "声音开小点，吵到楼下了", QStringLiteral("音量我调不了，请用遥控器调。电视上什么都没动。"), "");
    row("a channel", "给换到少儿频道", QStringLiteral("换台我做不了，请用遥控器换。电视上什么都没动。"), "");
    row("a password", "把电视开机密码改成1234",
        QStringLiteral("电视的密码我改不了。学习锁的家长密码在 Brevant 里。电视上什么都没动。"), "");
    row("another household's TV", "隔壁家也装了那个翻页时钟，挺好看的",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("没了 is gone, not a question", "把广告弄没了", adsOn, "set_adblock", R"({"enabled":true})");
}

// Counts and minutes as parents write them; a sentence with only numbers
// keeps the set the TV has (no preset).
void LocalPlannerTest::numbers_data()
{
    columns();
    const auto said = [](const char *what) { return QStringLiteral("好，") + QString::fromUtf8(what) + QStringLiteral("。"); };
    row("十五道", "一次做十五道题", said("一次做 15 道题"), "set_questions", R"({"target":15})");
    row("二十五道", "一次二十五道题", said("一次做 25 道题"), "set_questions", R"({"target":25})");
    row("15 题", "每次 15 题", said("一次做 15 道题"), "set_questions", R"({"target":15})");
    row("the last count said", "十五道一轮太多了，改成八道", said("一次做 8 道题"), "set_questions", R"({"target":8})");
    row("题量 with a bare number", "题量改成二十", said("一次做 20 道题"), "set_questions", R"({"target":20})");
    row("四十分钟", "每天能看四十分钟", said("做对后能看 40 分钟"), "set_questions", R"({"minutes":40})");
    row("一刻钟 holds no clock", "看一刻钟就够了", said("做对后能看 15 分钟"), "set_questions", R"({"minutes":15})");
    row("半小时", "答对一轮能看半小时", said("做对后能看 30 分钟"), "set_questions", R"({"minutes":30})");
    row("一个小时", "做完题看一个小时", said("做对后能看 60 分钟"), "set_questions", R"({"minutes":60})");
    row("一个半小时", "对了看一个半小时", said("做对后能看 90 分钟"), "set_questions", R"({"minutes":90})");
    row("两个小时, with the count", "题目改成5个，时间改成两个小时", said("一次做 5 道题，做对后能看 120 分钟"),
        "set_questions", R"({"minutes":120,"target":5})");
    row("preset, count and time", "换成乘法口诀，每次20题，看半小时",
        said("我把题目换掉，推到电视上，一次做 20 道题，做对后能看 30 分钟"), "set_questions",
        R"({"minutes":30,"preset":"multiplication","target":20})");
    row("the kind refused, the count changed", "题型别换，就是一次改成10道", said("一次做 10 道题"), "set_questions",
        R"({"target":10})");
    row("100 is the range, not a count", "题目换成100以内的加减法", questions, "set_questions", preset("math100"));
    row("time already watched asks nothing", "孩子今天看了四十分钟了", canDo, "");
    row("a count said of the child sets nothing", "屏保别关，孩子路过还能做两道题", kept("屏保"), "");
    row("minutes complained of set nothing", "孩子每天看两个小时电视，太多了", canDo, "");
    row("how many is a question", "现在一次要做几道题啊", status, "get_status");
}

// Out of the action table's range: nothing changes, the nearest allowed value
// is offered, and saying it sets it.
void LocalPlannerTest::numbersOutOfRange_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("args");
    QTest::newRow("a hundred questions") << "一次做一百道题" << R"({"target":50})";
    QTest::newRow("none at all") << "一次做0道题" << R"({"target":1})";
    QTest::newRow("five hours") << "做对了看五个小时" << R"({"minutes":240})";
    QTest::newRow("with a set") << "换成成语题，每次80道" << R"({"preset":"idioms","target":50})";
}

void LocalPlannerTest::numbersOutOfRange()
{
    QFETCH(QString, sentence);
    const LocalPlanner::Plan refused = LocalPlanner::localPlan(sentence);
    QVERIFY2(!refused.action, qPrintable(refused.reply));
    const QStringList said = quoted(refused.reply);
    QCOMPARE(said.size(), 1);
    const LocalPlanner::Plan again = LocalPlanner::localPlan(said.first());
    QCOMPARE(again.action.value_or(QString()), QStringLiteral("set_questions"));
    QTEST(argsOf(again), "args");
}

// The app has no schedule: a request for later runs nothing now.
void LocalPlannerTest::laterIsNotNow_data()
{
    columns();
    row("今晚八点", "今晚八点放点歌哄睡", later.arg("放音乐"), "");
    row("明天…再", "明天早上再装学习锁吧", later.arg("装学习锁"), "");
    row("周末", "周末再把广告拦截关了", later.arg("关广告拦截"), "");
    row("七点钟 is no clock", "七点钟把屏保换成时钟", later.arg("设时钟屏保"), "");
    row("等会儿…再", "等会儿吃完饭再开学习锁", later.arg("打开 Brevant"), "");
    row("before a time", "下午孩子放学回来之前，把题换成乘法的", later.arg("换乘法口诀题"), "");
    row("after a while", "半小时后关掉音乐", later.arg("停音乐"), "");
    row("过两天", "过两天再装时钟", later.arg("装翻页时钟"), "");
    row("三天后", "三天后把歌清空", later.arg("清空音乐"), "");
    row("等…，再", "等孩子回来，再开屏保", later.arg("开做题屏保"), "");
    row("吃完…再", "吃完晚饭再开学习锁", later.arg("打开 Brevant"), "");
    row("睡前, the child named first", "孩子睡前把学习锁打开", later.arg("打开 Brevant"), "");
    row("a time in a clause of its own is no schedule", "我三点要开会，先把音乐停了", stop, "stop_music");
    row("a date named as context is not later", "孙子下礼拜期中考，给他把学习锁装上", study, "install_app",
        R"({"app":"study"})");
    row("now, then later", "先关广告，等会儿再放歌",
        adsOn + QStringLiteral("我还不会定时，「放音乐」到时候再发一句。"), "set_adblock", R"({"enabled":true})");
}

// Traditional characters are read through OpenCC before anything else.
void LocalPlannerTest::traditional_data()
{
    columns();
    row("廣告", "廣告太多了，幫我擋掉喔", adsOn, "set_adblock", R"({"enabled":true})");
    row("學習鎖", "麻煩幫我把學習鎖裝上，謝謝", study, "install_app", R"({"app":"study"})");
    row("螢幕保護", "螢幕保護改成時鐘的", saverClock, "set_screensaver", R"({"kind":"clock"})");
    row("解除安裝 is a removal", "把翻頁時鐘解除安裝", clockRemoved, "uninstall_app", R"({"app":"clock"})");
    row("refused", "歌不要刪掉喔，小朋友很喜歡", kept("电视上的音乐"), "");
    row("numbers", "每次做二十題，答對可以看三十分鐘", QStringLiteral("好，一次做 20 道题，做对后能看 30 分钟。"),
        "set_questions", R"({"minutes":30,"target":20})");
    row("英文單字", "題目換成英文單字", questions, "set_questions", preset("english"));
    row("a question", "現在電視裝了哪些應用程式？", status, "get_status");
}

void LocalPlannerTest::cantonese_data()
{
    columns();
    row("唔好再 stops", "唔好再播歌喇", stop, "stop_music");
    row("唔好 refuses the removal", "唔好卸咗個學習鎖呀，佢會成日睇電視", kept("学习锁"), "");
    row("闩 the blocker lets ads through", "闩咗个广告拦截", adsOff, "set_adblock", R"({"enabled":false})");
    row("闩 the ads blocks them", "啲广告好烦，闩咗佢", adsOn, "set_adblock", R"({"enabled":true})");
    row("闩 the songs", "闩咗啲歌先，吵住我倾电话", stop, "stop_music");
    row("唔使 one, the other done", "唔使裝時鐘，裝個播歌嘅就得", QStringLiteral("好，给电视装上音乐，装好就开始放。"),
        "install_app", R"({"app":"music"})");
    row("点样 asks", "点样睇而家有冇开住挡广告？", status, "get_status");
    row("咗未 asks", "装咗学习锁未", status, "get_status");
    row("删晒", "删晒啲歌", clear, "clear_music");
    row("乘数表", "啲題目太易喇，轉做乘數表啦", questions, "set_questions", preset("multiplication"));
}

void LocalPlannerTest::englishWords_data()
{
    columns();
    row("ads block", "把ads都block掉", adsOn, "set_adblock", R"({"enabled":true})");
    row("adblock off", "adblock先off吧，网页打不开了", adsOff, "set_adblock", R"({"enabled":false})");
    row("song", "放首song给宝宝听", play, "play_music");
    row("music stop", "music先stop一下，我接个电话", stop, "stop_music");
    row("install clock", "帮我install那个clock app", clockShown, "install_app", R"({"app":"clock"})");
    row("english", "题目换成english单词的", questions, "set_questions", preset("english"));
    row("open", "学习锁open一下，kids要做homework了", QStringLiteral("好，在电视上打开 Brevant。"), "open_app",
        R"({"app":"study"})");
    row("don't", "don't uninstall the clock", kept("翻页时钟"), "");
}

// Where OpenCC cannot load its data the text stays as typed: Simplified
// sentences are planned as ever, and nothing crashes or waits.
void LocalPlannerTest::withoutConverterData()
{
    QVERIFY(SimplifiedText::shared().loaded());
    QCOMPARE(SimplifiedText::shared().simplified(QStringLiteral("幫我把廣告關掉")), QStringLiteral("帮我把广告关掉"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A configuration whose dictionary is missing, and one that is not a configuration at all.
    QFile config(dir.filePath(QStringLiteral("t2s.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(R"({"name":"t2s","segmentation":{"type":"mmseg","dict":{"type":"ocd2","file":"gone.ocd2"}},)"
                 R"("conversion_chain":[{"dict":{"type":"ocd2","file":"gone.ocd2"}}]})");
    config.close();
    QFile broken(dir.filePath(QStringLiteral("broken.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    for (const QString &path : {dir.filePath(QStringLiteral("t2s.json")), dir.filePath(QStringLiteral("broken.json")),
                                dir.filePath(QStringLiteral("absent.json"))}) {
        const SimplifiedText::Converter none(QFile::encodeName(path));
        QVERIFY(!none.loaded());
        QCOMPARE(none.simplified(QStringLiteral("幫我把廣告關掉")), QStringLiteral("幫我把廣告關掉"));
        const LocalPlanner::Plan p = LocalPlanner::localPlan(QStringLiteral("别把学习锁卸了，把广告关掉"), {}, none);
        QCOMPARE(p.action.value_or(QString()), QStringLiteral("set_adblock"));
        QCOMPARE(argsOf(p), QStringLiteral(R"({"enabled":true})"));
    }
}

QTEST_GUILESS_MAIN(LocalPlannerTest)
#include "tst_local_planner.moc"
