/*
 * Holds the program's single framework object, which owns the text outputs, the managers and the
 * script's definitions. ReadScript fills the definition lists, CreateManagers hands them to the
 * resource and buffer managers and then starts the MIDI and view managers, and DestroyManagers
 * closes them in reverse. The view and MIDI managers have to be set before CreateManagers, which
 * fails without them. The free functions at global scope reach the same object through
 * PimGetFramework to queue, show and ask localized messages.
 */
#include "framework/core/PimFramework.h"

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimTagReader.h"
#include "framework/script/PimTextOut.h"

#include "foundation/gt/FileSystem.h"
#include "foundation/gt/LanguageStringTable.h"

#include <algorithm>
#include <cstdarg>

CPimFramework& CPimFramework::GetInstance() {
    // Built on the first call and destroyed at program exit, which is when the destructor's
    // clean-up runs.
    static CPimFramework framework;
    return framework;
}

CPimFramework& PimGetFramework() { return CPimFramework::GetInstance(); }

// Script readers below the root report through PimWriteError to the root's error output.
CPimFramework::CPimFramework() {
    // The output is looked up anew at each call of the source, so a later SetErrorTextOut takes
    // effect without registering again. The source must not run before this constructor has
    // returned: it would re-enter the initialization of the static in GetInstance.
    PimSetErrorOutputSource([] { return PimGetFramework().GetErrorTextOut(); });
}

// Whatever a start that failed half-way left behind goes here as well.
CPimFramework::~CPimFramework() {
    // The order is spelled out because the members' own destruction, in reverse order of
    // declaration, would end the resource manager before the view manager and the MIDI manager
    // last of all. The text outputs are raw pointers, which only Install deletes.
    m_tipBar.reset();
    m_popupMenu.reset();
    m_viewManager.reset();
    m_midiManager.reset();
    m_bufferManager.Close();
    m_resourceManager.Close();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Install(slot, nullptr);
    }
    m_progressBar.reset();
}

void CPimFramework::SetErrorTextOut(CPimTextOut* out) {
    // The managers hold pointers of their own to this output, so replacing the slot alone would
    // leave them with the old one.
    Install(kError, out);
    if (m_midiManager) {
        m_midiManager->SetErrorTextOut(out);
    }
    m_bufferManager.SetErrorOutput(out);
    if (m_viewManager) {
        m_viewManager->SetErrorTextOut(out);
    }
    m_resourceManager.SetErrorOutput(out);
}

void CPimFramework::SetViewManager(std::unique_ptr<APimViewManager> viewManager) {
    // A manager set earlier is destroyed here. The new one gets the current error output and
    // progress bar, so it does not matter whether those were installed before or after it.
    m_viewManager = std::move(viewManager);
    if (m_viewManager) {
        m_viewManager->SetErrorTextOut(GetErrorTextOut());
        m_viewManager->SetProgressBar(m_progressBar.get());
    }
}

void CPimFramework::SetMidiManager(std::unique_ptr<APimMidiManager> midiManager) {
    m_midiManager = std::move(midiManager);
    if (m_midiManager) {
        m_midiManager->SetErrorTextOut(GetErrorTextOut());
    }
}

void CPimFramework::SetResourceFactory(std::unique_ptr<IPimResourceFactory> factory) {
    m_resourceManager.SetResourceFactory(std::move(factory));
}

IPimResourceFactory* CPimFramework::GetResourceFactory() const { return m_resourceManager.GetResourceFactory(); }

void CPimFramework::SetProgressBar(CPimProgressBar* progressBar) {
    // Resetting a unique_ptr to the pointer it already holds would delete the object and keep its
    // address, so installing the same bar again must skip the reset.
    if (m_progressBar.get() != progressBar) {
        m_progressBar.reset(progressBar);
    }
    if (m_viewManager) {
        m_viewManager->SetProgressBar(progressBar);
    }
}

