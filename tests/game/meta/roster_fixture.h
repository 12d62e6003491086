// The roster page on a fresh engine with the generated pack and a recording host.
#pragma once

#include "game_fixture.h"

#include <string>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/kv_store.h>
#include <engine/label.h>
#include <engine/sprite.h>

#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "meta/RoleChoosePage.h"

class RosterFixture : public GameFixture {
protected:
    explicit RosterFixture(eng::Size frame = {960, 640}) : GameFixture(frame) {
        engine.files().addSearchPath("res");
        setHostActivity(&host);
    }
    ~RosterFixture() override { setHostActivity(nullptr); }

    // Builds the page from what the store holds and runs it for one frame.
    RoleChoosePage* open() {
        auto scene = RoleChoosePage::createRoleChooseScene();
        if (engine.director().runningScene())
            engine.director().replaceScene(scene);
        else
            engine.director().runWithScene(scene);
        engine.stepFrame();
        return static_cast<RoleChoosePage*>(scene->children()[0].get());
    }
    void unlockInStore(int hero) {
        engine.store().setBool("isRole" + std::to_string(hero) + "_unlock", true);
    }
    static eng::Vec2 centre(const eng::Node* n) {
        return n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2});
    }
    void tap(const eng::Node* n) { tapAt(centre(n)); }
    float W() const { return roleUiVisibleSize.width; }
    float H() const { return roleUiVisibleSize.height; }
    // A whole carousel move is about 1.2 s; this leaves room to spare.
    void finishMove() { engine.runFrames(60); }

    RecordingHost host;
};
