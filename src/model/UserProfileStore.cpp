#include "model/UserProfileStore.h"

#include "core/DataFolder.h"
#include "core/StoredJson.h"

#include <nlohmann/json.hpp>

namespace vidar {

namespace {

// Whether every key of the object is one of the appearance's own: only then is it the older form of the
// file, which held the look alone. Anything else without an appearance is a profile that lacks its look.
bool holdsOnlyAppearanceKeys(const nlohmann::json& object)
{
    static const nlohmann::json appearanceKeys = OwnerAppearance::default_().toJson();
    for (const auto& [key, value] : object.items()) {
        if (!appearanceKeys.contains(key))
            return false;
    }
    return true;
}

} // namespace

UserProfileStore::UserProfileStore(std::optional<std::filesystem::path> storageURL, core::LogSink log)
    : m_storageURL(std::move(storageURL))
    , m_log(std::move(log))
{
    load();
}

std::optional<std::filesystem::path> UserProfileStore::defaultStorageURL()
{
    return programDataFile("profile.json");
}

void UserProfileStore::load()
{
    if (!m_storageURL)
        return;
    m_file.emplace(*m_storageURL, "[profile]", m_log);
    constexpr std::string_view kDefaultProfile = "профиль по умолчанию";
    const auto opened = m_file->open(kDefaultProfile);
    if (opened.found != core::StoredFile::Found::read) {
        m_source = opened.found == core::StoredFile::Found::missing ? Source::noFile : Source::unreadableFile;
        return;
    }
    using Shape = core::StoredJson::Shape;
    const auto document = core::StoredJson::read(opened.contents);
    bool read = false;
    bool withoutLook = false;
    if (document.shape == Shape::object) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& part : document.parts) {
            if (part.value)
                object[part.key] = *part.value;
        }
        const bool olderForm
            = !object.contains("appearance") && !object.empty() && holdsOnlyAppearanceKeys(object);
        if (olderForm) {
            if (auto look = OwnerAppearance::fromJson(object)) {
                m_data.appearance = std::move(*look);
                read = true;
            }
        } else {
            // A profile without its look is still the owner's name, handle and tags: only the look
            // takes its default, as any other missing key does.
            withoutLook = !object.contains("appearance");
            if (withoutLook)
                object["appearance"] = nlohmann::json::object();
            if (auto profile = OwnerProfileData::fromJson(object)) {
                m_data = std::move(*profile);
                read = true;
            }
        }
    }
    m_source = !read ? Source::unreadableFile : withoutLook ? Source::fileWithoutLook : Source::file;
    // Any object reads as a profile, as far as its keys go: only a file that is not one whole object
    // is set aside.
    if (document.damaged(Shape::object)) {
        m_file->setAside(opened.contents, document.describe(Shape::object),
            read ? "прочитано, что уцелело" : kDefaultProfile);
    }
}

bool UserProfileStore::write()
{
    if (!m_file)
        return true;
    // Names and texts are typed by people; a stray invalid byte must not stop the save.
    const auto text = m_data.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return m_file->write(text);
}

bool UserProfileStore::save(const OwnerAppearance& appearance)
{
    m_data.appearance = appearance;
    return write();
}

bool UserProfileStore::saveTagline(std::optional<std::string> tagline)
{
    m_data.tagline = std::move(tagline);
    return write();
}

bool UserProfileStore::saveStatus(std::optional<std::string> status)
{
    m_data.status = std::move(status);
    return write();
}

bool UserProfileStore::saveNowStatus(std::optional<OwnerNowStatus> nowStatus)
{
    m_data.nowStatus = std::move(nowStatus);
    m_data.nowMigrated = true;
    return write();
}

bool UserProfileStore::saveSettings(const AppSettings& settings)
{
    m_data.settings = settings;
    return write();
}

bool UserProfileStore::saveProfile(OwnerProfileData profile)
{
    m_data = std::move(profile);
    return write();
}

} // namespace vidar
