#pragma once

#include <cstdarg>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// Where the framework's text for people goes: diagnostics, messages, questions,
// dumps and reports. Implementations only redirect Output (and Ask); writing,
// formatting and indentation are shared.
class CPimTextOut {
public:
    CPimTextOut() = default;
    CPimTextOut(const CPimTextOut&) = delete;
    CPimTextOut& operator=(const CPimTextOut&) = delete;
    virtual ~CPimTextOut() = default;

    // Puts the indentation before every character that starts a line, then hands
    // the whole text to Output once (also an empty text). A text without a final
    // line break lets the next write continue its line.
    void Write(std::string_view text);
    // printf into at most 511 bytes, then Write.
    void WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteFormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    // Changes the indentation by `step` blanks; it never drops below none.
    void Indent(int step);

    // Buttons: 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel, else OK. Icon: 0 question,
    // 2 error, else exclamation. Answer: 0 OK, 1 Cancel (or closed), 2 Yes, 3 No.
    virtual int Ask(int buttons, std::string_view text, int icon);

    // Where the built text goes; the base drops it.
    virtual void Output(std::string_view text);

    const std::string& GetIndentation() const { return m_indentation; }

private:
    std::string m_indentation;
    bool m_atLineStart = true;
};

inline CPimTextOut& operator<<(CPimTextOut& out, std::string_view text) {
    out.Write(text);
    return out;
}

// Keeps the last text written; a message box shows it at the next idle time.
class CPimTextOutBuffer : public CPimTextOut {
public:
    // Writes the kept text to `target` when there is one and the text is not
    // empty; empties the buffer in any case.
    void Flush(CPimTextOut* target);
    const std::string& GetText() const { return m_text; }
    void Output(std::string_view text) override;

private:
    std::string m_text;
};

// Collects everything written to it.
class CPimTextOutStringStream : public CPimTextOut {
public:
    std::string GetText() const { return m_stream.str(); }

    void Output(std::string_view text) override;

private:
    std::ostringstream m_stream;
};

// Appends to a file that its owner opens, checks and closes.
class CPimTextOutFStream : public CPimTextOut {
public:
    std::ofstream& GetStream() { return m_stream; }

    void Output(std::string_view text) override;

private:
    std::ofstream m_stream;
};
