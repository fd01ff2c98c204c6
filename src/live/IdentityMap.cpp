#include "live/IdentityMap.h"

#include "core/AtomicFile.h"
#include "net/BackendConfig.h"
#include "net/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vidar {

IdentityMap::IdentityMap(int64_t capacity, std::optional<std::filesystem::path> storageURL)
    : m_capacity(std::max<int64_t>(capacity, 0))
    , m_storageURL(std::move(storageURL))
{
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
    if (!m_storageURL)
        return;
    const auto bytes = files::readWhole(*m_storageURL);
    if (!bytes)
        return;
    const auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return;
    const auto stored = json.find("slots");
    if (stored == json.end() || !stored->is_array())
        return;
    // The file is taken whole or not at all: one element of another type means it was not written by us.
    if (!std::ranges::all_of(
            *stored, [](const auto& element) { return element.is_null() || element.is_string(); }))
        return;
    for (const auto& element : *stored) {
        if (static_cast<int64_t>(m_slots.size()) == m_capacity)
            break;
        std::optional<core::Uuid> id;
        if (element.is_string())
            id = core::parseUuid(element.template get_ref<const std::string&>());
        // A friend listed twice (a file edited by hand or a fault) keeps the earlier slot only: two cards of
        // one friend would show the same head twice and the slot could never be given to anyone else.
        if (id
            && std::ranges::find_if(m_slots, [&](const auto& seat) { return seat == id; }) != m_slots.end())
            id = std::nullopt;
        m_slots.push_back(id);
    }
}

void IdentityMap::save() const
{
    if (!m_storageURL || m_persistenceOff)
        return;
    auto slots = nlohmann::json::array();
    for (const auto& slot : m_slots)
        slots.push_back(slot ? nlohmann::json(core::uppercaseString(*slot)) : nlohmann::json(nullptr));
    const nlohmann::json stored { { "slots", std::move(slots) } };
    // A failed write keeps the new seats in memory; the next change tries again.
    (void)core::AtomicFile::write(*m_storageURL, stored.dump());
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
