/*
 * Taps through the two panels of CareUserPage, one for rating with stars and one offering an
 * advert, and checks the layout, the pictures and the calls that reach the host. The fixture puts
 * the page in a running scene with a RecordingHost registered, and each test then opens the panel
 * it needs. Taps travel as touches at world positions, so a button has to be laid out and in the
 * scene to be hit. The button members point into the panel opened last and must be read again
 * after each new one.
 */
#include "game_fixture.h"

#include <engine/button.h>
#include <engine/director.h>
#include <engine/sprite.h>

#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "meta/CareUserPage.h"

namespace {

class CareUserPageTest : public GameFixture {
protected:
    CareUserPageTest() {
        engine.files().addSearchPath("res");
        setHostActivity(&host);
        auto scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        page = CareUserPage::create();
        scene->addChild(page, 888888);
    }
    // The host is a member and is destroyed after this body, so it is unregistered while it still
    // exists.
    ~CareUserPageTest() override { setHostActivity(nullptr); }
    // A button's position is relative to its panel, so the middle of its own area is converted to
    // world space before the touch is sent.
    void tap(const eng::Node* n) {
        tapAt(n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2}));
    }
    // The pictures come in star order, so a rating of 2 reads as two filled stars followed by
    // three empty ones.
    std::vector<std::string> starPictures() const {
        std::vector<std::string> out;
        for (eng::Button* b :
             {page->btn_star_1, page->btn_star_2, page->btn_star_3, page->btn_star_4, page->btn_star_5})
            out.push_back(b->imageName());
        return out;
    }

    RecordingHost host;
    std::shared_ptr<CareUserPage> page;
};

const std::string E = "user_ui/star_bg.png", F = "user_ui/star.png";

TEST_F(CareUserPageTest, RatingPanelStartsEmptyAndIsLaidOutOnItsBackground) {
    page->initCareUserPage();
    EXPECT_EQ(page->starNumber, 0);
    EXPECT_EQ(starPictures(), (std::vector<std::string>{E, E, E, E, E}));
    ASSERT_NE(page->suggestBg, nullptr);
    EXPECT_EQ(page->suggestBg->position(), (eng::Vec2{480, 320}));
    EXPECT_EQ(careUserPageVisibleSize, (eng::Size{960, 640}));
    const eng::Size S = page->suggestBg->contentSize();
    const float xs[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
    eng::Button* stars[] = {page->btn_star_1, page->btn_star_2, page->btn_star_3, page->btn_star_4,
                            page->btn_star_5};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(stars[k]->parent(), page->suggestBg);
        EXPECT_EQ(stars[k]->position(), (eng::Vec2{xs[k] * S.width, 0.5f * S.height}));
    }
    const eng::Size ok = page->btn_ok->contentSize(), no = page->btn_no->contentSize();
    // The two buttons mirror each other around the middle of the panel. If both are 100 wide, they
    // sit 60 to either side of it.
    EXPECT_EQ(page->btn_ok->position(), (eng::Vec2{0.5f * S.width + 0.6f * ok.width, ok.height}));
    EXPECT_EQ(page->btn_no->position(), (eng::Vec2{0.5f * S.width - 0.6f * no.width, no.height}));
    // A picture that failed to load could have zero size, and the position checks above would then
    // hold without proving anything.
    EXPECT_GT(ok.width, 0);
    EXPECT_TRUE(engine.files().missing().empty());
}

// A later tap can lower the rating as well as raise it: 3 then 2 ends at 2, with star 3 shown
// empty again.
TEST_F(CareUserPageTest, TheLastStarTappedSetsTheRating) {
    struct Case {
        std::vector<int> taps;
        int rating;
    };
    const Case cases[] = {{{3, 2}, 2}, {{1}, 1}, {{5}, 5}, {{2, 5, 4}, 4}};
    for (const Case& c : cases) {
        // Removes the previous case's panel first, so the taps can only land on the new one.
        page->removeAllChildren();
        page->initCareUserPage();
        eng::Button* stars[] = {page->btn_star_1, page->btn_star_2, page->btn_star_3, page->btn_star_4,
                                page->btn_star_5};
        for (int k : c.taps)
            tap(stars[k - 1]);
        EXPECT_EQ(page->starNumber, c.rating);
        // Stars fill from the left up to the rating: 4 gives four filled pictures and one empty.
        std::vector<std::string> expected(5, E);
        for (int k = 0; k < c.rating; ++k)
            expected[static_cast<std::size_t>(k)] = F;
        EXPECT_EQ(starPictures(), expected);
    }
}

// Five stars lead to one host call and an empty page. Three stars make no host call and show a
// thank-you picture that fades and removes itself.
TEST_F(CareUserPageTest, DefaultOkRatesInTheStoreOnlyForFiveStars) {
    struct Case {
        int star;
        bool store;
    };
    for (const Case c : {Case{5, true}, Case{3, false}}) {
        SCOPED_TRACE(c.star);
        // The recorded calls carry over between cases, so they are dropped before the count.
        host.clear();
        page->removeAllChildren();
        page->initCareUserPage();
        eng::Button* stars[] = {page->btn_star_1, page->btn_star_2, page->btn_star_3, page->btn_star_4,
                                page->btn_star_5};
        tap(stars[c.star - 1]);
        tap(page->btn_ok);
        EXPECT_EQ(page->suggestBg, nullptr);
        EXPECT_EQ(host.callNames().size(), c.store ? 1u : 0u);
        if (c.store) {
            EXPECT_EQ(page->childCount(), 0u);
            EXPECT_EQ(host.callNames()[0], "custermCareJni");
            continue;
        }
        ASSERT_EQ(page->childCount(), 1u);
        auto* done = dynamic_cast<eng::Sprite*>(page->children()[0].get());
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->shownName(), "user_ui/suggest_done.png");
        EXPECT_EQ(done->position(), (eng::Vec2{480, 320}));
        // The fade was first stepped in the tap's frame and lasts 80 frames.
        engine.runFrames(78);
        EXPECT_EQ(page->childCount(), 1u);
        engine.stepFrame();
        EXPECT_EQ(page->childCount(), 0u);
    }
}

TEST_F(CareUserPageTest, DefaultNoOnlyRemovesThePanel) {
    page->initCareUserPage();
    tap(page->btn_no);
    EXPECT_EQ(page->suggestBg, nullptr);
    EXPECT_EQ(page->childCount(), 0u);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(CareUserPageTest, WatchPanelAsksForTheAdvertAndItsCloseHasNoHandlerOfItsOwn) {
    page->Add_Watch_Tips();
    ASSERT_NE(page->watchTipBg, nullptr);
    const eng::Size S = page->watchTipBg->contentSize(), c = page->btn_close_tip->contentSize();
    EXPECT_EQ(page->btn_close_tip->position(),
              (eng::Vec2{S.width - 0.6f * c.width, S.height - 0.6f * c.height}));
    // This panel uses the same btn_ok member as the rating panel, but centres it because there is
    // no second button beside it.
    EXPECT_EQ(page->btn_ok->position(), (eng::Vec2{0.5f * S.width, page->btn_ok->contentSize().height}));
    tap(page->btn_close_tip);
    // The close tap leaves the panel up, so the ok button is still there for the next tap.
    EXPECT_NE(page->watchTipBg, nullptr);
    tap(page->btn_ok);
    EXPECT_EQ(page->watchTipBg, nullptr);
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"showRewardAdsGameJni"});
    EXPECT_TRUE(engine.files().missing().empty());
}

} // namespace
