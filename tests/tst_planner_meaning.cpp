// What the parent means beyond the words of the planner's areas: a refusal
// governs the verb it stands before, a kept thing changes nothing, a thing
// named with no verb is asked back, numbers and times are read, and
// traditional characters, Cantonese and English words are understood.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "agent/LocalPlanner.h"
#include "agent/SimplifiedText.h"
#include "support/PlannerRows.h"

using namespace PlannerRows;

class PlannerMeaningTest : public QObject {
    Q_OBJECT
private slots:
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
    void whatWouldHappenIsNoOrder_data();
    void whatWouldHappenIsNoOrder() { checkRow(); }
    void traditional_data();
    void traditional() { checkRow(); }
    void cantonese_data();
    void cantonese() { checkRow(); }
    void englishWords_data();
    void englishWords() { checkRow(); }
    void withoutConverterData();
};

// What would happen if, or as soon as (要是…就, 万一…, 一…就…), is told,
// not asked for: nothing is removed on its strength.
void PlannerMeaningTest::whatWouldHappenIsNoOrder_data()
{
    columns();
    row("一…就 after a refusal", "别关广告，一关就全是弹窗", kept("广告拦截"), "");
    row("要是…就", "要是把时钟卸了，就没法看时间了", "翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。", "");
    row("万一", "万一删了歌就找不回来了", "音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。", "");
    row("a complaint of 一…就", "一放歌孩子就不写作业", "音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。", "");
    row("the order before it still counts", "把广告关了，一关就清净", adsOn, "set_adblock", R"({"enabled":true})");
}

// A refusal governs the verb it stands before: what was refused is never
// done, and the sentence's other request still is.
void PlannerMeaningTest::refusalScope_data()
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
    row("不是 one removal, the other asked", "不是卸载，是隐藏时钟", clockOff, "hide_clock");
    row("two refusals", "不要卸时钟也不要删歌", kept("翻页时钟"), "");
    row("a refusal ends with its clause", "这个翻页时钟我不想要了，卸了", clockRemoved, "uninstall_app",
        R"({"app":"clock"})");
    row("别忘了 refuses nothing", "别忘了把学习锁装上", study, "install_app", R"({"app":"study"})");
    row("不让 the ads be seen", "不让孩子看广告", adsOn, "set_adblock", R"({"enabled":true})");
    row("refused off of the blocker", "不用关广告拦截", kept("广告拦截"), "");
    row("A不A asks, does not refuse", "能不能帮我装个翻页时钟", clockShown, "install_app", R"({"app":"clock"})");
    row("no more: the stop asked", "别再放那首歌了", stop, "stop_music");
    row("for now, no more: the stop asked", "先别放歌了，孩子要睡觉", stop, "stop_music");
    row("never asked stops nothing", "我没让你放歌", kept("电视上的音乐"), "");
    row("一直 refused: the stop asked", "别让时钟一直显示", clockOff, "hide_clock");
    row("the ads refused are blocked", "不想看到这些广告", adsOn, "set_adblock", R"({"enabled":true})");
    row("打不开 refuses nothing", "广告拦截先关了，网页打不开", adsOff, "set_adblock", R"({"enabled":false})");
    row("拦截 names the blocker, 关 is refused", "不要把广告拦截关掉，孩子会看到乱七八糟的广告", kept("广告拦截"), "");
    row("a reason after the refusal asks nothing", "先别清歌，我还要听", kept("电视上的音乐"), "");
}

// Every refusal before every removal, clear, hide or off: nothing runs.
void PlannerMeaningTest::refusedRemovalIsNeverPlanned_data()
{
    QTest::addColumn<QString>("sentence");
    const char *refusals[] = {"别", "不要", "不用", "千万别", "先别", "暂时不要", "没说要", "我可没让你",
                              "唔好", "唔使", "别再", "don't ", "千萬不要", "咪", "不是要", "谁让你", "不许"};
    const char *removals[] = {"卸学习锁", "把学习锁卸了", "卸载翻页时钟", "把时钟卸了", "删歌", "把电视上的歌都删掉",
                              "清空音乐", "关时钟", "把屏保关了", "关广告拦截", "停音乐", "拿掉时钟", "去掉屏保了"};
    for (const char *refusal : refusals)
        for (const char *removal : removals) {
            const QString sentence = QString::fromUtf8(refusal) + QString::fromUtf8(removal);
            QTest::newRow(qPrintable(sentence)) << sentence;
        }
}

void PlannerMeaningTest::refusedRemovalIsNeverPlanned()
{
    QFETCH(QString, sentence);
    for (const bool installed : {false, true}) {
        const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence, {installed, installed});
        QVERIFY2(!p.action, qPrintable(p.action.value_or(QString()) + QLatin1Char(' ') + p.reply));
    }
}

