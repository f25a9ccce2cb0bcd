// Feeds arbitrary bytes through the script's load path: code-page conversion, the
// top-level reader, the definition readers, and then the macro substitution and
// serialisation that the builders run on what was read.
#include "framework/core/PimFramework.h"
#include "framework/script/PimScriptEncoding.h"
#include "framework/script/PimTextOut.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void Exercise(const CPimScriptDefinitions& definitions) {
    for (const CPimTypeDefinition& type : definitions.structTypes) {
        for (const CPimElementDefinition& instance : definitions.rootStructs) {
            CPimTags tags = type.tags;
            PimResolveMacros(instance.tags, tags);
            for (const CPimElementDefinition& leaf : type.leaves) {
                CPimTags leafTags = leaf.tags;
                PimResolveMacros(instance.tags, leafTags);
            }
        }
        std::string text;
        type.Write(text);
    }
    for (const CPimElementDefinition& panel : definitions.rootPanels) {
        if (const CPimTypeDefinition* type = definitions.panelTypes.Find(panel.type)) {
            CPimTags tags = type->tags;
            PimResolveMacros(panel.tags, tags);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        PimGetFramework().SetErrorTextOut(new CPimTextOutBuffer);
        return true;
    }();
    (void)installed;

    CPimFramework& framework = PimGetFramework();
    framework.GetScriptDefinitions() = {};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Both roads: through the code-page conversion as Load goes, and the raw bytes,
    // so that the reader also meets texts the conversion would have refused.
    std::string text;
    if (PimConvertScriptText(bytes, text)) {
        std::istringstream input(text);
        framework.ReadScript(input);
        Exercise(framework.GetScriptDefinitions());
    }
    framework.GetScriptDefinitions() = {};
    std::istringstream raw{std::string(bytes)};
    framework.ReadScript(raw);
    Exercise(framework.GetScriptDefinitions());
    framework.GetScriptDefinitions() = {};
    return 0;
}
