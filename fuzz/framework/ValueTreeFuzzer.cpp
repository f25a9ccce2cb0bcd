// Builds value trees from arbitrary script text: struct types, values, address and
// size texts, ranges, defaults and tables, then dumps the trees and evaluates the
// input's last line as an expression over them.
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimExpression.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimTextOut.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPimFramework& framework = PimGetFramework();
    // The framework lasts across runs, so definitions from the previous input are dropped first.
    framework.GetScriptDefinitions() = {};
    std::istringstream input(text);
    framework.ReadScript(input);

    // Declared before the managers that are given its address, so it is destroyed after them.
    CPimTextOutBuffer errors;
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CPimResourceManager::Publish(&resources);
    CPimBufferManager::Publish(&buffers);
    resources.SetErrorOutput(&errors);
    buffers.SetErrorOutput(&errors);
    resources.TakeDefinitions(framework.GetScriptDefinitions());
    buffers.TakeDefinitions(framework.GetScriptDefinitions());
    // Whatever the reader took in is tried, even if it stopped early; only trees that build
    // completely are dumped and evaluated.
    if (resources.Create() && buffers.Create(nullptr, &resources)) {
        CPimTextOutBuffer dump;
        buffers.Dump(dump);
        buffers.DumpTree(dump);
        const std::size_t lastLine = text.rfind('\n');
        CPimValueReferences references;
        std::int32_t result = 0;
        // The last line is what follows the final newline: a text ending in "\n2+3" evaluates 2+3,
        // one without a newline is evaluated whole, and one ending in a newline gives an empty
        // expression.
        PimEvaluateExpressionAddRefs(lastLine == std::string::npos ? text : text.substr(lastLine + 1), result,
                                     references);
        for (const CPimValueReference& reference : references) {
            if (CPimValue* value = reference.GetValue()) {
                // Each value the expression refers to gets both a number and a string of up to
                // eight bytes, whatever its type.
                buffers.SetValue(*value, result);
                buffers.SetString(*value, text.substr(0, 8));
            }
        }
        buffers.ProcessChanges();
        buffers.ClearChanged();
    }
    buffers.Close();
    // The managers are locals, so the published pointers are withdrawn before they go out of
    // scope.
    CPimBufferManager::Publish(nullptr);
    CPimResourceManager::Publish(nullptr);
    return 0;
}
