/*
 * Builds the title page and answers its buttons. The visible size is measured first, and every
 * position is then a fraction of it. Start leaves for the roster, options opens over the page, and
 * the exit button ends the game at once, while the back key goes through a question panel whose
 * QUIT shares the exit button's handler. Each button handler acts only on the Ended phase, so one
 * press gives one action.
 */
#include "app/FirstPage.h"

#include <engine/audio.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/kv_store.h>
#include <engine/label.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>

#include "app/SceneFlow.h"
#include "meta/OptionsPage.h"

// Shared by the layout methods below and refreshed on each init, so they hold nothing useful until
// a page has been initialised.
eng::Size firstUiVisibleSize;
eng::Vec2 firstUiorigin;

std::shared_ptr<eng::Scene> FirstPage::createFirstPageScene() {
    auto scene = std::make_shared<eng::Scene>();
    auto layer = std::make_shared<FirstPage>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

bool FirstPage::init() {
    // Must come before initFirstPage, which reads the size for every position.
    firstUiVisibleSize = eng::director().visibleSize();
    firstUiorigin = eng::director().visibleOrigin();
    initFirstPage();
    return true;
}

void FirstPage::initFirstPage() {
    const float W = firstUiVisibleSize.width;
    const float H = firstUiVisibleSize.height;

    auto background = eng::Sprite::create("firstbg.jpg");
    background->setPosition(0.5f * W, 0.5f * H);
    addChild(background, 0);

    auto start = eng::Button::create("btn_first.png");
    start->setPosition(0.5f * W, 0.1f * H);
    start->setTouchHandler(
        [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnStartCallback(s, p, b); }, start.get());
    addChild(start, 0);

    auto exitButton = eng::Button::create("close.png");
    exitButton->setPosition(0.9f * W, 0.9f * H);
    exitButton->setScale(1.2f);
    exitButton->setTouchHandler(
        [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnExitCallback(s, p, b); },
        exitButton.get());
    addChild(exitButton, 0);
    // The focus scope is tied to this page, and so is the captured pointer. Back does not quit
    // directly but raises the question panel, which then adds a scope of its own.
    eng::menuFocus().addScope(*this, {.first = start, .onBack = [this] { askToQuit(); }});

    // Bottom right, clear of START below the middle and of the exit button above.
    auto options = eng::Button::create("options/btn_options.png");
    options->setPosition(0.92f * W, 0.1f * H);
    options->setTouchHandler(
        [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnOptionsCallback(s, p, b); },
        options.get());
    addChild(options, 0);

    const std::string problem = eng::store().saveProblem();
    // The button's left edge is read here, after its position and scale are set, so the notice
    // gets the final limit.
    if (!problem.empty()) addSaveNotice(problem, exitButton->boundingBox().minX());
}

void FirstPage::addSaveNotice(const std::string& problem, float rightLimit) {
    const float W = firstUiVisibleSize.width;
    const float H = firstUiVisibleSize.height;
    const float margin = 0.02f * W;
    auto notice = eng::Label::createWithTTF("Progress will not be saved: " + problem, "font/Impact.ttf", 20);
    notice->setAlignment(eng::TextAlign::Left);
    // Anchored at its top left corner, so shrinking the text below leaves that corner in place and
    // pulls in the right end.
    notice->setAnchor({0, 1});
    notice->setPosition(margin, H - margin);
    notice->setTextColor({255, 214, 90});
    notice->enableOutline({40, 20, 0}, 2);
    // A long path would otherwise run under the exit button.
    const float room = rightLimit - 2 * margin;
    const float width = notice->contentSize().width;
    if (width > room && width > 0) notice->setScale(room / width);
    addChild(notice, 0);
}

void FirstPage::btnStartCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    // The title's click plays whatever the sound setting says.
    eng::audio().playEffect("sound/start_click.mp3", false, 1.0f, 0.0f, 1.0f);
    eng::audio().stopBackgroundMusic(false);
    SceneFlow::goToRoleChoose(eng::Transition{eng::TransitionKind::RadialClockwise, 1.0});
}

void FirstPage::btnOptionsCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    OptionsPage::open();
}

void FirstPage::askToQuit() {
    // The panel's name serves as the open flag: it is found while the panel is a child and gone
    // once STAY removes it, so the question can be asked again.
    if (childByName("quitConfirm")) return;
    const float W = firstUiVisibleSize.width;
    const float H = firstUiVisibleSize.height;
    auto panel = eng::Sprite::create("quit_confirm_bg.png");
    panel->setName("quitConfirm");
    panel->setPosition(0.5f * W, 0.5f * H);
    // Takes every touch, so the page below cannot be played around the question.
    auto blocker = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::OneByOne);
    blocker->swallow = true;
    blocker->onBegan = [](const eng::Touch&) { return true; };
    panel->addTouchListener(blocker);
    // Order 10 puts the panel over the page's other children, which are all added at 0.
    addChild(panel, 10);

    const eng::Size ps = panel->contentSize();
    auto choice = [&panel, ps](const char* title, float x) {
        auto b = eng::Button::create("btn_mission_bg.png");
        b->setTitleFontName("font/Impact.ttf");
        b->setTitleFontSize(32);
        b->setTitleText(title);
        b->setPosition(x * ps.width, 0.25f * ps.height);
        panel->addChild(b);
        return b;
    };
    auto quit = choice("QUIT", 0.27f);
    quit->setTouchHandler([this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnExitCallback(s, p, b); },
                          quit.get());
    auto stay = choice("STAY", 0.73f);
    // The handler belongs to a button inside the panel, so it takes a plain pointer; an owning one
    // would let panel and button keep each other alive.
    eng::Sprite* raw = panel.get();
    stay->setTouchHandler(
        [raw](eng::Node*, eng::TouchPhase p, eng::Node*) {
            if (p == eng::TouchPhase::Ended) raw->removeFromParent();
        },
        stay.get());
    // Staying is the safe answer: a second Escape, or Return at once, keeps the game.
    eng::menuFocus().addScope(*panel, {.first = stay, .back = stay});
}

void FirstPage::btnExitCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    eng::audio().stopBackgroundMusic(false);
    eng::director().end();
}
