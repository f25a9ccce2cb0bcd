#pragma once

#include <istream>
#include <string>

// Reads the script's tag language: tags without attributes, comments anywhere,
// and element content taken raw up to the matching closing tag (elements of the
// same name may nest). Nothing is decoded: "&lt;" and friends stay as written.
class CPimTagReader {
public:
    explicit CPimTagReader(std::istream& input);

    // The next tag's text (between "<" and ">"), comments skipped. Gives the empty
    // text at the end of the input and for an empty tag "<>", where readers stop.
    // Returns false when the result is empty.
    bool ReadTag(std::string& tag);

    // The content of the element whose opening tag ReadTag returned last, up to
    // its matching closing tag, which is consumed. Comments are left out. Without
    // a closing tag the content runs to the end of the input.
    void ReadContent(std::string& content);

    const std::string& GetLastTag() const { return m_lastTag; }

private:
    // Next character, or -1 at the end of the input.
    int Get() {
        const int c = m_input.sbumpc();
        return c == std::char_traits<char>::eof() ? -1 : c;
    }
    // Appends characters up to and including the next ">"; false at the end of the input.
    bool AppendThroughClose(std::string& text);

    std::streambuf& m_input;
    std::string m_lastTag;
};
