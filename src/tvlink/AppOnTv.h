#pragma once
#include <QString>
#include <optional>

// One app on the TV as the app last read it: not read yet, not there, or
// there with its version name. Decisions read the state; the window shows
// the words.
struct AppOnTv {
    enum class State { unread, absent, present };

    State state = State::unread;
    QString version; // the version name, when present

    static AppOnTv absent() { return AppOnTv{State::absent, QString()}; }
    static AppOnTv present(QString version) { return AppOnTv{State::present, std::move(version)}; }
    // What `dumpsys package` reported: a version name, or none for no copy.
    static AppOnTv fromVersionName(const std::optional<QString> &name)
    {
        return name ? present(*name) : absent();
    }

    bool isRead() const { return state != State::unread; }
    bool isPresent() const { return state == State::present; }
    bool isAbsent() const { return state == State::absent; }

    // "未检测", "未安装", or the version name.
    QString shown() const
    {
        switch (state) {
        case State::unread: return QStringLiteral("未检测");
        case State::absent: return QStringLiteral("未安装");
        case State::present: return version;
        }
        return QString();
    }

    bool operator==(const AppOnTv &) const = default;
};
