#pragma once

#include "cards/TimeBadge.h"
#include "model/HistoryLog.h"
#include "shelf/ShelfSceneView.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace test {

// Sets an environment variable for the life of a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A shelf scene on virtual time, with the relative-time clock under the test's control and no head
// style or vector-animation mode from the environment.
class ShelfSceneTest : public AnimationTimeTest {
protected:
    ShelfSceneTest()
    {
        m_previousNow = vidar::TimeBadge::nowProvider();
        vidar::TimeBadge::setNowProvider([this] { return date; });
    }
    ~ShelfSceneTest() override { vidar::TimeBadge::setNowProvider(m_previousNow); }

    std::shared_ptr<vidar::ShelfSceneView> makeScene(int64_t cardCount = 5, vidar::AppSettings settings = {},
        std::optional<vidar::OwnerProfileData> profile = std::nullopt, bool dnd = false)
    {
        return vidar::ShelfSceneView::create(cardCount, nullptr, vidar::OwnerAppearance::default_(), "Вика",
            "vika", {}, std::nullopt, std::nullopt, dnd, settings, true, std::move(profile));
    }

    vidar::Date date { 800'000'000 };
    ScopedEnv rive { "VIDAR_RIVE", nullptr };
    ScopedEnv style { "VIDAR_STYLE", nullptr };

private:
    vidar::DateSource m_previousNow;
};

} // namespace test
