/*
 * Builds the root panels from the script's definitions, then passes value changes, activation and
 * focus on to them. Create takes the definitions, expands each root recursively into panels and
 * controls with macros resolved, and calls Create on the finished root. Later changes come in as
 * one list, are cut into batches and go to each root panel in turn. The manager owns the root
 * panels; the focus, capture and active entries are plain pointers, which dying views clear
 * through Forget.
 */
#include "framework/views/PimViewManager.h"

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimPanel.h"

#include <algorithm>
#include <optional>

namespace {

// What GetInstance returns. The constructor and Create both set it, so the manager that did so
// last is the one the views reach.
CPimViewManager* g_published = nullptr;

// Panel types may hold child panels of their own type; a script that nests them
// without end would otherwise build until the stack is gone.
constexpr std::size_t kMaxPanelNesting = 64;

// Counts the updates running, however they end.
class CUpdateScope {
public:
    explicit CUpdateScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~CUpdateScope() { --m_depth; }
    CUpdateScope(const CUpdateScope&) = delete;
    CUpdateScope& operator=(const CUpdateScope&) = delete;

private:
    int& m_depth;
};

// "Control %s unknown tags. : name, name, \n"
void ReportLeftTags(const char* format, const std::string& name, const CPimTags& tags) {
    PimWriteErrorTo(PimGetViewErrorOutput(), format, name.c_str());
    for (const CPimTag& tag : tags) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "%s, ", tag.name.c_str());
    }
    PimWriteErrorTo(PimGetViewErrorOutput(), "\n");
}

}  // namespace

CPimViewManager::CPimViewManager() { Publish(this); }

CPimViewManager::~CPimViewManager() {
    // Must run while this manager is still published, because the views being destroyed reach
    // Forget through GetInstance.
    Destroy();
    // A manager published after this one stays in place.
    if (g_published == this) {
        g_published = nullptr;
    }
}

CPimViewManager* CPimViewManager::GetInstance() { return g_published; }

void CPimViewManager::Publish(CPimViewManager* manager) { g_published = manager; }

// Moves the definitions in and clears the source lists, since a moved-from list has no guaranteed
// content. The flag makes Create keep to these, even when they are empty, instead of asking the
// framework.
void CPimViewManager::TakeDefinitions(CPimScriptDefinitions& definitions) {
    m_panelTypes = std::move(definitions.panelTypes);
    definitions.panelTypes.clear();
    m_rootPanelDefinitions = std::move(definitions.rootPanels);
    definitions.rootPanels.clear();
    m_definitionsTaken = true;
}

bool CPimViewManager::Create(CPimBufferManager& buffers, CPimResourceManager& resources) {
    Publish(this);
    if (!m_definitionsTaken) {
        TakeDefinitions(PimGetFramework().GetScriptDefinitions());
    }
    return CreateRootPanels(buffers, resources);
}

// Stops at the first failure; the panels built so far, including the failed one, stay in the list
// until Destroy. After success the definitions are dropped while m_definitionsTaken stays set, so
// another Create without Destroy or TakeDefinitions builds nothing more.
bool CPimViewManager::CreateRootPanels(CPimBufferManager& buffers, CPimResourceManager& resources) {
    m_buffers = &buffers;
    m_resources = &resources;
    for (const CPimElementDefinition& definition : m_rootPanelDefinitions) {
        m_rootPanels.push_back(CPimPanelFactory::GetInstance().CreateRootPanel());
        CPimRootPanel& panel = *m_rootPanels.back();
        if (!BuildPanel(definition, panel)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert root panel definition %s to root panel.\n", definition.type.c_str());
            return false;
        }
        // Runs once the whole tree below the root has been read. With a null parent,
        // CPimView::Create adds no offset to the rectangle.
        if (!panel.Create(nullptr)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create root panel %s.\n", panel.GetName().c_str());
            return false;
        }
    }
    m_panelTypes.clear();
    m_rootPanelDefinitions.clear();
    return true;
}

bool CPimViewManager::BuildPanel(const CPimElementDefinition& element, CPimPanel& panel) {
    std::vector<std::string> building;
    return BuildPanel(element, panel, building);
}

