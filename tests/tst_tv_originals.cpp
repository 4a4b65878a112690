// What a TV had before the app changed it, kept per TV and put back when
// Brevant is removed; through the real adb client and the simulated TV.
#include <QTest>

#include "features/TvOriginals.h"
#include "support/AdbHarness.h"
#include "support/LogText.h"
#include "support/ScriptedTv.h"

using namespace TestSupport;
using namespace TvSim;

class TvOriginalsTest : public QObject {
    Q_OBJECT
private slots:
    void document_data();
    void document();
    void uninstallAsksAndRestores_data();
    void uninstallAsksAndRestores();
    void twoTvsKeepTheirOwnOriginals();
    void aSettingTheAppNeverChangedIsLeftAlone();
    void aRefusedRestoreIsSaidAndKeptForLater();
    void keptValuesAreWrittenBackOnlyInTheirForm_data();
    void keptValuesAreWrittenBackOnlyInTheirForm();
    void aLauncherIsBackOnlyWhenTheHomeButtonOpensIt();
    void aValueIsBackOnlyWhenTheTvReadsItBack();
    void aDropBetweenRemovingAndRestoringStrandsNothing();
};

void TvOriginalsTest::document_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // what survives, written back

    const QString good = R"({"10.0.0.5:5555":{"home":"com.google.android.tvlauncher/.MainActivity","system/screen_off_timeout":"600000"}})";
    QTest::newRow("kept as it was") << good << good;
    QTest::newRow("unset and empty values kept") << R"({"tv":{"global/private_dns_mode":"null","global/private_dns_specifier":""}})"
                                                  << R"({"tv":{"global/private_dns_mode":"null","global/private_dns_specifier":""}})";
    QTest::newRow("not JSON") << "{broken" << "{}";
    QTest::newRow("not an object") << "[1,2]" << "{}";
    QTest::newRow("unknown names, non-text and multi-line values dropped")
        << R"({"tv":{"system/screen_off_timeout":600000,"global/adb_enabled":"0","secure/screensaver_enabled":"1\nreboot","secure/screensaver_components":"x/.Y"}})"
        << R"({"tv":{"secure/screensaver_components":"x/.Y"}})";
    // An earlier version kept the chooser Android shows when no launcher is preferred.
    QTest::newRow("the launcher chooser is no home screen")
        << R"({"tv":{"home":"android/com.android.internal.app.ResolverActivity","system/screen_off_timeout":"600000"}})"
        << R"({"tv":{"system/screen_off_timeout":"600000"}})";
    QTest::newRow("a TV with nothing left is dropped") << R"({"a":{},"b":"x","":{"home":"p/.A"}})" << "{}";
}

void TvOriginalsTest::document()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(TvOriginals::serialize(TvOriginals::parse(stored)), expected);
}

namespace {

const QString kTvsOwnLauncher = "com.google.android.tvlauncher/.MainActivity";

// A TV as a family has it: the vendor's own screensaver and sleep time, no private DNS.
void giveTheTvItsOwnSettings(SimulatedTv &tv, const QString &sleepMs)
{
    tv.state().system.insert("screen_off_timeout", sleepMs);
    tv.state().secure.insert("screensaver_components", "com.android.dreams.basic/.Colors");
    tv.state().secure.insert("screensaver_enabled", "1");
    tv.state().global.insert("stay_on_while_plugged_in", "0");
}

// Everything the app changes: setup, the quiz screensaver, the ad block.
void changeEverything(HelperModel &model)
{
    QVERIFY(await(model.tv().run(TvAction::installAndSetUpStudy)).ok);
    QVERIFY(await(model.tv().run(TvAction::quizScreensaverOn)).ok);
    QVERIFY(await(model.tv().run(TvAction::adBlockOn)).ok);
}

QString homeOf(AdbHarness &adb, const SimulatedTv &tv)
{
    const CmdResult r = adb.run({"-s", tv.serial(), "shell", "cmd", "package", "resolve-activity", "--brief", "-a",
                                 "android.intent.action.MAIN", "-c", "android.intent.category.HOME"});
    return r.out.trimmed().section('\n', -1);
}

// Answers every question with `answer` and keeps what was asked.
void answerWith(HelperModel &model, int answer, QList<Question> &asked)
{
    model.board().setAsker([answer, &asked](Question q) -> QCoro::Task<int> {
        asked.append(q);
        co_return answer;
    });
}

}

void TvOriginalsTest::uninstallAsksAndRestores_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("uninstall and restore") << 0;
    QTest::newRow("only uninstall") << 1;
    QTest::newRow("cancel") << 2;
}

