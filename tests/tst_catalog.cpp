// The catalog of what the app does to a TV, walked whole: every operation
// has its words and its row, every agent action a way for each value it
// takes, every link module an operation, every kept setting its label and
// form. An entry left half-written fails here, not in a parent's hands.
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include "agent/ActionSchema.h"
#include "features/TvCatalog.h"
#include "features/TvOriginalsDocument.h"
#include "models/HelperModel.h"
#include "models/tv/OrderJournal.h"
#include "models/tv/TvFeatureTable.h"
#include "support/TestSupport.h"

using namespace TestSupport;

class CatalogTest : public QObject {
    Q_OBJECT
private slots:
    void everyOperationHasItsWordsAndItsRow();
    void everyAgentActionHasAWayForEachValue();
    void agentVariantsNeedBrevantAsTheirOperationsDo_data();
    void agentVariantsNeedBrevantAsTheirOperationsDo();
    void everyLinkModuleNamesAnOperation();
    void everyKeptSettingHasALabelAndAForm();
    void everyOperationWithoutATvAsksForOneOrEndsQuietly();
};

void CatalogTest::everyOperationHasItsWordsAndItsRow()
{
    for (std::size_t i = 0; i < tvActionCount; ++i) {
        const TvAction action = TvAction(i);
        const TvCatalog::Operation &entry = TvCatalog::operation(action);
        const TvOperation &row = TvFeatureTable::operation(action);
        const QByteArray where = "operation " + QByteArray::number(qulonglong(i));
        QVERIFY2(entry.action == action, where + ": the catalog's entries are out of order");
        QVERIFY2(row.action == action, where + ": the table's rows are out of order");
        QVERIFY2(entry.doing.startsWith(QStringLiteral("正在")) && entry.doing.endsWith(QStringLiteral("…")), where);
        QVERIFY2(row.run, where + ": no run");
        QVERIFY2(row.now && !row.now(TvFields()).isEmpty(), where + ": nothing to say after a 取消");
        QVERIFY2(!row.finish || row.leftover, where + ": finishes what it never judges");
        if (row.finish)
            QVERIFY2(TvFeatureTable::operation(*row.finish).run, where);
        // What a quit can leave half-done survives to the next start.
        if (row.leftover) {
            const QList<OrderJournal::Entry> kept{{"tv:5555", action, QString("hostname"), "dns.example"}};
            QVERIFY2(OrderJournal::parse(OrderJournal::serialize(kept)) == kept, where + ": not kept across a quit");
        }
        if (entry.brevant == TvCatalog::Brevant::checkedFirst)
            QVERIFY2(!entry.what.isEmpty(), where + ": a refusal that cannot say what failed");
        for (const QString &kept : entry.keeps)
            QVERIFY2(TvCatalog::keptSetting(kept), where + ": keeps " + kept.toUtf8() + ", which is not listed");
    }
}

void CatalogTest::everyAgentActionHasAWayForEachValue()
{
    QSet<QString> names;
    for (const TvCatalog::AgentAction &action : TvCatalog::agentActions()) {
        const QByteArray where = action.name.toUtf8();
        QVERIFY2(!names.contains(action.name), where + " twice");
        names.insert(action.name);
        QVERIFY2(!action.does.isEmpty() && !action.variants.isEmpty(), where);
        QStringList values;
        if (!action.choosing.isEmpty()) {
            const auto arg = std::find_if(action.args.begin(), action.args.end(),
                                          [&](const TvCatalog::AgentArg &a) { return a.name == action.choosing; });
            QVERIFY2(arg != action.args.end(), where + ": chosen by an argument it does not take");
            values = arg->kind == TvCatalog::AgentArg::Kind::boolean ? QStringList{"true", "false"} : arg->choices;
            QVERIFY2(values.contains(action.byDefault), where + ": its default is no value it takes");
        }
        QStringList ways;
        for (const TvCatalog::AgentVariant &variant : action.variants)
            ways.append(variant.when);
        if (!action.choosing.isEmpty())
            QCOMPARE(QSet<QString>(ways.begin(), ways.end()), QSet<QString>(values.begin(), values.end()));
        for (const TvCatalog::AgentVariant &variant : action.variants) {
            const QByteArray way = where + ":" + variant.when.toUtf8();
            QVERIFY2(!TvCatalog::doingOf(variant).isEmpty(), way + ": no busy words");
            if (variant.flow == TvCatalog::AgentFlow::status)
                continue;
            QVERIFY2(!variant.steps.isEmpty() && !variant.done.isEmpty() && !variant.notDone.isEmpty(), way);
            if (variant.steps.size() > 1 && variant.flow == TvCatalog::AgentFlow::inTurn)
                QVERIFY2(!variant.partly.isEmpty(), way + ": a second step whose failure is not said");
            // The chat's busy words are the operation's own, unless the variant says more than one.
            if (variant.doing.isEmpty())
                QCOMPARE(TvCatalog::doingOf(variant), TvFeatureTable::doingOf(variant.steps.first()));
        }
    }
    QCOMPARE(ActionSchema::actions().size(), TvCatalog::agentActions().size());
}

