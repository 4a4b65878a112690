#pragma once
#include <QString>
#include <optional>

// The sidebar's balance box, worked out from the model's fields.
namespace BalanceText {

struct Input {
    bool keyInvalid = false;
    std::optional<double> balanceUSD;
    std::optional<double> usedUSD;
    std::optional<QString> balanceError;
    bool usingTrialKey = false;
    bool hasEffectiveKey = false;
    bool querying = false;
};

QString balanceLine(const Input &in);
// "已用 $x.xx", or none when nothing (or nothing above 0) was used.
std::optional<QString> usedLine(const Input &in);

}