void TvOriginalsTest::uninstallAsksAndRestores()
{
    QFETCH(int, answer);
    TvWorld w;
    giveTheTvItsOwnSettings(w.tv, "600000");
    const TvState before = w.tv.state();
    HelperModel model;
    w.connect(model);
    changeEverything(model);
    const TvState changed = w.tv.state();
    QCOMPARE(changed.system.value("screen_off_timeout"), QString("2147483647"));

    QList<Question> asked;
    answerWith(model, answer, asked);
    model.set(&ModelState::toast, std::nullopt);
    const Outcome removed = await(model.tv().run(TvAction::uninstallStudy));

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().choices, QStringList({"卸载并恢复原来的设置", "只卸载", "取消"}));
    QVERIFY(asked.first().text.contains("休眠时间"));
    const TvState &now = w.tv.state();
    if (answer == 2) {
        QVERIFY(removed.cancelled && !model.state().errorText && !model.state().toast);
        QVERIFY(now.packages.contains("com.tv.brevant"));
        QCOMPARE(now.system, changed.system);
        QCOMPARE(now.secure, changed.secure);
        QCOMPARE(now.global, changed.global);
        return;
    }
    QVERIFY(removed.ok);
    QVERIFY(!now.packages.contains("com.tv.brevant"));
    if (answer == 1) {
        QCOMPARE(now.system, changed.system);
        QCOMPARE(now.secure, changed.secure);
        QCOMPARE(now.global, changed.global);
        QVERIFY(!TvOriginals::kept(w.tv.serial()).isEmpty()); // still there for a later restore
        return;
    }
    QCOMPARE(now.system, before.system);
    QCOMPARE(now.secure, before.secure);
    QCOMPARE(now.global, before.global);
    QCOMPARE(homeOf(w.adb, w.tv), kTvsOwnLauncher);
    QCOMPARE(model.state().toast, std::optional<QString>("已卸载，并恢复了电视原来的设置：桌面、休眠时间、插电常亮、"
                                                         "屏保开关、屏保程序、休眠时启动屏保、私人 DNS、私人 DNS 服务器"));
    QVERIFY(TvOriginals::kept(w.tv.serial()).isEmpty());
    QCOMPARE(model.state().dnsMode, std::optional<QString>("null")); // read again: unset, as before
    QVERIFY(model.state().screensaverOn);
}

void TvOriginalsTest::twoTvsKeepTheirOwnOriginals()
{
    TvWorld w;
    SimulatedTv::Options options;
    options.address = freshLoopbackAddress();
    SimulatedTv bedroom(options);
    QVERIFY(bedroom.start());
    giveTheTvItsOwnSettings(w.tv, "600000");
    giveTheTvItsOwnSettings(bedroom, "1800000");
    bedroom.state().secure.insert("screensaver_enabled", "0");

    HelperModel model;
    settle(model);
    for (SimulatedTv *tv : {&w.tv, &bedroom}) {
        model.set(&ModelState::ip, tv->serial());
        QVERIFY(await(model.link().connect()).ok);
        QCOMPARE(model.state().deviceSerial, std::optional(tv->serial()));
        QVERIFY(await(model.tv().run(TvAction::installAndSetUpStudy)).ok);
    }
    QList<Question> asked;
    answerWith(model, 0, asked);
    QVERIFY(await(model.tv().run(TvAction::uninstallStudy)).ok); // the bedroom TV, chosen last

    QCOMPARE(bedroom.state().system.value("screen_off_timeout"), QString("1800000"));
    QCOMPARE(bedroom.state().secure.value("screensaver_enabled"), QString("0"));
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("2147483647")); // untouched
    QCOMPARE(TvOriginals::kept(w.tv.serial()).value("system/screen_off_timeout"), QString("600000"));

    model.set(&ModelState::ip, w.tv.serial());
    QVERIFY(await(model.link().connect()).ok);
    QVERIFY(await(model.tv().run(TvAction::uninstallStudy)).ok);
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("600000"));
    QCOMPARE(w.tv.state().secure.value("screensaver_enabled"), QString("1"));
    QCOMPARE(bedroom.state().system.value("screen_off_timeout"), QString("1800000"));
}

void TvOriginalsTest::aSettingTheAppNeverChangedIsLeftAlone()
{
    TvWorld w;
    giveTheTvItsOwnSettings(w.tv, "600000");
    HelperModel model;
    w.connect(model);
    QVERIFY(await(model.tv().run(TvAction::installAndSetUpStudy)).ok);
    // The parent sets private DNS on the TV by hand; the app never touched it.
    w.tv.state().global.insert("private_dns_mode", "hostname");
    w.tv.state().global.insert("private_dns_specifier", "dns.example.org");

    QList<Question> asked;
    answerWith(model, 0, asked);
    QVERIFY(await(model.tv().run(TvAction::uninstallStudy)).ok);
    QVERIFY(!asked.first().text.contains("私人 DNS"));
    QCOMPARE(w.tv.state().global.value("private_dns_specifier"), QString("dns.example.org"));
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("600000"));

    // Nothing kept any more: the next removal only asks whether to remove.
    QVERIFY(await(model.tv().run(TvAction::installStudy)).ok);
    asked.clear();
    answerWith(model, 1, asked);
    const Outcome cancelled = await(model.tv().run(TvAction::uninstallStudy));
    QCOMPARE(asked.first().choices, QStringList({"卸载", "取消"}));
    QVERIFY(cancelled.cancelled && w.tv.state().packages.contains("com.tv.brevant"));
}

