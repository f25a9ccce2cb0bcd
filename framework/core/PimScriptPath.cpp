/*
 * Keeps one process-wide path to the script file and feeds that file to the framework. The path is
 * held as a single string; folder and file name are split out of it on demand, so a setter joins
 * one new part with one old part. AskOpen only changes the path, and Load has to be called
 * afterwards to read the chosen file.
 */
#include "framework/core/PimScriptPath.h"

#include "foundation/gt/FileSystem.h"
#include "foundation/gt/Path.h"
#include "foundation/ul/Dialog.h"
#include "foundation/ul/FileDialog.h"
#include "framework/core/PimFramework.h"
#include "framework/script/PimScriptEncoding.h"

#include <fstream>
#include <iterator>
#include <sstream>

// Built on the first call, which is also when the data directory is asked for.
CPimScriptPath& CPimScriptPath::GetInstance() {
    static CPimScriptPath path;
    return path;
}

CPimScriptPath::CPimScriptPath() : m_path(GT::GetDataDirectory() + "/Script/Script.xml") {}

std::string CPimScriptPath::GetFolder() const {
    std::string folder;
    GT::SplitPath(m_path, nullptr, &folder, nullptr, nullptr);
    return folder;
}

std::string CPimScriptPath::GetFileName() const {
    std::string title;
    std::string extension;
    GT::SplitPath(m_path, nullptr, nullptr, &title, &extension);
    return title + extension;
}

// With "/a/Script.xml" held, the folder "/b/" gives "/b/Script.xml", while "/b" gives
// "/bScript.xml".
void CPimScriptPath::SetFolder(const std::string& folder) { m_path = folder + GetFileName(); }

void CPimScriptPath::SetFileName(const std::string& name) { m_path = GetFolder() + name; }

bool CPimScriptPath::Load() {
    std::ifstream file(m_path, std::ios::binary);
    if (!GT::FileExists(m_path) || !file) {
        return false;
    }
    // Read in binary so that the offset reported below counts bytes of the file itself.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return false;
    }
    std::string text;
    std::size_t badOffset = 0;
    if (!PimConvertScriptText(bytes, text, &badOffset)) {
        PimWriteError("Script is not Shift_JIS text at byte %zu. : %s\n", badOffset, m_path.c_str());
        return false;
    }
    std::istringstream input(std::move(text));
    return PimGetFramework().ReadScript(input);
}

bool CPimScriptPath::AskOpen() {
    const std::vector<UL::CFileFilter> filters{{"Pim Script", ".xml"}, {"All Files", "*.*"}};
    UL::CFileDialogA dialog(true, std::string(), std::string(), 0, filters);
    dialog.LoadInitialDirectory("Script", "InitialDirectory", GetFolder());
    dialog.LoadFileName("Script", "InitialFileName", GetFileName());
    dialog.LoadFilterIndex("Script", "InitialFilterIndex", 0);
    if (dialog.DoModal() != UL::kIdOk) {
        return false;
    }
    // Taken as chosen: paths here already use "/", and "\\" is an ordinary
    // file-name character that must not become a separator.
    m_path = dialog.GetPathName();
    return true;
}
