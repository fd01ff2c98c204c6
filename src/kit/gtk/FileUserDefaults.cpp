#include "kit/gtk/FileUserDefaults.h"

#include "core/AtomicFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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

FileUserDefaults::FileUserDefaults(std::filesystem::path file, core::LogSink log)
    : m_file(std::move(file))
    , m_log(std::move(log))
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_object())
        m_values = std::move(parsed);
    else
        m_log("[defaults] файл " + m_file.string() + " не читается, настройки начнутся с чистого листа");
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