void TvOriginalsTest::aRefusedRestoreIsSaidAndKeptForLater()
{
    IsolatedApp app;
    // A TV whose screensaver name holds shell words: that one is not kept.
    ScriptedSession before({{"get system screen_off_timeout", printed("600000")},
                            {"get secure screensaver_components", printed("x/.Dream'; reboot")},
                            {"get secure screensaver_enabled", printed("1")}});
    const QList<Tv::SettingName> settings{Tv::Setting::screenOffTimeout, Tv::Setting::screensaverComponents,
                                          Tv::Setting::screensaverEnabled};
    await(TvOriginals::keep(before.session, settings));
    QCOMPARE(TvOriginals::kept("tv:5555"),
             (TvOriginals::Values{{"system/screen_off_timeout", "600000"}, {"secure/screensaver_enabled", "1"}}));
    QVERIFY(before.tv->logs.contains("warn:电视上「屏保程序」原来的值看不懂，没有记下；卸载 Brevant 时这一项不会改回"));

    ScriptedSession tv({{"put system screen_off_timeout", CmdResult{QString(), "java.lang.SecurityException: denied", 255}},
                        {"get secure screensaver_enabled", printed("1")}});
    const Result<TvOriginals::Restored> restored = await(TvOriginals::restore(tv.session));

    QCOMPARE(restored.value->failed, QStringList{"休眠时间"});
    QCOMPARE(restored.value->restored, QStringList{"屏保开关"});
    QVERIFY(!restored.outcome.ok);
    QVERIFY(restored.outcome.message.contains("电视没有接受这些设置的恢复：休眠时间"));
    QVERIFY(tv.tv->sent("screensaver_components").isEmpty());
    QCOMPARE(TvOriginals::kept("tv:5555"), (TvOriginals::Values{{"system/screen_off_timeout", "600000"}}));
}

// What the preferences keep may have been changed by hand (or by something
// else): each value is written back only in the form its setting takes.
void TvOriginalsTest::keptValuesAreWrittenBackOnlyInTheirForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::newRow("a timeout") << "system/screen_off_timeout" << "600000" << true;
    QTest::newRow("a timeout with shell words") << "system/screen_off_timeout" << "1$(reboot)" << false;
    QTest::newRow("a switch as a word") << "secure/screensaver_enabled" << "yes" << false;
    QTest::newRow("unset") << "global/stay_on_while_plugged_in" << "null" << true;
    QTest::newRow("two screensavers") << "secure/screensaver_components" << "com.a/.Dream,com.b/com.b.Clock" << true;
    QTest::newRow("a screensaver and a command") << "secure/screensaver_components" << "com.a/.Dream;reboot" << false;
    QTest::newRow("a DNS mode") << "global/private_dns_mode" << "opportunistic" << true;
    QTest::newRow("a DNS mode with a space") << "global/private_dns_mode" << "off now" << false;
    QTest::newRow("a DNS host") << "global/private_dns_specifier" << "dns.example.net" << true;
    QTest::newRow("a DNS host with a quote") << "global/private_dns_specifier" << "dns'.example" << false;
    QTest::newRow("a launcher") << "home" << "com.google.android.tvlauncher/.MainActivity" << true;
    QTest::newRow("a launcher with words") << "home" << "com.x/.Main --user 0" << false;
}

void TvOriginalsTest::keptValuesAreWrittenBackOnlyInTheirForm()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, written);
    IsolatedApp app;
    const QString document = TvOriginals::serialize({{"tv:5555", TvOriginals::Values{{name, value}}}});
    AppPreferences::setValue(AppPreferences::tvOriginalsKey, document);
    ScriptedSession tv({{"get " + name.section('/', 0, 0) + " " + name.section('/', 1), printed(value)},
                        {"resolve-activity", printed("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n" + value)}});
    const Result<TvOriginals::Restored> restored = await(TvOriginals::restore(tv.session));
    const QStringList writes = tv.tv->calls.filter(QRegularExpression("settings (put|delete)|set-home-activity|add-role-holder"));
    QCOMPARE(!writes.isEmpty(), written);
    QCOMPARE(restored.outcome.ok, written);
    if (!written) {
        QCOMPARE(restored.value->failed, QStringList{TvOriginals::labelOf(name)});
        QVERIFY2(tv.tv->logs.join('\n').contains("原来的值不像是这个设置该有的，没有写回"), qPrintable(tv.tv->logs.join('\n')));
    }
}

