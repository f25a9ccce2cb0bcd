// Reads arbitrary bytes as a data file of a small root struct. Inputs that begin
// with a valid header reach the body; the seed corpus should hold one.
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimDataFile.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/values/PimStruct.h"
#include "framework/script/PimTextOut.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Root wq holds the same part type twice, a at address 00 00 and b at 01 00, so a body can aim at
// either copy or at the gap between them.
const char* const kDataFileScript = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>a</name><address>00 00</address></struct>
  <struct><type>part</type><name>b</name><address>01 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
)";

// Members are destroyed in reverse order: file goes first, then the buffers that own the root
// struct it was given, then the resources the buffers were created with.
struct CDataFileTree {
    CDataFileTree() {
        CPimFramework& framework = PimGetFramework();
        framework.GetScriptDefinitions() = {};
        std::istringstream input(kDataFileScript);
        framework.ReadScript(input);
        CPimResourceManager::Publish(&resources);
        CPimBufferManager::Publish(&buffers);
        // Both managers take their definitions before either Create, and resources is created
        // first because buffers.Create is handed it.
        resources.TakeDefinitions(framework.GetScriptDefinitions());
        buffers.TakeDefinitions(framework.GetScriptDefinitions());
        resources.Create();
        buffers.Create(nullptr, &resources);
        // front() and the unchecked cast rely on the script above declaring at least one root
        // struct; without the wq line there would be nothing to take.
        file.SetRootStruct(static_cast<CPimRootStruct*>(buffers.GetRootStructs().front().get()));
        file.SetKind("song");
    }
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CPimDataFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused by every later one, so the script is parsed once.
    static CDataFileTree tree;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    // The result is ignored: turning an input down is as good an outcome as reading it.
    tree.file.Read(input);
    return 0;
}