bool CPimFramework::CreateManagers() {
    // Each stage needs the ones before it: buffers are created with the resource manager, MIDI
    // with the buffers, views with both.
    CPimResourceManager::Publish(&m_resourceManager);
    m_resourceManager.TakeDefinitions(m_definitions);
    if (!m_resourceManager.Create()) {
        PimWriteError("Unable to create resource manager.\n");
        return false;
    }
    CPimBufferManager::Publish(&m_bufferManager);
    m_bufferManager.TakeDefinitions(m_definitions);
    // The view manager is passed on here although its own Create runs last.
    if (!m_bufferManager.Create(m_viewManager.get(), &m_resourceManager)) {
        PimWriteError("Unable to create buffer manager.\n");
        return false;
    }
    // A manager that was never set counts as a failure here, while closing and dumping simply pass
    // over it.
    if (!m_midiManager || !m_midiManager->Create(m_bufferManager)) {
        PimWriteError("Unable to create MIDI manager.\n");
        return false;
    }
    if (!m_viewManager || !m_viewManager->Create(m_bufferManager, m_resourceManager)) {
        PimWriteError("Unable to create view manager.\n");
        return false;
    }
    return true;
}

void CPimFramework::DestroyManagers() {
    if (m_viewManager) {
        // Closed but not destroyed: the view and MIDI manager objects stay set, which is why their
        // pointers to outputs and progress bar have to be cleared further down.
        m_viewManager->Close();
    }
    if (m_midiManager) {
        m_midiManager->Close();
    }
    m_bufferManager.Close();
    m_resourceManager.Close();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Install(slot, nullptr);
    }
    // The managers keep the error output for their messages: it is gone now.
    SetErrorTextOut(nullptr);
    m_tipBar.reset();
    // Goes through the setter instead of a plain reset so that the view manager drops its pointer
    // too.
    SetProgressBar(nullptr);
    m_popupMenu.reset();
}

void CPimFramework::Dump(CPimTextOut& out) const {
    out.Write("<!-- buffer manager -->\n");
    m_bufferManager.Dump(out);
    out.Write("<!-- MIDI manager -->\n");
    if (m_midiManager) {
        m_midiManager->Dump(out);
    }
    out.Write("<!-- view manager -->\n");
    if (m_viewManager) {
        m_viewManager->Dump(out);
    }
    out.Write("<!-- resource manager -->\n");
    m_resourceManager.Dump(out);
}

void CPimFramework::DumpNames(CPimTextOut& out) const {
    m_bufferManager.DumpTree(out);
    if (m_viewManager) {
        m_viewManager->DumpNames(out);
    }
}

void CPimFramework::Install(int slot, CPimTextOut* out) {
    // The new pointer is stored before the search, so the slot being changed no longer counts as a
    // holder of the old object. With one object in slots 1 and 2, clearing slot 1 finds it in slot
    // 2 and keeps it; clearing slot 2 then finds no holder and deletes it.
    CPimTextOut* previous = m_textOuts[slot];
    m_textOuts[slot] = out;
    if (previous && previous != out &&
        std::find(m_textOuts.begin(), m_textOuts.end(), previous) == m_textOuts.end()) {
        delete previous;
    }
}

GT::CLanguageStringTable& PimGetLocalizedStrings() {
    static GT::CLanguageStringTable strings;
    return strings;
}

void PimQueueMessage(int messageId) {
    if (auto* buffer = dynamic_cast<CPimTextOutBuffer*>(PimGetFramework().GetBufferedTextOut())) {
        buffer->Write(PimGetLocalizedStrings().GetString(messageId));
    }
}

void PimFlushMessages() {
    CPimFramework& framework = PimGetFramework();
    if (auto* buffer = dynamic_cast<CPimTextOutBuffer*>(framework.GetBufferedTextOut())) {
        buffer->Flush(framework.GetMessageBoxTextOut());
    }
}

int PimAskMessage(int buttons, int messageId, int icon) {
    CPimTextOut* box = PimGetFramework().GetMessageBoxTextOut();
    constexpr int kCancel = 1;
    return box ? box->Ask(buttons, PimGetLocalizedStrings().GetString(messageId), icon) : kCancel;
}

int PimAlertMessage(int messageId) { return PimAskMessage(0, messageId, 1); }