void TvOriginalsTest::aValueIsBackOnlyWhenTheTvReadsItBack()
{
    const QString put = "-s tv:5555 shell settings put system screen_off_timeout '600000'";
    const QString get = "-s tv:5555 shell settings get system screen_off_timeout";
    ScriptedSession took({{"get system screen_off_timeout", printed("600000")}});
    QVERIFY(await(TvOriginals::putBack(took.session, Tv::Setting::screenOffTimeout, "600000")));
    QCOMPARE(took.tv->calls, QStringList({put, get}));
    // The write was accepted, the TV still has the app's value.
    ScriptedSession ignored({{"get system screen_off_timeout", printed("2147483647")}});
    QVERIFY(!await(TvOriginals::putBack(ignored.session, Tv::Setting::screenOffTimeout, "600000")));
    QCOMPARE(ignored.tv->calls, QStringList({put, get}));
}

// The TV takes the command and still opens Brevant on the home button: the
// launcher is not back, and stays kept to try again.
void TvOriginalsTest::aLauncherIsBackOnlyWhenTheHomeButtonOpensIt()
{
    IsolatedApp app;
    TvOriginals::keepHome("tv:5555", kTvsOwnLauncher);
    const QString resolved = "priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n";
    ScriptedSession stillBrevant({{"set-home-activity", printed("Success")},
                                  {"resolve-activity", printed(resolved + "com.tv.brevant/.MainActivity")}});
    const Result<TvOriginals::Restored> notBack = await(TvOriginals::restore(stillBrevant.session));
    QVERIFY(!notBack.outcome.ok);
    QCOMPARE(notBack.value->failed, QStringList{"桌面"});
    QCOMPARE(TvOriginals::kept("tv:5555"), (TvOriginals::Values{{"home", kTvsOwnLauncher}}));

    ScriptedSession back({{"set-home-activity", printed("Success")}, {"resolve-activity", printed(resolved + kTvsOwnLauncher)}});
    const Result<TvOriginals::Restored> restored = await(TvOriginals::restore(back.session));
    QVERIFY(restored.outcome.ok);
    QCOMPARE(restored.value->restored, QStringList{"桌面"});
    QVERIFY(TvOriginals::kept("tv:5555").isEmpty());
}

// The TV drops right after Brevant is removed, before its own settings are
// back: the parent reads exactly that, the values stay kept, and once the TV
// is back the offered restore puts them back (Brevant no longer there).
void TvOriginalsTest::aDropBetweenRemovingAndRestoringStrandsNothing()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    giveTheTvItsOwnSettings(w.tv, "600000");
    HelperModel model;
    w.connect(model);
    changeEverything(model);
    QList<Question> asked;
    answerWith(model, 0, asked); // remove, and put back what was kept

    w.tv.state().faults.dropAfter = "uninstall";
    const Outcome removed = await(model.tv().run(TvAction::uninstallStudy));
    QVERIFY2(removed.why == Outcome::Why::partly, qPrintable(removed.message));
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith("已卸载 Brevant，但恢复原来的设置时电视没有回应"), qPrintable(alert));
    QVERIFY2(alert.endsWith("连上电视后，在「Brevant」页点「恢复电视原来的设置」。"), qPrintable(alert));
    QVERIFY(!w.tv.state().packages.contains("com.tv.brevant"));
    QVERIFY(!TvOriginals::kept(w.tv.serial()).isEmpty());
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("2147483647"));

    // The TV is back: the restore is offered, and takes.
    w.tv.state().faults.dropAfter.clear();
    w.tv.setOnline(true);
    model.set(&ModelState::errorText, std::nullopt);
    QVERIFY(await(model.link().connect()).ok);
    QVERIFY(!model.state().keptSettings.isEmpty());
    QVERIFY(await(model.tv().run(TvAction::restoreOriginals)).ok);
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("600000"));
    QCOMPARE(w.tv.state().secure.value("screensaver_components"), QString("com.android.dreams.basic/.Colors"));
    QVERIFY(TvOriginals::kept(w.tv.serial()).isEmpty());
    QVERIFY(model.state().keptSettings.isEmpty());
    // Removing what is gone already counts as removed.
    QVERIFY(await(model.tv().run(TvAction::uninstallStudy)).ok);
}

QTEST_GUILESS_MAIN(TvOriginalsTest)
#include "tst_tv_originals.moc"
