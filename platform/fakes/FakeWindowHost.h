#pragma once

#include "platform/Installed.h"
#include "platform/WindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A frame of the fake host: what the code under test asked of it.
struct CFakeFrame {
    FrameSpec spec;
    IFrameClient* client = nullptr;
    WindowHandle handle = nullptr;
    bool alive = true;
    bool captured = false;
    // Where the client area's origin lies on the screen.
    Point clientOrigin;
    Size grownBy;
    std::vector<Rect> invalidated;
    std::vector<Rect> updated;
};

// Frames held in memory. With a fake window system, every frame is also one of its
// top-level windows (so the window enabler sees it), and activating one reports to the
// frames as the Qt host does: the frame that loses the activation first. Without one,
// handles are only tokens. Tests deliver input through the frame's client, as a real
// frame would.
class CFakeWindowHost final : public IWindowHost {
public:
    explicit CFakeWindowHost(CFakeWindowSystem* windows = nullptr) : m_windows(windows) {
        if (m_windows) {
            m_windows->onActivate = [this](WindowHandle previous, WindowHandle next) {
                if (CFakeFrame* frame = Find(previous); frame && frame->alive && frame->client) {
                    frame->client->OnFrameActivate(false);
                }
                if (CFakeFrame* frame = Find(next); frame && frame->alive && frame->client) {
                    frame->client->OnFrameActivate(true);
                }
            };
        }
    }
    ~CFakeWindowHost() override {
        if (m_windows) {
            m_windows->onActivate = nullptr;
        }
    }
    CFakeWindowHost(const CFakeWindowHost&) = delete;
    CFakeWindowHost& operator=(const CFakeWindowHost&) = delete;

    // Frames fail to be created while this is set, or when their title is listed.
    bool failCreate = false;
    std::vector<std::string> failTitles;
    // The client area starts this far from the frame's top-left corner.
    Point clientOffset{4, 24};

    WindowHandle CreateFrame(const FrameSpec& spec, IFrameClient& client) override {
        if (failCreate || std::find(failTitles.begin(), failTitles.end(), spec.title) != failTitles.end()) {
            return nullptr;
        }
        auto frame = std::make_unique<CFakeFrame>();
        frame->spec = spec;
        frame->client = &client;
        frame->clientOrigin = {spec.position.x + clientOffset.x, spec.position.y + clientOffset.y};
        if (m_windows) {
            frame->handle = m_windows->AddTopLevel({spec.position.x, spec.position.y,
                                                    spec.position.x + spec.clientSize.cx + clientOffset.x,
                                                    spec.position.y + spec.clientSize.cy + clientOffset.y});
        } else {
            frame->handle = reinterpret_cast<WindowHandle>(frame.get());
        }
        created.push_back(spec.title);
        frames.push_back(std::move(frame));
        return frames.back()->handle;
    }
    void DestroyFrame(WindowHandle handle) override {
        CFakeFrame* frame = Find(handle);
        if (!frame || !frame->alive) {
            ++strayCalls;
            return;
        }
        IFrameClient* client = frame->client;
        frame->alive = false;
        frame->client = nullptr;
        destroyed.push_back(frame->spec.title);
        if (m_windows) {
            // The active frame says it lost the activation before it goes.
            if (m_windows->active == handle) {
                m_windows->active = nullptr;
                client->OnFrameActivate(false);
            }
            m_windows->Destroy(handle);
        }
    }
    void SetCapture(WindowHandle handle, bool on) override {
        if (CFakeFrame* frame = Live(handle)) {
            frame->captured = on;
        }
    }
    Point ClientToScreen(WindowHandle handle, Point point) const override {
        const CFakeFrame* frame = Live(handle);
        return frame ? Point{point.x + frame->clientOrigin.x, point.y + frame->clientOrigin.y} : point;
    }
    Point ScreenToClient(WindowHandle handle, Point point) const override {
        const CFakeFrame* frame = Live(handle);
        return frame ? Point{point.x - frame->clientOrigin.x, point.y - frame->clientOrigin.y} : point;
    }
    void Invalidate(WindowHandle handle, const Rect& rect) override {
        if (CFakeFrame* frame = Live(handle)) {
            frame->invalidated.push_back(rect);
        }
    }
    void Update(WindowHandle handle, const Rect& rect) override {
        if (CFakeFrame* frame = Live(handle)) {
            frame->updated.push_back(rect);
        }
    }
    void ResizeFrame(WindowHandle handle, Size delta) override {
        if (CFakeFrame* frame = Live(handle)) {
            frame->grownBy.cx += delta.cx;
            frame->grownBy.cy += delta.cy;
        }
    }
    Point GetNormalTopLeft(WindowHandle handle) const override {
        const CFakeFrame* frame = Live(handle);
        return frame ? Point{frame->clientOrigin.x - clientOffset.x, frame->clientOrigin.y - clientOffset.y}
                     : Point{};
    }

    // The live frame titled so, or null.
    CFakeFrame* FindLive(const std::string& title) const {
        for (const auto& frame : frames) {
            if (frame->alive && frame->spec.title == title) {
                return frame.get();
            }
        }
        return nullptr;
    }
    // Moves a live frame as the user would drag it.
    void MoveFrame(CFakeFrame& frame, Point topLeft) {
        frame.clientOrigin = {topLeft.x + clientOffset.x, topLeft.y + clientOffset.y};
    }

    std::vector<std::unique_ptr<CFakeFrame>> frames;
    std::vector<std::string> created;
    std::vector<std::string> destroyed;
    // Calls that named a frame already destroyed or never made.
    int strayCalls = 0;

private:
    // A handle of a destroyed window may come back for a new one: live frames first.
    CFakeFrame* Find(WindowHandle handle) const {
        CFakeFrame* dead = nullptr;
        for (const auto& frame : frames) {
            if (frame->handle == handle) {
                if (frame->alive) {
                    return frame.get();
                }
                dead = frame.get();
            }
        }
        return dead;
    }
    CFakeFrame* Live(WindowHandle handle) const {
        CFakeFrame* frame = Find(handle);
        if (!frame || !frame->alive) {
            ++const_cast<CFakeWindowHost*>(this)->strayCalls;
            return nullptr;
        }
        return frame;
    }

    CFakeWindowSystem* m_windows;
};

using CWindowHostScope = CInstallScope<IWindowHost>;

}  // namespace Platform
