#pragma once
#include <QString>
#include <optional>

#include "models/board/ModelState.h"

// What the app is busy with, for the line in the top bar that every tab shows.
namespace Activity {

// Which running operation the line's 取消 stops.
enum class Stop { none, connect, generation, agent, update, tv };

struct Running {
    QString text;
    Stop stop = Stop::none;
    bool operator==(const Running &) const = default;
};

// The operation's own busy message first, else a text for the flag that is up;
// none when nothing runs.
std::optional<Running> current(const ModelState &s);

// The action the agent is carrying out, as its hint names it ("开启广告拦截"); empty
// when the hint is none or only an action's id ("set_adblock").
QString agentAction(const QString &hint);

// "正在连接 1.2.3.4…（12 秒）": the seconds once the wait is noticeable.
QString withElapsed(const QString &text, qint64 elapsedMs);

}
