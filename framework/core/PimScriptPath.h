#pragma once

#include <string>

// Where the script file lives: a folder part (with its final "/") and a file part.
// The program folder + "/Script/Script.xml" until the application sets its own.
class CPimScriptPath {
public:
    static CPimScriptPath& GetInstance();

    CPimScriptPath(const CPimScriptPath&) = delete;
    CPimScriptPath& operator=(const CPimScriptPath&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::string GetFolder() const;
    std::string GetFileName() const;
    // Neither inserts a separator: the folder is expected to end with "/".
    void SetFolder(const std::string& folder);
    void SetFileName(const std::string& name);

    // Reads the script into the framework's definition lists. The file is Shift_JIS;
    // bytes that are not valid Shift_JIS fail the load with a line on the error
    // output. False also when the file cannot be read (no line then).
    bool Load();

    // Lets the user choose another script file; the dialog's folder, file name and
    // type choice are remembered in the profile section "Script". True, with the
    // chosen path taken, on OK; the path stays on Cancel.
    bool AskOpen();

private:
    CPimScriptPath();

    std::string m_path;
};
