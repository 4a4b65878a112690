// Any reply the AI service may send: the parser either yields a configuration
// that keeps its promises or fails with one of its two messages.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "app/TextUtil.h"
#include "quiz/ConfigParser.h"
#include "tvlink/CmdResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const StudyConfig c = ConfigParser::parse(reply);
        const bool settingsInRange = c.level >= 1 && c.level <= 3 && c.target >= 3 && c.target <= 20
            && c.minutes >= 3 && c.minutes <= 120 && c.pin.size() == 4 && TextUtil::graphemeCount(c.title) <= 40;
        if (!settingsInRange)
            std::abort();
        for (const QuizItem &q : c.questions) {
            if (q.options.size() != 4 || q.answer < 0 || q.answer > 3 || q.prompt.isEmpty()
                || TextUtil::graphemeCount(q.prompt) > 80)
                std::abort();
        }
        (void)c.jsonString();
    } catch (const HelperError &e) {
        if (e.message.isEmpty())
            std::abort();
    }
    return 0;
}
