/*
 * Supplies fixed phrase lists and shortens a bubble's text to its limit. Each list is built on the
 * first call and returned by reference, so it lives until the program ends and callers need no
 * copy. The phrases are returned as written, without passing through clamp.
 */
#include "model/PhraseLibrary.h"

#include "core/Unicode.h"
#include "model/TextClamp.h"

namespace vidar {

const std::vector<std::string>& PhraseLibrary::starters()
{
    static const std::vector<std::string> phrases {
        "Привет!", "Кофе?", "Ты тут?", "Перерыв?", "Пошли обедать?", "Зацени", "Скинь ссылку",
        "Играем вечером?", "Созвон?", "Как дела?", "Доброе утро", "Спокойной!", "Погнали!", "Всё ок?",
        "Обед?", "Помощь нужна?", "Глянешь PR?", "Топ!", "Красота!",
        "Спс \U0001F64F", // 🙏
    };
    return phrases;
}

const std::vector<std::string>& PhraseLibrary::replies()
{
    // The cup of "Мм, кофе ☕" is the bare U+2615, without a variation selector.
    static const std::vector<std::string> phrases {
        "2 мин \U0001F642", // 🙂
        "Ок!",
        "Ага",
        "Уже бегу",
        "Позже гляну",
        "Давай!",
        "Ща приду",
        "\U0001F44C", // 👌
        "Не могу, дедлайн",
        "Через часик",
        "Да!",
        "Пошли",
        "Спс!",
        "Занят, потом",
        "Мм, кофе \u2615",
    };
    return phrases;
}

const std::vector<std::string>& PhraseLibrary::declines()
{
    static const std::vector<std::string> phrases {
        "не сейчас \U0001F642", // 🙂
        "чуть позже?",
        "занят немного",
        "минут через 10?",
        "давай завтра?",
    };
    return phrases;
}

std::string PhraseLibrary::clamp(std::string_view text)
{
    // Trimming comes first so that outer blanks do not count towards the limit: three spaces
    // before 120 letters still leave all 120, where cutting first would lose the last three.
    return TextClamp::toScalars(core::trimWhitespaceAndNewlines(text), maxLength);
}

} // namespace vidar