// The element names a panel type and supplies the macro values; the type supplies the tags, child
// panels and controls. The size of building is the nesting depth. A false result ends the whole
// build, so the early returns need not pop their entry.
bool CPimViewManager::BuildPanel(const CPimElementDefinition& element, CPimPanel& panel,
                                 std::vector<std::string>& building) {
    const CPimTypeDefinition* found = m_panelTypes.Find(element.type);
    if (!found) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find panel definition %s.\n", element.type.c_str());
        return false;
    }
    // A type that contains itself gets 64 levels: the outermost call sees size 0, the 64th sees
    // 63, and the 65th sees 64 and fails.
    if (building.size() >= kMaxPanelNesting) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Panel definition %s nests too deeply.\n", element.type.c_str());
        return false;
    }
    // Macros are resolved in this copy, so the stored type can be used again by another element
    // with other values.
    CPimTypeDefinition type = *found;
    if (!PimResolveMacros(element.tags, type.tags)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to resolve macros %s.\n", element.type.c_str());
        return false;
    }
    CPimTags tags = type.tags;
    if (!panel.Read(tags)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert panel from element definitions %s.\n", type.type.c_str());
        return false;
    }
    // Read removes the tags it knows, so anything left, such as a misspelled name, fails the build
    // instead of being ignored.
    if (!tags.empty()) {
        ReportLeftTags("Panel %s unknown tags. : ", panel.GetName(), tags);
        return false;
    }
    building.push_back(element.type);
    for (const CPimElementDefinition& node : type.nodes) {
        CPimElementDefinition child = node;
        // The values come from the element, not from the type's own tags. The resolved child tags
        // then serve as the macro values for the child's own type in the recursive call, so a
        // value passes down one level at a time.
        if (!PimResolveMacros(element.tags, child.tags)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to resolve macros %s.\n", element.type.c_str());
            return false;
        }
        if (!m_panelTypes.Find(child.type)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find child panel type definition %s.\n", child.type.c_str());
            return false;
        }
        panel.AddChildPanel(CPimPanelFactory::GetInstance().CreateNodePanel());
        if (!BuildPanel(child, *panel.GetChildPanels().back(), building)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert child panel definition %s to child panel.\n", child.type.c_str());
            return false;
        }
    }
    // Only child panels recurse, so the controls below do not count towards the depth.
    building.pop_back();
    for (const CPimElementDefinition& leaf : type.leaves) {
        CPimElementDefinition child = leaf;
        if (!PimResolveMacros(element.tags, child.tags)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to resolve macros %s.\n", element.type.c_str());
            return false;
        }
        std::unique_ptr<CPimControl> created = CPimControlFactory::GetInstance().Create(child.type);
        if (!created) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create child control %s.\n", child.type.c_str());
            return false;
        }
        // Taken before the move, since created no longer holds the control afterwards while Read
        // still needs it.
        CPimControl& control = *created;
        panel.AddControl(std::move(created));
        CPimTags controlTags = child.tags;
        if (!control.Read(controlTags)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert child control from element definitions %s.\n", child.type.c_str());
            return false;
        }
        if (!controlTags.empty()) {
            ReportLeftTags("Control %s unknown tags. : ", control.GetName(), controlTags);
            return false;
        }
    }
    return true;
}

CPimRootPanel* CPimViewManager::FindRootPanel(std::string_view name) const {
    // When two roots share a name, the one built first is found.
    const auto found = std::find_if(m_rootPanels.begin(), m_rootPanels.end(),
                                    [name](const auto& panel) { return panel->GetName() == name; });
    return found == m_rootPanels.end() ? nullptr : found->get();
}

bool CPimViewManager::OpenRootPanel(std::string_view name) {
    CPimRootPanel* panel = FindRootPanel(name);
    if (!panel) {
        return false;
    }
    // Sends an empty batch to let the panel settle its open state, then judges the outcome. A
    // closed panel with an open condition of 0 counts as success; false means an unknown name, or
    // a panel still closed although its condition is not 0.
    panel->OnBuffersChanged(CPimChangedBuffers{});
    // A panel that should be open but has no window leaves the program without it.
    return panel->IsOpen() || panel->GetOpenConditionResult() == 0;
}

bool CPimViewManager::OnBuffersChanged(const CPimValueList& changed) {
    if (changed.empty()) {
        return false;
    }
    // The views work on their own copy: a commit while they update (a control that
    // commits when it opens, input pumped by the progress dialog) appends to the
    // buffer manager's list and clears it. The buffer manager's list is emptied now,
    // so such a commit sends and shows only what it changed itself.
    const CPimValueList values = changed;
    // Compared by address, so a list that belongs to some other caller is not cleared. The copy
    // above has to come first, because clearing empties the very list that changed refers to.
    if (m_buffers && &changed == &m_buffers->GetChangedValues()) {
        m_buffers->ClearChanged();
    }
    // A count rather than a flag: when a nested update ends, the outer one still keeps it above
    // zero.
    const CUpdateScope updating(m_updating);
    std::optional<CPimProgressScope> progress;
    // A single batch runs without progress. If the batch size were 100, 250 values would give 250
    // / 100 + 1 = 3 steps, for batches of 100, 100 and 50.
    if (values.size() > kBatchSize) {
        progress.emplace(m_progressBar, static_cast<std::int32_t>(values.size() / kBatchSize + 1), kProgressTextId);
    }
    bool any = false;
    for (std::size_t first = 0; first < values.size(); first += kBatchSize) {
        const std::size_t count = std::min(kBatchSize, values.size() - first);
        const CPimChangedBuffers batch(std::span<CPimValue* const>(values).subspan(first, count));
        // With |= each batch is delivered even after an earlier one reported a change; a
        // short-circuiting || would skip the rest.
        any |= OnBuffersChanged(batch);
        if (progress) {
            progress->Step();
        }
    }
    return any;
}

