// The keyword planner, read the way a parent means a sentence: each table is
// one area, one row per sentence → reply, action, arguments.
#include <QTest>

#include "agent/InputSlips.h"
#include "agent/LocalPlanner.h"
#include "core/Pinyin.h"
#include "support/PlannerRows.h"

using namespace PlannerRows;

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
    row("another app's music is not the TV's songs", "把QQ音乐卸了",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("install", "给电视装上音乐", "好，给电视装上音乐，装好就开始放。", "install_app", R"({"app":"music"})");
    row("孩子 does not outrank the song", "给孩子放首歌", play, "play_music");
    row("一首 is a song", "再来一首吧", play, "play_music");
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
    row("the set named in the reason before", "孩子要考成语，题目改一下", questions, "set_questions", preset("idioms"));
    row("a set complained of is not the new one", "英语太难了，题目换一下", whichSet, "");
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
    row("查一下", "查一下电视", "我查一下。", "get_status");
    row("有没有办法 asks for it", "电视广告太烦人了，有没有办法去掉", adsOn, "set_adblock", R"({"enabled":true})");
    row("要一个", "我要一个翻页时钟", clockShown, "install_app", R"({"app":"clock"})");
    row("整上", "学习锁给我整上", study, "install_app", R"({"app":"study"})");
    row("问题 is no question set", "电视出问题了，看看什么情况", "我查一下。", "get_status");
    row("uninstall", "把那个应用卸载了", "好，把Brevant卸掉。", "uninstall_app", R"({"app":"study"})");
    row("another app is never taken for Brevant", "把爱奇艺卸了",
        QStringLiteral("电视上我能卸的只有 Brevant 和翻页时钟：说「卸载 Brevant」或「卸载翻页时钟」。别的应用我卸不了，电视上什么都没动。"), "");
    row("another app, in letters", "把youtube卸载了",
        QStringLiteral("电视上我能卸的只有 Brevant 和翻页时钟：说「卸载 Brevant」或「卸载翻页时钟」。别的应用我卸不了，电视上什么都没动。"), "");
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
    // X没X / X不X at the very end, no question mark: still a question.
    row("开没开 at the end", "屏保开没开", status, "get_status");
    row("卸没卸 at the end", "学习锁卸没卸", status, "get_status");
    row("拦没拦 at the end", "广告拦没拦", status, "get_status");
    row("放不放 at the end", "歌放不放", status, "get_status");
    row("什么, with a question mark", "现在是什么屏保？", status, "get_status");
    row("几", "孩子做了几道题", status, "get_status");
    row("哪些", "电视上都装了哪些应用", status, "get_status");
    row("A的还是B的", "学习锁是开着的还是关着的", status, "get_status");
    row("几天 as a few days", "寒假孩子在家，学习锁先卸了让他放松几天", QStringLiteral("好，把Brevant卸掉。"),
        "uninstall_app", R"({"app":"study"})");
    row("不好看 asks nothing", "翻页时钟孩子说不好看，卸载了吧", clockRemoved, "uninstall_app", R"({"app":"clock"})");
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
    row("two readings that change different things: asked", "屏保设成时中的", askedBack("屏保设成时钟的"), "");
    row("卸 of an unknown thing is never the lock: the mended reading", "把时中卸在了", readAs("把时钟卸载了", clockRemoved),
        "uninstall_app", R"({"app":"clock"})");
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

QTEST_GUILESS_MAIN(LocalPlannerTest)
#include "tst_local_planner.moc"