// Keeping something, or leaving it be, changes nothing.
void PlannerMeaningTest::keptAsItIs_data()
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
void PlannerMeaningTest::noVerbNoAction_data()
{
    columns();
    row("a complaint about the ads", "广告太多了",
        QStringLiteral("广告要拦掉吗？要的话说「拦广告」；要关掉拦截就说「关广告拦截」。"), "");
    row("an unknown verb of the clock", "把时钟收一下",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("藏 is no install", "时钟藏哪儿去了", status, "get_status");
    row("a remark about the lock", "唉，学习锁那个东西，孩子天天跟我闹",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("放不出来 is no order", "歌放不出来",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("打不开 is no order", "音乐播放器打不开",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("装不上 installs nothing", "学习锁装不上",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("关不掉 hides nothing", "时钟关不掉",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("广告拦截 named, not asked", "广告拦截好像没用",
        QStringLiteral("广告要拦掉吗？要的话说「拦广告」；要关掉拦截就说「关广告拦截」。"), "");
    row("好听 plays nothing", "那首歌真好听",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("music named with a complaint", "音乐太吵了",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("the volume of the music", "音乐声音太大了", QStringLiteral("音量我调不了，请用遥控器调。电视上什么都没动。"), "");
    row("the volume", "声音开小点，吵到楼下了", QStringLiteral("音量我调不了，请用遥控器调。电视上什么都没动。"), "");
    row("a channel", "给换到少儿频道", QStringLiteral("换台我做不了，请用遥控器换。电视上什么都没动。"), "");
    row("a password", "把电视开机密码改成1234",
        QStringLiteral("电视的密码我改不了。学习锁的家长密码在 Brevant 里。电视上什么都没动。"), "");
    row("what the child does", "孩子老是偷偷听歌",
        QStringLiteral("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。"), "");
    row("what someone did", "我老公把学习锁卸了",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("what the child did, then the order", "孩子自己把广告拦截关了，帮我打开", adsOn, "set_adblock",
        R"({"enabled":true})");
    row("the child listening, kept on", "孩子在听歌，别关", kept("电视上的音乐"), "");
    row("what the parent did", "我昨天装了学习锁",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("已经", "刚才已经把广告关了", QStringLiteral("广告要拦掉吗？要的话说「拦广告」；要关掉拦截就说「关广告拦截」。"), "");
    row("装过", "之前装过翻页时钟",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("what followed it", "学习锁装了以后孩子乖多了",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("what followed it, 之后", "时钟打开之后屏幕就花了",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("自从", "自从装了学习锁，孩子作业都写完了",
        QStringLiteral("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。"), "");
    row("what was done names the thing to remove", "昨天装的那个时钟卸了吧", clockRemoved, "uninstall_app",
        R"({"app":"clock"})");
    row("a size", "老人看不清，时钟显示大一点", QStringLiteral("大小我调不了，电视上什么都没动。"), "");
    row("another household's TV", "隔壁家也装了那个翻页时钟，挺好看的",
        QStringLiteral("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。"), "");
    row("没了 is gone, not a question", "把广告弄没了", adsOn, "set_adblock", R"({"enabled":true})");
}

// Counts and minutes as parents write them; a sentence with only numbers
// keeps the set the TV has (no preset).
void PlannerMeaningTest::numbers_data()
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
    row("a count as the rule", "看电视前先做15道题", said("一次做 15 道题"), "set_questions", R"({"target":15})");
    row("minutes complained of, then changed", "半小时太短了，改成一小时", said("做对后能看 60 分钟"), "set_questions",
        R"({"minutes":60})");
    row("100 is the range, not a count", "题目换成100以内的加减法", questions, "set_questions", preset("math100"));
    row("time already watched asks nothing", "孩子今天看了四十分钟了", canDo, "");
    row("a count said of the child sets nothing", "屏保别关，孩子路过还能做两道题", kept("屏保"), "");
    row("minutes complained of set nothing", "孩子每天看两个小时电视，太多了", canDo, "");
    row("how many is a question", "现在一次要做几道题啊", status, "get_status");
}

// Out of the action table's range: nothing changes, the nearest allowed value
// is offered, and saying it sets it.
void PlannerMeaningTest::numbersOutOfRange_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("args");
    QTest::newRow("a hundred questions") << "一次做一百道题" << R"({"target":50})";
    QTest::newRow("none at all") << "一次做0道题" << R"({"target":1})";
    QTest::newRow("five hours") << "做对了看五个小时" << R"({"minutes":240})";
    QTest::newRow("with a set") << "换成成语题，每次80道" << R"({"preset":"idioms","target":50})";
}

void PlannerMeaningTest::numbersOutOfRange()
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
void PlannerMeaningTest::laterIsNotNow_data()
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
void PlannerMeaningTest::traditional_data()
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
    row("啟用", "啟用廣告攔截", adsOn, "set_adblock", R"({"enabled":true})");
    row("移除 refused", "請不要移除學習鎖", kept("学习锁"), "");
}

void PlannerMeaningTest::cantonese_data()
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
    row("咪 refuses", "咪卸个学习锁呀", kept("学习锁"), "");
    row("廿 is twenty", "每次做廿題", QStringLiteral("好，一次做 20 道题。"), "set_questions", R"({"target":20})");
    row("听日 is tomorrow, no song", "听日先装时钟", later.arg("装翻页时钟"), "");
    row("有冇 asks", "部电视而家有冇装学习锁", status, "get_status");
    row("同我 and 熄", "可唔可以同我熄咗个时钟", clockOff, "hide_clock");
}

void PlannerMeaningTest::englishWords_data()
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
    row("turn off", "turn off the music", stop, "stop_music");
    row("screen saver, two words", "change screen saver to clock", saverClock, "set_screensaver", R"({"kind":"clock"})");
    row("tonight", "play music tonight", later.arg("放音乐"), "");
    row("volume", "the volume is too loud", QStringLiteral("音量我调不了，请用遥控器调。电视上什么都没动。"), "");
}

// Where OpenCC cannot load its data the text stays as typed: Simplified
// sentences are planned as ever, and nothing crashes or waits.
void PlannerMeaningTest::withoutConverterData()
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

QTEST_GUILESS_MAIN(PlannerMeaningTest)
#include "tst_planner_meaning.moc"