bool CPimViewManager::OnBuffersChanged(const CPimChangedBuffers& batch) {
    bool any = false;
    // Indexing, with the size read again each turn, still works if the list grows during an
    // update, where an iterator could become invalid.
    for (std::size_t i = 0; i < m_rootPanels.size(); ++i) {
        any |= m_rootPanels[i]->OnBuffersChanged(batch);
    }
    return any;
}

void CPimViewManager::OnRootPanelActivate(CPimRootPanel* panel, bool active) {
    if (active) {
        m_activePanel = panel;
        // A modal panel is there to be answered: its keys work at once, without a click
        // into it first, unless one of its views holds the focus already.
        if (panel && panel->IsModal() && !(m_focusView && m_focusView->GetRootPanel() == panel)) {
            // Without a control that takes the focus, the focus stays where it was.
            if (CPimControl* control = panel->FindFirstFocusTaker()) {
                control->SetFocus(true);
            }
        }
        return;
    }
    // If another panel has become active in the meantime, the entry already names that one and
    // must stay. The focus is dropped in both cases.
    if (m_activePanel == panel) {
        m_activePanel = nullptr;
    }
    KillFocus();
}

void CPimViewManager::KillFocus() {
    if (m_focusView) {
        // CPimView::SetFocus calls back into SetFocusView with null, so the pointer is not cleared
        // here.
        m_focusView->SetFocus(false);
    }
}

void CPimViewManager::DumpRootPanels(CPimTextOut& out) const {
    out.Indent(4);
    out.Write("<!-- root panels -->\n");
    for (const auto& panel : m_rootPanels) {
        panel->Dump(out);
    }
    // Takes back the indent added above, so that later output keeps its depth.
    out.Indent(-4);
}

void CPimViewManager::DumpViewNames(CPimTextOut& out) const {
    for (const auto& panel : m_rootPanels) {
        panel->DumpNames(out);
    }
}

bool CPimViewManager::FindControl(std::string_view path, CPimControl*& control) const {
    // The search stops at the first root panel that reports a match, so the order in which the
    // roots were built decides between equal paths.
    return std::any_of(m_rootPanels.begin(), m_rootPanels.end(),
                       [&](const auto& panel) { return panel->FindControl(path, control); });
}

bool CPimViewManager::FindPanel(std::string_view path, CPimPanel*& panel) const {
    return std::any_of(m_rootPanels.begin(), m_rootPanels.end(),
                       [&](const auto& root) { return root->FindPanel(path, panel); });
}

void CPimViewManager::Destroy() {
    m_panelTypes.clear();
    m_rootPanelDefinitions.clear();
    // Lets a later Create fetch the definitions from the framework again.
    m_definitionsTaken = false;
    // Panels going away forget themselves here as they go.
    std::vector<std::unique_ptr<CPimRootPanel>> panels = std::move(m_rootPanels);
    // The panels now belong to the local list, so a lookup made while they are being destroyed
    // finds no root panel instead of a half-destroyed one.
    m_rootPanels.clear();
    panels.clear();
    // Comes after the panels are gone, so that a pointer set during their destruction is cleared
    // as well.
    m_focusView = nullptr;
    m_activePanel = nullptr;
    m_captureView = nullptr;
    m_mover.Reset();
}

// Called from the CPimView destructor, when the derived parts of the view are already gone, so the
// pointer is only compared here and must not be used to call into the view.
void CPimViewManager::Forget(const CPimView* view) {
    if (m_focusView == view) {
        m_focusView = nullptr;
    }
    if (m_captureView == view) {
        m_captureView = nullptr;
    }
    if (m_activePanel == view) {
        m_activePanel = nullptr;
    }
    m_mover.Forget(view);
}

std::int32_t CPimViewManager::GetRootPanelCount() const { return static_cast<std::int32_t>(m_rootPanels.size()); }

std::string CPimViewManager::GetRootPanelName(std::int32_t index) const {
    // at throws std::out_of_range for a bad index. A negative one turns into a huge unsigned
    // number and is caught the same way; the other methods that take an index rely on this too.
    return m_rootPanels.at(static_cast<std::size_t>(index))->GetName();
}

bool CPimViewManager::IsRootPanelOpen(std::int32_t index) const {
    return m_rootPanels.at(static_cast<std::size_t>(index))->IsOpen();
}

void CPimViewManager::CloseRootPanel(std::int32_t index) {
    m_rootPanels.at(static_cast<std::size_t>(index))->SetOpenWithChildren(false);
}

CPimPoint CPimViewManager::GetWindowPosition(std::int32_t index) const {
    return m_rootPanels.at(static_cast<std::size_t>(index))->GetWindowPosition();
}

void CPimViewManager::SetWindowPosition(std::int32_t index, CPimPoint position) {
    m_rootPanels.at(static_cast<std::size_t>(index))->SetWindowPosition(position);
}
