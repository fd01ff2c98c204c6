// kit-window-demo [screenshot.png]
//
// Opens a borderless panel in the middle of the main screen holding a window of views: a title label,
// a text field being edited with Russian text, and the kit sample's contact sheet of layers below them.
// It waits until the panel has been drawn, watches one idle second (an unchanged window must not be
// drawn again), writes a screenshot of the whole X display to the given file (kit-window-demo.png by
// default) and quits. Needs DISPLAY; under Xvfb no compositor runs, so the panel shows its opaque
// fallback colour wherever the views leave it bare.

#include "ContactSheet.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

using kit::Color;
using kit::Font;
using kit::FontWeight;
using kit::Rect;

constexpr double kMargin = 20;
constexpr double kHeader = 96;
const kit::Size kWindowSize { sample::kSheetSize.width + 2 * kMargin,
    sample::kSheetSize.height + kHeader + 2 * kMargin };

// The views: a header with a title, a caption and a field, and the contact sheet beneath.
std::shared_ptr<kit::TextField> build(kit::View& content)
{
    content.layer()->setBackgroundColor(Color::fromRGB255(20, 20, 25));

    const double top = kWindowSize.height - kMargin;
    auto title = kit::Label::create("Видар · окно из видов kit");
    title->setFont(Font::rounded(22, FontWeight::bold));
    title->setTextColor(Color::white(0.95));
    title->setFrame({ kMargin, top - 30, 520, 30 });
    content.addSubview(title);

    auto caption = kit::Label::create("подпись, поле ввода и слои, нарисованные в окне X11");
    caption->setFont(Font::rounded(13, FontWeight::medium));
    caption->setTextColor(Color::white(0.6));
    caption->setFrame({ kMargin, top - 54, 520, 20 });
    content.addSubview(caption);

    auto fieldBox = kit::View::create({ kMargin, top - 92, 420, 30 });
    fieldBox->layer()->setBackgroundColor(Color::white(0.08));
    fieldBox->layer()->setCornerRadius(9);
    fieldBox->layer()->setBorderColor(Color::white(0.16));
    fieldBox->layer()->setBorderWidth(1);
    content.addSubview(fieldBox);
    auto field = kit::TextField::create({ 10, 6, 400, 18 });
    field->setFont(Font::system(13));
    field->setTextColor(Color::white(0.92));
    field->setPlaceholder("своя реплика…");
    fieldBox->addSubview(field);

    auto sheetView
        = kit::View::create({ kMargin, kMargin, sample::kSheetSize.width, sample::kSheetSize.height });
    auto sheet = sample::makeContactSheet();
    sheet->setAnchorPoint({ 0, 0 });
    sheet->setPosition({ 0, 0 });
    sheetView->layer()->addSublayer(sheet);
    sheetView->layer()->setCornerRadius(12);
    sheetView->layer()->setMasksToBounds(true);
    content.addSubview(sheetView);
    return field;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2) {
        std::fprintf(stderr, "usage: kit-window-demo [screenshot.png]\n");
        return 2;
    }
    const std::filesystem::path output = argc == 2 ? argv[1] : "kit-window-demo.png";
    if (output.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) {
            std::fprintf(stderr, "[demo] %s: %s\n", output.parent_path().c_str(), error.message().c_str());
            return 1;
        }
    }

    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    auto& desktop = **opened;
    desktop.installAsCurrent();
    const auto screen = desktop.screens().mainScreen();
    if (!screen) {
        std::fprintf(stderr, "[demo] нет ни одного экрана\n");
        return 1;
    }

    const Rect visible = screen->visibleFrame;
    auto owned = std::make_unique<kit::GtkPanel>(desktop,
        Rect { visible.midX() - kWindowSize.width / 2, visible.midY() - kWindowSize.height / 2,
            kWindowSize.width, kWindowSize.height });
    kit::GtkPanel& panel = *owned;
    panel.setOpaqueFallbackColor(Color::fromHex(0x2B3A4A));
    auto window = kit::Window::create(std::move(owned));
    auto field = build(*window->contentView());
    panel.orderFront();

    // Drawn, and the server has caught up with the drawing.
    queue.runUntil([&] { return panel.renderCount() > 0 && panel.isOnScreen(); }, 10.0);
    if (panel.renderCount() == 0) {
        std::fprintf(stderr, "[demo] окно так и не было нарисовано\n");
        return 1;
    }

    // Editing: the field takes the keyboard focus, its text selected as when the focus moves to it.
    field->setText("привет, полка! ☕️");
    window->makeFirstResponder(field.get());
    queue.runUntil([&] { return window->isKey(); }, 2.0);
    queue.runUntil([] { return false; }, 0.3);
    desktop.sync();

    const uint64_t before = panel.renderCount();
    queue.runUntil([] { return false; }, 1.0);
    desktop.sync();
    std::printf("[demo] отрисовок окна: %llu, из них за секунду без изменений: %llu\n",
        static_cast<unsigned long long>(panel.renderCount()),
        static_cast<unsigned long long>(panel.renderCount() - before));

    auto shot = kit::captureScreen(desktop.xdisplay());
    if (!shot) {
        std::fprintf(stderr, "%s\n", shot.error().c_str());
        return 1;
    }
    if (auto written = kit::writePNG(*shot, output); !written) {
        std::fprintf(stderr, "[demo] %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("[demo] снимок экрана: %s (%dx%d)\n", output.c_str(), shot->width(), shot->height());
    window.reset();
    core::MainQueue::setMain(nullptr);
    return 0;
}
