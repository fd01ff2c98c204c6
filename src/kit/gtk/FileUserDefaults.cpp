#include "kit/gtk/FileUserDefaults.h"

#include "core/AtomicFile.h"
#include "core/StoredJson.h"

#include <cstdlib>

namespace kit {

std::filesystem::path FileUserDefaults::standardPath()
{
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::filesystem::path(home) / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return base / "Vidar" / "defaults.json";
}

namespace {

// A key of the file as a log line may show it: quoted, escaped, and cut when long.
std::string quotedKey(const std::string& key)
{
    constexpr size_t kShown = 60;
    const std::string quoted
        = nlohmann::json(key).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return quoted.size() <= kShown ? quoted : quoted.substr(0, kShown) + "…";
}

} // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path file, core::LogSink log)
    : m_file(std::move(file))
    , m_log(std::move(log))
{
    core::AtomicFile::removeStaleTemporaries(m_file);
    auto bytes = core::AtomicFile::read(m_file);
    if (!bytes) {
        if (bytes.error() != std::errc::no_such_file_or_directory)
            m_log("[defaults] файл " + m_file.string() + " не читается (" + bytes.error().message()
                + "), настройки начнутся с чистого листа");
        return;
    }
    using Shape = core::StoredJson::Shape;
    auto document = core::StoredJson::read(*bytes);
    auto damage = document.damage;
    damage.tooDeep = false;
    if (document.shape != Shape::object || damage != core::StoredJson::Damage {}) {
        m_log("[defaults] файл " + m_file.string() + " не читается, настройки начнутся с чистого листа");
        return;
    }
    bool dropped = false;
    for (auto& part : document.parts) {
        if (part.value) {
            m_values[part.key] = std::move(*part.value);
            continue;
        }
        // No value of ours nests; writing back a deep one would recurse once per level.
        m_log("[defaults] значение " + quotedKey(part.key) + " в " + m_file.string() + " вложено глубже "
            + std::to_string(core::StoredJson::kMaxDepth) + " уровней: отброшено");
        dropped = true;
    }
    // The file is written without it, so that it is not met again at every launch.
    if (dropped)
        changed();
}

FileUserDefaults::~FileUserDefaults()
{
    synchronize();
}

std::optional<std::string> FileUserDefaults::string(std::string_view key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void FileUserDefaults::setString(std::string_view key, std::string_view value)
{
    auto it = m_values.find(key);
    if (it != m_values.end() && it->is_string() && it->get_ref<const std::string&>() == value)
        return;
    m_values[std::string(key)] = std::string(value);
    changed();
}

void FileUserDefaults::removeObject(std::string_view key)
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return;
    m_values.erase(it);
    changed();
}

void FileUserDefaults::changed()
{
    m_dirty = true;
    m_write.schedule();
}

void FileUserDefaults::synchronize()
{
    m_write.cancel();
    if (!m_dirty)
        return;
    m_dirty = false;
    save();
}

void FileUserDefaults::save() const
{
    // Replacement characters instead of an exception for a value that is not valid UTF-8.
    const std::string bytes = m_values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    // The store holds nothing secret, so it gets the usual mode.
    if (!error) {
        if (auto written = core::AtomicFile::write(m_file, bytes, std::filesystem::perms(0644)); !written)
            error = written.error();
    }
    if (error)
        m_log("[defaults] не удалось сохранить " + m_file.string() + ": " + error.message());
}

} // namespace kit