void PimOpenLocalizedDocument(int messageId) {
    GT::ShellOpen(GT::GetDataDirectory() + "/" + PimGetLocalizedStrings().GetString(messageId));
}

namespace {

// One row per top-level tag. Exactly one of the two member pointers is set, and ReadScript picks
// the kind of definition by testing `types`, so a row with neither would dereference null.
// `failure` serves as a printf format and needs exactly one %s, for the definition's type.
struct CTopLevelTag {
    const char* tag;
    const char* failure;
    CPimElementDefinitions CPimScriptDefinitions::*elements;
    CPimTypeDefinitions CPimScriptDefinitions::*types;
};

// In the order the tags are compared.
const CTopLevelTag kTopLevelTags[] = {
    {"structType", "Unable to read structType %s.\n", nullptr, &CPimScriptDefinitions::structTypes},
    {"struct", "Unable to read root struct %s.\n", &CPimScriptDefinitions::rootStructs, nullptr},
    {"midiStruct", "Unable to read midiStruct %s.\n", &CPimScriptDefinitions::midiStructs, nullptr},
    {"midiIn", "Unable to read midiIn %s.\n", &CPimScriptDefinitions::midiIns, nullptr},
    {"midiOut", "Unable to read midiOut %s.\n", &CPimScriptDefinitions::midiOuts, nullptr},
    {"panelType", "Unable to read panelType %s.\n", nullptr, &CPimScriptDefinitions::panelTypes},
    {"panel", "Unable to read root panel %s.\n", &CPimScriptDefinitions::rootPanels, nullptr},
    {"bitmap", "Unable to read bitmap %s.\n", &CPimScriptDefinitions::bitmaps, nullptr},
    {"textWriter", "Unable to read text writer %s.\n", &CPimScriptDefinitions::textWriters, nullptr},
    {"stringTable", "Unable to read string table %s.\n", &CPimScriptDefinitions::stringTables, nullptr},
    {"numberTable", "Unable to read integer table %s.\n", &CPimScriptDefinitions::numberTables, nullptr},
};

// Read past without content: the declaration and the wrapper of the definitions.
const char* const kSkippedTags[] = {
    "?xml version=\"1.0\" encoding=\"Shift_JIS\"?",
    "?xml version=\"1.0\" encoding=\"Shift_JIS\" ?",
    "script",
    "/script",
};

}  // namespace

bool CPimFramework::ReadScript(std::istream& input) {
    constexpr std::size_t kContentReserve = 262144;
    CPimTagReader reader(input);
    std::string tag;
    std::string content;
    // One buffer serves every element, so its storage is reused; longer content still makes it
    // grow.
    content.reserve(kContentReserve);
    while (reader.ReadTag(tag)) {
        // The whole tag text is compared, so an XML declaration written in another way than the
        // listed two ends reading as an unknown tag.
        const auto skipped = std::find_if(std::begin(kSkippedTags), std::end(kSkippedTags),
                                          [&](const char* known) { return tag == known; });
        if (skipped != std::end(kSkippedTags)) {
            continue;
        }
        const auto known = std::find_if(std::begin(kTopLevelTags), std::end(kTopLevelTags),
                                        [&](const CTopLevelTag& top) { return tag == top.tag; });
        if (known == std::end(kTopLevelTags)) {
            PimWriteError("Unknown tag. : %s\n", tag.c_str());
            return false;
        }
        reader.ReadContent(content);
        if (known->types) {
            // The definition joins its list only after Read succeeds. For "panelType" the row's
            // member pointer selects m_definitions.panelTypes, for "panel" the other branch
            // selects rootPanels.
            CPimTypeDefinition definition;
            if (!definition.Read(content)) {
                PimWriteError(known->failure, definition.type.c_str());
                return false;
            }
            (m_definitions.*(known->types)).Append(std::move(definition));
        } else {
            CPimElementDefinition definition;
            if (!definition.Read(content)) {
                PimWriteError(known->failure, definition.type.c_str());
                return false;
            }
            (m_definitions.*(known->elements)).push_back(std::move(definition));
        }
    }
    return true;
}