void CatalogTest::agentVariantsNeedBrevantAsTheirOperationsDo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<bool>("needs");
    QTest::newRow("questions") << "set_questions" << QJsonObject{} << true;
    QTest::newRow("play") << "play_music" << QJsonObject{} << true;
    QTest::newRow("quiz screensaver by default") << "set_screensaver" << QJsonObject{} << true;
    QTest::newRow("clock screensaver") << "set_screensaver" << QJsonObject{{"kind", "clock"}} << false;
    QTest::newRow("open Brevant by default") << "open_app" << QJsonObject{} << true;
    QTest::newRow("open the clock") << "open_app" << QJsonObject{{"app", "clock"}} << false;
    QTest::newRow("install music: Brevant comes first") << "install_app" << QJsonObject{{"app", "music"}} << false;
    QTest::newRow("ad block") << "set_adblock" << QJsonObject{{"enabled", true}} << false;
    QTest::newRow("hide the clock") << "hide_clock" << QJsonObject{} << false;
    QTest::newRow("unknown") << "dance" << QJsonObject{} << false;
}

void CatalogTest::agentVariantsNeedBrevantAsTheirOperationsDo()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, args);
    QFETCH(bool, needs);
    QCOMPARE(ActionSchema::needsBrevant(name, args), needs);
}

void CatalogTest::everyLinkModuleNamesAnOperation()
{
    QSet<QString> seen;
    for (const TvCatalog::LinkModule &module : TvCatalog::linkModules()) {
        QVERIFY(!module.names.isEmpty());
        for (const QString &name : module.names) {
            QVERIFY2(name == name.toLower() && !seen.contains(name), qPrintable(name));
            seen.insert(name);
            QCOMPARE(TvCatalog::linkModule(name), &module);
        }
        QVERIFY(module.flow == TvCatalog::AgentFlow::inTurn || module.flow == TvCatalog::AgentFlow::clockFirst);
        QVERIFY(TvFeatureTable::operation(module.action).run);
    }
    QVERIFY(!TvCatalog::linkModule("store"));
    QVERIFY(!TvCatalog::linkModule(""));
}

void CatalogTest::everyKeptSettingHasALabelAndAForm()
{
    QSet<QString> names, labels;
    for (const TvCatalog::KeptSetting &kept : TvCatalog::keptSettings()) {
        QVERIFY2(!names.contains(kept.name) && !labels.contains(kept.label), qPrintable(kept.name));
        names.insert(kept.name);
        labels.insert(kept.label);
        QVERIFY(!kept.label.isEmpty());
        QCOMPARE(TvOriginals::labelOf(kept.name), kept.label);
        if (kept.setting)
            QCOMPARE(kept.name, TvCatalog::nameOf(*kept.setting));
        else
            QCOMPARE(kept.name, QString(TvCatalog::homeName));
        // Every kept setting can be put back as unset, except the home screen,
        // which is an activity.
        QCOMPARE(TvOriginals::writableAs(kept.name, "null"), kept.form != TvCatalog::SettingForm::launcher);
    }
    QCOMPARE(TvOriginals::names().size(), TvCatalog::keptSettings().size());
}

// With no TV, every operation either asks for one or, for the stops, ends
// quietly; none runs anything or crashes.
void CatalogTest::everyOperationWithoutATvAsksForOneOrEndsQuietly()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    QVERIFY(!model.state().deviceSerial);
    for (std::size_t i = 0; i < tvActionCount; ++i) {
        const TvAction action = TvAction(i);
        model.set(&ModelState::errorText, std::optional<QString>());
        const Outcome outcome = await(model.tv().run(action));
        QVERIFY2(!outcome.ok, qPrintable(TvCatalog::operation(action).doing));
        const std::optional<QString> alert = model.state().errorText;
        if (TvFeatureTable::operation(action).quietWithoutTv)
            QVERIFY2(!alert, qPrintable(TvCatalog::operation(action).doing));
        else
            QVERIFY2(alert && !alert->isEmpty(), qPrintable(TvCatalog::operation(action).doing));
    }
    for (const QStringList &call : app.adb.calls())
        QVERIFY2(!call.contains("shell") && !call.contains("install"), qPrintable(call.join(' ')));
}

QTEST_GUILESS_MAIN(CatalogTest)
#include "tst_catalog.moc"
