#include "live/IdentityMap.h"

#include "core/StoredJson.h"
#include "net/BackendConfig.h"
#include "net/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vidar {

IdentityMap::IdentityMap(int64_t capacity, std::optional<std::filesystem::path> storageURL, core::LogSink log)
    : m_capacity(std::max<int64_t>(capacity, 0))
    , m_storageURL(std::move(storageURL))
{
    if (m_storageURL)
        m_file.emplace(*m_storageURL, "[identity]", std::move(log));
    load();
    m_slots.resize(static_cast<size_t>(m_capacity));
}

std::optional<std::filesystem::path> IdentityMap::defaultStorageURL()
{
    const auto config = BackendConfig::fromEnvironment(BackendConfig::processEnvironment(), core::LogSink {});
    return defaultStorageURL(config.dataHome);
}

std::optional<std::filesystem::path> IdentityMap::defaultStorageURL(
    const std::optional<std::filesystem::path>& dataHome)
{
    if (!dataHome)
        return std::nullopt;
    const auto directory = *dataHome / "Vidar" / "live";
    files::createPrivateDirectories(directory);
    return directory / "identity.json";
}

void IdentityMap::load()
{
    if (!m_file)
        return;
    constexpr auto kOutcome = "места на полке, что не прочлись, свободны";
    const auto opened = m_file->open(kOutcome);
    if (opened.found != core::StoredFile::Found::read)
        return;
    std::string problem;
    auto slots = read(opened.contents, problem);
    // What reads is kept; the text goes aside before the next change replaces it.
    if (!problem.empty())
        m_file->setAside(opened.contents, problem, kOutcome);
    for (auto& slot : slots) {
        if (static_cast<int64_t>(m_slots.size()) == m_capacity)
            break;
        m_slots.push_back(slot);
    }
}

std::vector<std::optional<core::Uuid>> IdentityMap::read(const std::string& text, std::string& problem) const
{
    // Read part by part, so that a hostile nesting is measured before anything recurses into it.
    const auto document = core::StoredJson::read(text);
    if (document.damaged(core::StoredJson::Shape::object)) {
        problem = document.describe(core::StoredJson::Shape::object);
        return {};
    }
    const auto stored = std::ranges::find_if(
        document.parts, [](const core::StoredJson::Part& part) { return part.key == "slots"; });
    if (stored == document.parts.end() || !stored->value || !stored->value->is_array()) {
        problem = "без списка мест";
        return {};
    }
    // One element of another type means the file was not written by this map: it is taken not at all.
    if (!std::ranges::all_of(
            *stored->value, [](const auto& element) { return element.is_null() || element.is_string(); })) {
        problem = "с местом не из строки";
        return {};
    }
    std::vector<std::optional<core::Uuid>> slots;
    for (const auto& element : *stored->value) {
        std::optional<core::Uuid> id;
        if (element.is_string()) {
            id = core::parseUuid(element.template get_ref<const std::string&>());
            if (!id)
                problem = "с местом не из UUID";
        }
        // A friend listed twice keeps the earlier slot only: two cards of one friend would show the same
        // head twice, and the slot could never be given to anyone else.
        if (id && std::ranges::find(slots, id) != slots.end()) {
            problem = "с другом на двух местах";
            id = std::nullopt;
        }
        slots.push_back(id);
    }
    return slots;
}

void IdentityMap::save()
{
    if (!m_file || m_persistenceOff)
        return;
    auto slots = nlohmann::json::array();
    for (const auto& slot : m_slots)
        slots.push_back(slot ? nlohmann::json(core::uppercaseString(*slot)) : nlohmann::json(nullptr));
    const nlohmann::json stored { { "slots", std::move(slots) } };
    // A failed write keeps the new seats in memory and leaves one line; the next change tries again.
    (void)m_file->write(stored.dump());
}

bool IdentityMap::reconcile(const std::vector<core::Uuid>& circle)
{
    // The top of the circle counts each friend once: a repeated id must not take the place of a friend
    // further down who would otherwise be seated.
    std::vector<core::Uuid> top;
    for (const auto& id : circle) {
        if (static_cast<int64_t>(top.size()) == m_capacity)
            break;
        if (std::ranges::find(top, id) == top.end())
            top.push_back(id);
    }

    bool changed = false;
    for (auto& seat : m_slots) {
        if (seat && std::ranges::find(top, *seat) == top.end()) {
            seat.reset();
            changed = true;
        }
    }
    for (const auto& id : top) {
        if (slot(id))
            continue;
        auto free = std::ranges::find_if(m_slots, [](const auto& seat) { return !seat; });
        if (free == m_slots.end())
            break;
        *free = id;
        changed = true;
    }
    if (changed)
        save();
    return changed;
}

std::set<int64_t> IdentityMap::occupiedSlots() const
{
    std::set<int64_t> occupied;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i])
            occupied.insert(static_cast<int64_t>(i));
    }
    return occupied;
}

std::optional<core::Uuid> IdentityMap::uuid(int64_t slot) const
{
    if (slot < 0 || slot >= static_cast<int64_t>(m_slots.size()))
        return std::nullopt;
    return m_slots[static_cast<size_t>(slot)];
}

std::optional<int64_t> IdentityMap::slot(const core::Uuid& friendId) const
{
    auto found = std::ranges::find_if(m_slots, [&](const auto& seat) { return seat == friendId; });
    if (found == m_slots.end())
        return std::nullopt;
    return static_cast<int64_t>(found - m_slots.begin());
}

} // namespace vidar
