// onboarding-sheet: draws the first-run window's steps at scale 2, one PNG per picture, into the
// directory given as the only argument (default out/onboarding): the welcome, the sign-in form empty,
// with an address and a typed password (bullets) and with a refused password, the preset grid with a
// look picked, the quick look editor, the name and handle typed and with a refused name, the first
// status with one picked, the finished head mid-wave, the invitation step waiting for its link, with
// a link just copied, and with no link coming. Each stands in a headless window of the view's size plus
// a margin, on a dark ground, on virtual time.

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/OnboardingButton.h"
#include "panels/OnboardingView.h"
#include "rig/PresetGridView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace {

using namespace vidar;

constexpr double kMargin = 20;
// A screen as tall as the test display's, for the look editor's height.
constexpr double kScreenHeight = 1080;

// Virtual time: the main queue's clock is the media clock of every animation.
struct Clock {
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    kit::AnimationEngine engine { clock };

    Clock()
    {
        core::MainQueue::setMain(&queue);
        kit::AnimationEngine::install(&engine);
    }
    ~Clock()
    {
        kit::AnimationEngine::install(nullptr);
        core::MainQueue::setMain(nullptr);
    }

    // Steps `seconds` at 24 frames a second, as the frame clock ticks the view, and the animations.
    void run(double seconds, OnboardingView& view)
    {
        const double dt = 1.0 / 24;
        for (double t = 0; t + dt / 2 < seconds; t += dt) {
            queue.advance(dt);
            view.advance(dt);
            engine.evaluate(clock.now());
            queue.drain();
        }
    }
};

// The view in a window of its size plus a margin, on a dark ground; the window follows the view.
struct Scene {
    std::unique_ptr<kit::HeadlessWindowHost> host;
    std::shared_ptr<OnboardingView> view = OnboardingView::create();

    Scene()
    {
        view->mainScreenVisibleHeight = [] { return std::optional<double>(kScreenHeight); };
        fit();
    }
    // A new window around the view at its current size.
    void fit()
    {
        const kit::Size size = view->frame().size;
        view->removeFromSuperview();
        host.reset();
        host = std::make_unique<kit::HeadlessWindowHost>(
            kit::Size { size.width + 2 * kMargin, size.height + 2 * kMargin });
        host->contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
        view->setFrameOrigin({ kMargin, kMargin });
        host->contentView().addSubview(view);
        kit::Transaction::flush();
    }
    void to(int step)
    {
        while (view->step() < step)
            view->goNext();
        if (host->contentView().frame().size.width != view->frame().size.width + 2 * kMargin
            || host->contentView().frame().size.height != view->frame().size.height + 2 * kMargin)
            fit();
    }
    kit::Point centre(const kit::View& subview) const
    {
        return subview.convertPointToView(subview.bounds().center(), nullptr);
    }
    void type(const kit::TextField& field, const std::string& text)
    {
        host->click(centre(field));
        host->typeText(text);
    }
    void press(const std::string& title)
    {
        if (auto button = view->button(title))
            host->click(centre(*button));
    }
};

bool write(const std::filesystem::path& path, Scene& scene)
{
    scene.host->settle();
    auto written = scene.host->renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "onboarding-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

using Stage = std::function<void(Scene&, Clock&)>;

bool picture(const std::filesystem::path& path, Clock& time, const Stage& stage)
{
    Scene scene;
    stage(scene, time);
    time.run(0.3, *scene.view);
    return write(path, scene);
}

void signInForm(Scene& scene)
{
    scene.view->authenticate
        = [](const std::string&, const std::string&, std::function<void(OnboardingView::AuthOutcome)>) {};
    scene.view->showLoginStep();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: onboarding-sheet [output-directory]\n");
        return 2;
    }
    std::filesystem::path directory = argc == 2 ? argv[1] : "out/onboarding";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "onboarding-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    int failures = 0;
    const auto check = [&](const char* name, const Stage& stage) {
        failures += picture(directory / name, time, stage) ? 0 : 1;
    };

    check("step0-welcome.png", [](Scene&, Clock&) {});
    check("step0-sign-in.png", [](Scene& scene, Clock&) { signInForm(scene); });
    check("step0-sign-in-typed.png", [](Scene& scene, Clock&) {
        signInForm(scene);
        scene.type(*scene.view->emailField(), "vika@example.com");
        scene.type(*scene.view->passwordField(), "correct horse");
        scene.press("Войти / Зарегистрироваться");
    });
    check("step0-sign-in-refused.png", [](Scene& scene, Clock&) {
        signInForm(scene);
        scene.type(*scene.view->emailField(), "vika@example.com");
        scene.type(*scene.view->passwordField(), "short");
        scene.type(*scene.view->joinCodeField(), "Mx7-Kp2");
        scene.press("Войти / Зарегистрироваться");
    });
    check("step1-presets.png", [](Scene& scene, Clock&) {
        scene.to(1);
        scene.view->presetGrid()->select(3);
    });
    check("step2-editor.png", [](Scene& scene, Clock& time) {
        scene.to(1);
        scene.view->presetGrid()->select(3);
        scene.to(2);
        time.run(1, *scene.view);
    });
    check("step3-identity.png", [](Scene& scene, Clock&) {
        scene.to(3);
        scene.type(*scene.view->nameField(), "Вика");
        scene.type(*scene.view->handleField(), "@vika");
    });
    check("step3-identity-refused.png", [](Scene& scene, Clock&) {
        scene.to(3);
        scene.type(*scene.view->nameField(), "Вика2");
        scene.type(*scene.view->handleField(), "vi");
        scene.press("Далее");
    });
    check("step4-status.png", [](Scene& scene, Clock&) {
        scene.to(4);
        scene.press("💼  Working");
        scene.type(*scene.view->customStatusField(), "пилю питч");
    });
    check("step5-hero.png", [](Scene& scene, Clock& time) {
        scene.to(1);
        scene.view->presetGrid()->select(3);
        scene.to(5);
        // Into the wave that starts at 0.45 s.
        time.run(0.9, *scene.view);
    });
    check("step6-friends-waiting.png", [](Scene& scene, Clock&) { scene.to(6); });
    check("step6-friends-copied.png", [](Scene& scene, Clock&) {
        scene.to(6);
        // Declined first: the choice rebuilds the step, and a rebuild starts with no notice.
        scene.press("нет");
        scene.view->showCreatedInvite("https://vidar.app/join/Mx7Kp2", "Mx7Kp2");
        scene.press("Скопировать ссылку");
    });
    check("step6-friends-no-link.png", [](Scene& scene, Clock&) {
        scene.view->onInviteByLink
            = [view = scene.view.get()] { view->showInviteFailed("Ссылка появится после входа"); };
        scene.to(6);
    });
    return failures == 0 ? 0 : 1;
}
