#pragma once

#include "Editor/domain/model/Model.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "audio/Preview.h"
#include "framework/views/PimButtons.h"

#include <cstdint>
#include <string>

// The editor's momentary buttons: the drawing order of bitmap and label, and
// expressions whose results go to the button's value at the press and release.
class AButton : public CPimUnlatchButton {
public:
    const std::string& GetTypeName() const override;
    // + "isFrontLabel", "pressValue", "releaseValue".
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void OnPressed(const CPimMouseInfo& mouse) override;
    void OnReleased(const CPimMouseInfo& mouse) override;

    virtual void DrawButton(const CDrawInfo& drawInfo, const CPimRect& rect);
    virtual void DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state);
    virtual void DrawLabel(const CDrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);

    const std::string& GetPressValue() const { return m_pressValue; }
    bool IsReleasing() const { return m_releasing; }

protected:
    // The state a paint shows: the displayed one, unless a button shows another
    // look while it is disabled or plays another part.
    virtual std::int32_t GetDrawState() const { return GetState(); }
    std::int32_t ClampState(std::int32_t state) const;

private:
    void WriteResult(const std::string& expression);

    bool m_isFrontLabel = true;
    std::string m_pressValue;
    std::string m_releaseValue;
    bool m_releasing = false;
};

// A button whose skin can be cut down to "omitSize": the four corners of the
// bitmap's state meet in the smaller size.
class CRectButton : public AButton {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void DrawButton(const CDrawInfo& drawInfo, const CPimRect& rect) override;
    void DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) override;

    CPimSize GetOmitSize() const { return m_omitSize; }
    const CBitmapOperator& GetBitmapOperator() const { return m_bitmapOperator; }

private:
    bool IsCut() const { return m_omitSize.cx != 0 || m_omitSize.cy != 0; }

    CPimSize m_omitSize{0, 0};
    CBitmapOperator m_bitmapOperator;
};

// A round button: only the circle in the middle of its rectangle reacts, or with
// "halfMode" 1 or 2 only its upper or lower half.
class CCircleButton : public AButton {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    void DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) override;
    void DrawLabel(const CDrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) override;

    std::int32_t GetHalfMode() const { return m_halfMode; }
    bool IsLeftHalfWhilePressed() const { return m_leftHalfWhilePressed; }

private:
    std::int32_t m_halfMode = 0;
    bool m_leftHalfWhilePressed = false;
};

// Runs the domain's named action of its "function" at a release inside.
class CCommandButton : public CRectButton {
public:
    const std::string& GetTypeName() const override;
    void OnReleased(const CPimMouseInfo& mouse) override;
};

// Connects or disconnects the device; its label follows the connection.
class CConnectButton : public CRectButton, public IModelEventListener {
public:
    CConnectButton();
    ~CConnectButton() override;
    const std::string& GetTypeName() const override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    std::string GetLabel() const override;
    bool OnModelEvent(const CModelEvent& event, int a, int b) override;
};

// Opens a write panel; it does not react while no device is connected.
class CWriteButton : public CRectButton, public IModelEventListener {
public:
    CWriteButton();
    ~CWriteButton() override;
    const std::string& GetTypeName() const override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    bool IsEnabled() const override;
    bool OnModelEvent(const CModelEvent& event, int a, int b) override;

protected:
    std::int32_t GetDrawState() const override;
};

// Starts or stops the pattern or arrangement preview. Play and stop buttons share
// one bitmap: states 0 and 1 play, 2 and 3 stop.
class CPlayButton : public CRectButton, public CPreview::IListener {
public:
    const std::string& GetTypeName() const override;
    bool Create(CPimPanel* parent) override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    void OnPreviewState(int state) override;

    bool IsStopButton() const { return m_isStopButton; }

protected:
    std::int32_t GetDrawState() const override;

private:
    bool m_isStopButton = false;
};

// What the green and red buttons do: "PlayPattern", "StopPattern", "PlayArrange" or
// "StopArrange"; any other name does nothing.
void RunPlayFunction(const std::string& function);
